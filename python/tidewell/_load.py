"""``load``: an effect of a bundle chosen by class id, name or scan entry, started."""

from __future__ import annotations

import os
import re
from typing import Dict, List, Optional, Sequence, Union

from ._effect import Effect
from ._options import Timeouts, realtime_priority
from ._parameters import _folded
from ._scan import EffectInfo, PathLike, scan

_CID = re.compile(r"[0-9A-Fa-f]{32}")


def load(
    bundle: PathLike,
    effect: Union[str, EffectInfo, None] = None,
    *,
    sample_rate: int = 48000,
    block_size: int = 4096,
    helper: Optional[str] = None,
    timeouts: Optional[Timeouts] = None,
    plugin_output: bool = True,
    sandbox: Optional[str] = None,
    read: Sequence[PathLike] = (),
    write: Sequence[PathLike] = (),
    editor: bool = False,
    environment: Optional[Dict[str, Optional[str]]] = None,
    realtime: Optional[int] = None,
) -> Effect:
    """Starts a helper hosting an effect of a VST 3 bundle and returns it, ready to process.

    ``effect`` is a class id (32 hex digits), a class name (any letter case) or an EffectInfo from
    ``scan``; without it the bundle must offer exactly one effect. ``block_size`` (16..8192) is the
    largest block the plug-in is prepared for; longer arrays are cut into blocks of it. ``helper`` names
    the helper program (else see ``find_helper``). With ``plugin_output=False`` what the plug-in prints
    is dropped instead of going to this process's standard error (it never reaches the terminal itself).

    ``sandbox`` is "on", "strict", "off", or None (the default) to follow TIDEWELL_SANDBOX of this
    process's environment, as the C++ client does; ``read`` and ``write`` name what the confined helper
    may also read, or read and write; ``editor=True`` lets its editor reach the X display (else
    ``show_editor`` restarts it with that). A confined helper gets a short environment (PATH, HOME,
    USER, LOGNAME, LANG, LANGUAGE, LC_*, TZ, TMPDIR) plus ``environment`` (name to value, or to None
    to pass this process's own value). ``realtime`` (1..99), for a live
    program whose audio thread runs at real-time priority, runs the helper's serving thread at that
    priority (Linux: SCHED_FIFO within the helper's RLIMIT_RTPRIO; macOS: the time-constraint policy);
    None, the default, keeps it ordinary. A system that refuses it costs one line on standard error,
    never the start.

    Raises EffectError with the helper's reason when the effect does not start ("it wouldn't make that
    effect"), ValueError when the bundle has no such effect (or several, and none was chosen), and
    HelperNotFound, EffectCrashed or EffectTimeout as any request does.
    """
    timeouts = timeouts or Timeouts()
    realtime_priority(realtime)  # refused before anything starts
    path = os.fspath(bundle)
    if isinstance(effect, EffectInfo):
        cid = effect.cid
    elif isinstance(effect, str) and _CID.fullmatch(effect):
        cid = effect
    elif effect is None or isinstance(effect, str):
        cid = _choose(path, effect, scan(path, helper=helper, timeout=timeouts.start, sandbox=sandbox, read=read))
    else:
        raise TypeError("effect= takes a class name, a class id or an EffectInfo, not %r" % (effect,))
    return Effect(path, cid, sample_rate=sample_rate, block_size=block_size, helper=helper, timeouts=timeouts,
                  plugin_output=plugin_output, sandbox=sandbox, read=read, write=write, editor=editor,
                  environment=environment, realtime=realtime)


def _choose(bundle: str, name: Optional[str], effects: List[EffectInfo]) -> str:
    listed = ", ".join("%r (%s)" % (e.name, e.cid) for e in effects) or "none"
    if name is None:
        if len(effects) == 1:
            return effects[0].cid
        if not effects:
            raise ValueError("%s offers no audio effect" % bundle)
        raise ValueError("%s offers %d effects; choose one with effect=: %s" % (bundle, len(effects), listed))
    matches = [e for e in effects if _folded(e.name) == _folded(name)]
    if len(matches) == 1:
        return matches[0].cid
    if matches:
        raise ValueError("%s offers %d effects named %r; choose one by its class id: %s"
                         % (bundle, len(matches), name, ", ".join(e.cid for e in matches)))
    raise ValueError("%s offers no effect named %r (it offers %s)" % (bundle, name, listed))
