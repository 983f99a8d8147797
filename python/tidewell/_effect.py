"""One effect hosted by a ``tidewell-vst run`` child: its state, presets, editor, parameters and audio.

The child's lifecycle and the requests are the session's (``_session``), the values known between
requests the cache's (``_values``), the blocks the pipeline's (``_pipeline``); this is what a caller holds.
"""

from __future__ import annotations

import os
import struct
import threading
from typing import Any, Dict, List, Optional, Sequence, Tuple

from numpy.typing import ArrayLike

from . import _protocol as proto
from ._audio import Samples, prepared
from ._automation import Automation, lines_of
from ._errors import TidewellError
from ._options import Timeouts, realtime_priority, whole_in
from ._parameters import Parameter, Parameters, normalized
from ._pipeline import Stage, StageFailed, run
from ._points import Line
from ._preset import Preset, other_class_reason, read_preset, write_preset
from ._sandbox import confines, helper_environment
from ._scan import PathLike, scan
from ._session import Session, garbled
from ._values import ParameterValues


class Effect:
    """One VST 3 effect running in a helper process of its own; made by ``load``.

    Requests wait at most their deadline (``Timeouts``). When the helper crashes, stops answering or
    answers garbage it is killed and reaped, the request raises EffectCrashed or EffectTimeout with the
    reason, and so does every later request until ``restart()``. One thread at a time uses an effect
    (requests from several threads are taken one after another).
    """

    def __init__(
        self,
        bundle: PathLike,
        cid: str,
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
    ) -> None:
        self.bundle: str = os.fspath(bundle)
        self._sandbox = sandbox
        self._read = [os.fspath(path) for path in read]
        self._write = [os.fspath(path) for path in write]
        self._editor = editor
        self._environment = dict(environment or {})
        self._env = helper_environment(sandbox, self._read, self._write, editor, self._environment)
        self.cid: str = cid.upper()
        self.sample_rate: int = whole_in(sample_rate, proto.MIN_RATE, proto.MAX_RATE, "sample_rate")
        self.block_size: int = whole_in(block_size, proto.MIN_BLOCK, proto.MAX_BLOCK, "block_size")
        self.timeouts: Timeouts = timeouts or Timeouts()
        self.realtime: Optional[int] = realtime_priority(realtime)
        self.name: str = ""
        self.latency: int = 0
        self._helper = helper
        self._plugin_output = plugin_output
        self._lock = threading.RLock()
        self._session = Session(self._note_change)
        self._cookie = 0
        self._changed = False
        self._last_state: Optional[bytes] = None
        self._parameters: Optional[Parameters] = None
        self._cache = ParameterValues()
        self._launch()

    # -- starting and ending the helper

    def _launch(self) -> None:
        self._changed = False
        self._cache.helper_started()
        args = ["run", self.bundle, self.cid, str(self.sample_rate), str(self.block_size)]
        self.latency, self.name = self._session.start(
            self._helper, args, self._env, self.realtime, self._plugin_output, self.timeouts.start, self.timeouts.exit)

    @property
    def running(self) -> bool:
        """False once a failure or ``close()`` has ended the helper (until ``restart()``)."""
        return self._session.running

    @property
    def pid(self) -> Optional[int]:
        """The helper's process id, or None when none is running."""
        return self._session.pid

    def restart(self) -> None:
        """Ends the running helper (if any) and starts a new one, then restores the last state fetched or
        set, and gives back the parameter values set or automated since then (with the next block)."""
        with self._lock:
            self._session.close(self.timeouts.exit)
            since = dict(self._cache.since_state)
            self._launch()
            if self._last_state is not None:
                self._set_state(self._last_state)
            self._cache.restore(since)
            self._cache.stale = True

    def close(self) -> Optional[int]:
        """Closes the helper's input and gives it ``timeouts.exit`` to exit before killing it. The status it
        exited with (0 when all went well); None when it had to be killed or was not running."""
        with self._lock:
            return self._session.close(self.timeouts.exit)

    def __enter__(self) -> "Effect":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def __repr__(self) -> str:
        return "<Effect %r (%s) of %s at %d Hz%s>" % (
            self.name, self.cid, self.bundle, self.sample_rate, "" if self.running else ", ended")

    # -- state

    def _note_change(self) -> None:
        self._changed = True
        self._cache.stale = True

    def take_change_notice(self) -> bool:
        """True (once) when the plug-in has said its state changed (its editor was used) since the last call.
        Notices are read with replies, so one is seen at the latest with the next reply."""
        with self._lock:
            self._session.take_notices()
            changed, self._changed = self._changed, False
            return changed

    @property
    def state(self) -> bytes:
        """The plug-in's saved settings (the component state's length as u32 LE, the component state, the
        controller state). Fetching it makes it the state ``restart()`` restores; so does setting it.

        Values set on parameters go with the next processed block: a state fetched before that block does
        not hold them yet.
        """
        with self._lock:
            fetched = self._session.exchange(proto.STATE, b"", self.timeouts.state, proto.STATE)
            self._last_state = fetched
            self._cache.state_fetched()
            return fetched

    @state.setter
    def state(self, state: bytes) -> None:
        with self._lock:
            self._set_state(bytes(state))

    def _set_state(self, state: bytes) -> None:
        if len(state) > proto.MAX_FRAME:
            raise ValueError("the state is too large to send (%d bytes; the most is %s)" % (len(state), proto.MAX_FRAME_TEXT))
        self._session.exchange(proto.SET_STATE, state, self.timeouts.state, proto.DONE)
        self._last_state = state
        self._cache.state_set()

    def load_preset(self, path: PathLike) -> Preset:
        """Restores a ``.vstpreset`` (or an older preset of ``tidewell edit``) of this effect's class, both of
        its states, and returns what the file held. ValueError naming the file when it is damaged or of
        another class (naming both classes); the request's own failures as for ``state``."""
        name = os.fspath(path)
        preset = read_preset(name)
        if not preset.is_of(self.cid):
            raise ValueError(other_class_reason(name, preset, self.cid, self.name, self._class_name(preset.cid)))
        with self._lock:
            self._set_state(preset.state)
        return preset

    def save_preset(self, path: PathLike) -> Preset:
        """Fetches the effect's state and writes it as a ``.vstpreset`` that any VST 3 host reads (whole under
        a temporary name, then renamed). Chunks other than the states of a preset of this class already
        there (its meta information, say) are kept. Returns what was written."""
        name = os.fspath(path)
        state = self.state
        (length,) = struct.unpack_from("<I", state)
        preset = Preset(self.cid)
        try:
            before = read_preset(name)
            if before.is_of(self.cid):
                preset = before
        except (OSError, ValueError):
            pass  # nothing there worth keeping
        preset = preset.with_state(state[4:4 + length], state[4 + length:])
        write_preset(name, preset)
        return preset

    def _class_name(self, cid: str) -> str:
        """The name of class ``cid`` in this effect's bundle, for a refusal to name; empty when unknown."""
        try:
            found = [e.name for e in scan(self.bundle, helper=self._helper, timeout=self.timeouts.start)
                     if e.cid.upper() == cid.upper()]
        except TidewellError:
            return ""
        return found[0] if found else ""

    def show_editor(self) -> None:
        """Shows the plug-in's editor in a window of its own, or brings it to the front.

        A confined helper started without ``editor=True`` has no way to the screen: it is restarted with
        one first (its state fetched and restored, as ``restart()`` does)."""
        with self._lock:
            if not self._editor and confines(self._sandbox):
                if self.running:
                    self.state  # noqa: B018 (fetched: restart restores it)
                self._editor = True
                self._env = helper_environment(self._sandbox, self._read, self._write, True, self._environment)
                self.restart()
            self._session.exchange(proto.OPEN_EDITOR, b"", self.timeouts.editor, proto.DONE)

    def hide_editor(self) -> None:
        """Takes the editor's window off the screen (the editor stays attached)."""
        with self._lock:
            self._session.exchange(proto.HIDE_EDITOR, b"", self.timeouts.editor, proto.DONE)

    # -- parameters

    @property
    def parameters(self) -> Parameters:
        """The effect's parameters (none without a controller); fetched at the first use."""
        with self._lock:
            if self._parameters is None or self._cache.stale:
                self._refresh_parameters()
            assert self._parameters is not None
            return self._parameters

    def _refresh_parameters(self) -> None:
        payload = self._session.exchange(proto.PARAMETERS, b"", self.timeouts.parameters, proto.PARAMETERS)
        lines = proto.parameters_of(payload)
        if lines is None:
            raise self._session.end(garbled())
        known = self._parameters
        if known is None or [p.id for p in known] != [line.id for line in lines]:
            self._parameters = Parameters([Parameter(self, line) for line in lines])
        self._cache.listed(lines)

    def _known_value(self, id: int) -> float:
        return self._cache.known(id)

    def _value_of_parameter(self, id: int) -> float:
        with self._lock:
            if self._cache.stale or self._parameters is None:
                self._refresh_parameters()
            return self._cache.values[id]

    def _text_of_parameter(self, id: int) -> str:
        with self._lock:
            value = self._value_of_parameter(id)
            known = self._cache.texts.get(id)
            if known is not None and known[0] == value:
                return known[1]
            text = self.text_of_value(id, value)
            self._cache.texts[id] = (value, text)
            return text

    def _set_parameter(self, parameter: Parameter, value: float) -> None:
        with self._lock:
            if parameter.read_only:
                raise ValueError("%r is read-only: the effect reports it, nobody sets it" % parameter.title)
            if self._cache.stale or self._parameters is None:
                self._refresh_parameters()
            self._cache.set(parameter.id, value)

    def text_of_value(self, id: int, value: float) -> str:
        """The plug-in's own text for a normalized value of parameter ``id`` ("-6.0 dB"). EffectError with
        its reason when it cannot convert."""
        with self._lock:
            payload = proto.TEXT_REQUEST.pack(id, normalized(value, "the value"))
            return self._session.exchange(proto.TEXT_OF_VALUE, payload, self.timeouts.parameters, proto.TEXT).decode(
                "utf-8", "replace")

    def value_of_text(self, id: int, text: str) -> float:
        """The normalized value the plug-in reads from a text of parameter ``id`` ("-6 dB"). EffectError
        with its reason when it cannot."""
        with self._lock:
            payload = proto.COUNT.pack(id) + text.encode("utf-8")
            reply = self._session.exchange(proto.VALUE_OF_TEXT, payload, self.timeouts.parameters, proto.VALUE)
            if len(reply) != proto.VALUE_REPLY.size:
                raise self._session.end(garbled())
            (value,) = proto.VALUE_REPLY.unpack(reply)
            return float(value)

    # -- processing

    def process(
        self,
        audio: ArrayLike,
        automation: Optional[Automation] = None,
        *,
        compensate_latency: bool = False,
        out: Optional[Samples] = None,
    ) -> Samples:
        """Runs audio through the effect and returns the result as a new float32 array of the same shape.

        ``audio`` is (channels, frames) with one or two channels, or (frames,) for mono, in any floating
        type. Mono goes through as the same signal on both sides and comes back as their mean; stereo as it
        is. Long arrays go in blocks of ``block_size``, several in flight.

        ``automation`` maps parameters (a title in any letter case, an id, or a Parameter) to points
        ``(sample_index, value)``: the value normalized (0..1) or a text the plug-in reads ("-6 dB"). The
        parameter moves in a straight line from point to point (in normalized value) and holds its first
        point's value before it and its last point's after it; the blocks carry points on that line at their
        edges, so the ramps come out sample-accurate in effects that follow their points. Indices count from
        the first sample given. Values set on parameters since the last block go at its first sample, unless
        automation names the parameter.

        With ``compensate_latency`` the effect's latency is fed as silence after the input and dropped from
        the start of the output, so that output sample i lines up with input sample i.

        ``out``, a float32 array of the input's shape, takes the result instead of a new array (and is
        returned); it may be the input itself.
        """
        with self._lock:
            audio_in = prepared(audio, out)
            stage = self._stage(automation, audio_in.frames)
            if audio_in.frames:
                try:
                    run([stage], audio_in.left, audio_in.right, audio_in.frames,
                        self.latency if compensate_latency else 0, audio_in.outs, self.block_size)
                except StageFailed as failed:
                    raise failed.failure from None
                finally:
                    self._cookie = stage.cookie
                self._processed(stage)
            return audio_in.out

    def _stage(self, automation: Optional[Automation], frames: int) -> Stage:
        """This effect's part in a run of ``frames`` samples (the automation checked and read first)."""
        lines = self._lines_of(automation, frames) if automation else []
        self._session.link()  # raises the failure that ended the helper, before anything is sent
        first = self._cache.first_points(line.id for line in lines)
        return Stage(self._session, self._cache, lines, first, self.timeouts.block, self._cookie)

    def _processed(self, stage: Stage) -> None:
        """After a run: what was pending went with it; the notices that came with the last replies are taken."""
        self._cache.processed(stage.lines)
        self._session.take_notices()

    def _lines_of(self, automation: Automation, frames: int) -> List[Line]:
        return lines_of(automation, frames, self.parameters, self.value_of_text)

    # -- pickling

    def __reduce__(self) -> Tuple[Any, ...]:
        """Pickles as (bundle, effect, rate, state, the other options): unpickling starts a fresh helper, so
        effects can be handed to multiprocessing and concurrent.futures workers."""
        with self._lock:
            state = self.state if self.running else self._last_state
            options = {
                "block_size": self.block_size,
                "helper": self._helper,
                "timeouts": self.timeouts,
                "plugin_output": self._plugin_output,
                "sandbox": self._sandbox,
                "read": self._read,
                "write": self._write,
                "editor": self._editor,
                "environment": self._environment,
                "realtime": self.realtime,
                "values": dict(self._cache.pending),
            }
            return (_restore, (self.bundle, self.cid, self.sample_rate, state, options))


def _restore(bundle: str, cid: str, sample_rate: int, state: Optional[bytes], options: Dict[str, Any]) -> Effect:
    values = options.pop("values", {})
    effect = Effect(bundle, cid, sample_rate=sample_rate, **options)
    if state is not None:
        effect.state = state
    effect._cache.restore(values)
    return effect
