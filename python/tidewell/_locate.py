"""Finding the helper program ``tidewell-vst``."""

from __future__ import annotations

import os
import shutil
import sys
from typing import List, Optional

from ._errors import HelperNotFound

HELPER_NAME = "tidewell-vst"
HELPER_ENV = "TIDEWELL_HELPER"

INSTALL_HINT = (
    "install the package from the tidewell-vst sources' root (pip install .), which builds the helper into it; "
    "or build and install the helper from them (cmake -S . -B build/release && "
    "cmake --build build/release && sudo cmake --install build/release --prefix /usr/local), "
    "or name it with helper= or " + HELPER_ENV
)


def packaged_helper() -> str:
    """Where a package built with the helper inside carries it (from the repository's root: pip install .)."""
    return os.path.join(os.path.dirname(os.path.abspath(__file__)), "bin", HELPER_NAME)


def _is_program(path: str) -> bool:
    return os.path.isfile(path) and os.access(path, os.X_OK)


def _installed_candidates() -> List[str]:
    """Where ``cmake --install`` puts it: <prefix>/libexec/tidewell, for this Python's prefix and the usual ones."""
    out: List[str] = []
    for prefix in (sys.prefix, "/usr/local", "/usr"):
        path = os.path.join(prefix, "libexec", "tidewell", HELPER_NAME)
        if path not in out:
            out.append(path)
    return out


def find_helper(helper: Optional[str] = None) -> str:
    """The helper's path: ``helper`` when given, else ``$TIDEWELL_HELPER``, else the one inside this package
    (when it was built with it), else ``tidewell-vst`` on ``PATH``, else the installed layout (``<prefix>/libexec/tidewell/tidewell-vst`` for ``sys.prefix``,
    ``/usr/local`` and ``/usr``). A path given by the caller or the environment is taken as it is: when
    it is no program, that is the error, and nothing else is tried.

    Raises HelperNotFound, naming every place looked at and how to install the helper.
    """
    if helper is not None:
        path = os.fspath(helper)
        if _is_program(path):
            return path
        raise HelperNotFound("%s isn't a program that can be run (given as helper=)" % path)
    from_env = os.environ.get(HELPER_ENV)
    if from_env:
        if _is_program(from_env):
            return from_env
        raise HelperNotFound("%s isn't a program that can be run (named by %s)" % (from_env, HELPER_ENV))
    inside = packaged_helper()
    if _is_program(inside):
        return inside
    on_path = shutil.which(HELPER_NAME)
    if on_path:
        return on_path
    candidates = _installed_candidates()
    for path in candidates:
        if _is_program(path):
            return path
    raise HelperNotFound(
        "can't find %s (looked at %s, in this package at %s, on PATH, and at %s): %s"
        % (HELPER_NAME, HELPER_ENV, inside, ", ".join(candidates), INSTALL_HINT)
    )
