"""The Python package with the helper inside (metadata: pyproject.toml).

Building the package builds ``tidewell-vst`` with this tree's own CMake (a Release build without the
tests, in ``build/python-helper``) and puts it in the package as ``tidewell/bin/tidewell-vst``, where the
package looks for it after ``helper=`` and ``TIDEWELL_HELPER``. ``TIDEWELL_HELPER_BUILD`` names a CMake
build folder already configured instead (CI's test build): only the helper target is brought up to date
there and taken. The wheel is tagged for this platform (``py3-none-<platform>``): it carries a program
built for this system and linked against its libraries (libstdc++, libX11, libseccomp on Linux).
"""

import os
import shutil
import subprocess
import sys

from setuptools import setup
from setuptools.command.build_py import build_py
from setuptools.dist import Distribution
from wheel.bdist_wheel import bdist_wheel

ROOT = os.path.dirname(os.path.abspath(__file__))
HELPER = "tidewell-vst"
BUILD_ENV = "TIDEWELL_HELPER_BUILD"


def _run(command):
    print("+ " + " ".join(command), flush=True)
    subprocess.run(command, check=True)


def _built_helper():
    """The helper's path in a CMake build folder, built (or brought up to date) first."""
    named = os.environ.get(BUILD_ENV)
    if named:
        folder = os.path.abspath(named)
        if not os.path.isfile(os.path.join(folder, "CMakeCache.txt")):
            sys.exit("%s=%s: that is not a configured CMake build folder of tidewell-vst" % (BUILD_ENV, named))
    else:
        if shutil.which("cmake") is None:
            sys.exit("building the package builds the helper tidewell-vst, which needs CMake 3.25 or newer and a "
                     "C++23 compiler (see the README's 'Building and installing'); or set %s" % BUILD_ENV)
        folder = os.path.join(ROOT, "build", "python-helper")
        if not os.path.isfile(os.path.join(folder, "CMakeCache.txt")):
            _run(["cmake", "-S", ROOT, "-B", folder, "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF"])
    jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 2)
    _run(["cmake", "--build", folder, "--target", HELPER, "--parallel", jobs])
    path = os.path.join(folder, "src", HELPER)
    if not os.path.isfile(path):
        sys.exit("the build in %s made no %s" % (folder, path))
    return path


class BuildWithHelper(build_py):
    """The package's modules, and the helper in tidewell/bin."""

    def run(self):
        super().run()
        target = os.path.join(self.build_lib, "tidewell", "bin", HELPER)
        self.mkpath(os.path.dirname(target))
        self.copy_file(_built_helper(), target, preserve_mode=True)
        # Debug information is for the build tree; the package's copy goes without it (Linux's strip only:
        # on a Mac stripping would drop the helper's signature).
        if sys.platform.startswith("linux") and shutil.which("strip"):
            _run(["strip", "--strip-debug", target])


class WithProgram(Distribution):
    """A distribution that holds a compiled part: installed as platform-specific, in a platform wheel."""

    def has_ext_modules(self):
        return True


class PlatformWheel(bdist_wheel):
    """A wheel for this platform, for any Python 3: the helper is a program, not an extension module."""

    def get_tag(self):
        _, _, platform = super().get_tag()
        return "py3", "none", platform


setup(
    distclass=WithProgram,
    cmdclass={"build_py": BuildWithHelper, "bdist_wheel": PlatformWheel},
    options={"build": {"build_base": os.path.join("build", "python")}},
)
