"""One ``tidewell-vst run`` child from start to end, and the requests made of it.

A session starts the helper, waits for its first frame, exchanges one request for one reply with a
deadline, and turns every way a helper can fail into the TidewellError the caller is given. Once a
failure has ended the helper, every later request raises the same failure until ``start`` is called again.
"""

from __future__ import annotations

import os
import subprocess
import time
import weakref
from typing import Callable, Dict, List, Optional, Tuple

from . import _protocol as proto
from ._errors import EffectClosed, EffectCrashed, EffectError, EffectTimeout, HelperNotFound, TidewellError
from ._link import Child, DeadlinePassed, Ended, Garbled, Link, ending_text
from ._locate import find_helper

LinkFailure = (Ended, DeadlinePassed, Garbled)

REALTIME_ENV = "TIDEWELL_REALTIME"

# Sessions with a helper, for a forked child to let go of (os.register_at_fork below).
_LIVE: "weakref.WeakSet[Session]" = weakref.WeakSet()


def garbled() -> EffectCrashed:
    return EffectCrashed("it answered with something that isn't the reply")


class Session:
    """A helper child and its link, or the failure that ended it. ``on_notice`` is called for each change
    notice read while waiting for a reply."""

    def __init__(self, on_notice: Callable[[], None]) -> None:
        # Weakly: the effect owns its session, and its helper ends when the effect is collected.
        self._on_notice = weakref.WeakMethod(on_notice)
        self._child: Optional[Child] = None
        self._link: Optional[Link] = None
        self._ended: Optional[TidewellError] = None
        self._finalizer: Optional[weakref.finalize] = None
        self._exit_grace = 2.0

    # -- start and end

    def start(self, helper: Optional[str], args: List[str], env: Optional[Dict[str, str]], realtime: Optional[int],
              plugin_output: bool, start_timeout: float, exit_timeout: float) -> Tuple[int, str]:
        """Starts ``tidewell-vst <args>`` and waits for its ``ready``: the latency and the effect's name.
        Its own refusal raises EffectError with the status it exited with."""
        self._ended = None
        self._exit_grace = exit_timeout
        try:
            program = find_helper(helper)
        except HelperNotFound as error:
            raise self._record(error) from None
        try:
            child_env = dict(env if env is not None else os.environ)
            child_env[REALTIME_ENV] = "off" if realtime is None else str(realtime)
            child = Child(program, args, subprocess.PIPE, subprocess.PIPE, plugin_output, child_env)
        except OSError as error:
            raise self._record(HelperNotFound("couldn't start %s: %s" % (program, error.strerror or error))) from None
        # The link owns the pipes from here on; Popen must not close them a second time.
        to_file, from_file = child.popen.stdin, child.popen.stdout
        child.popen.stdin = child.popen.stdout = None
        assert to_file is not None and from_file is not None
        link = Link(to_file, from_file)
        self._child, self._link = child, link
        self._finalizer = weakref.finalize(self, _let_go, child, link, exit_timeout)
        _LIVE.add(self)
        try:
            tag, at, length = link.receive(time.monotonic() + start_timeout)
        except LinkFailure as error:
            raise self.failure_of(error) from None
        except BaseException:
            self.abandon()
            raise
        payload = bytes(link.buf[at:at + length])
        if tag == proto.ERROR:
            # It said why and exits with status 1: wait for that status, so the caller gets both.
            link.close_input()
            code = child.wait_until(time.monotonic() + exit_timeout)
            status = code if code is not None and code >= 0 else None
            raise self.end(EffectError(payload.decode("utf-8", "replace"), status))
        ready = proto.ready_of(payload) if tag == proto.READY else None
        if ready is None:
            raise self.end(garbled())
        return ready

    def _record(self, failure: TidewellError) -> TidewellError:
        self._ended = failure
        return failure

    def end(self, failure: TidewellError) -> TidewellError:
        """Kills and reaps the helper if it is still there; every later request gets ``failure``."""
        if self._finalizer is not None:
            self._finalizer.detach()
            self._finalizer = None
        if self._child is not None and self._link is not None:
            self._child.kill_and_reap()
            self._link.close()
        self._child = self._link = None
        return self._record(failure)

    def _end_after_output_ended(self) -> TidewellError:
        # A helper whose pipes close is on its way out; how it ends is what the caller is told.
        assert self._child is not None
        code = self._child.wait_until(time.monotonic() + self._exit_grace)
        if code is None:
            return self.end(EffectTimeout("it stopped answering"))
        return self.end(EffectCrashed(ending_text(code), code if code >= 0 else None))

    def failure_of(self, error: Exception) -> TidewellError:
        """What a failure of the link means for the caller; the helper is ended."""
        if isinstance(error, Ended):
            return self._end_after_output_ended()
        if isinstance(error, DeadlinePassed):
            return self.end(EffectTimeout("it stopped answering"))
        return self.end(garbled())

    def abandon(self) -> None:
        """Interrupted halfway (Ctrl-C): replies still due would no longer line up with the requests."""
        self.end(EffectClosed("it was ended when a request was interrupted"))

    def close(self, timeout: float) -> Optional[int]:
        """Closes its input and gives it ``timeout`` to exit before killing it: the status it exited with,
        None when it had to be killed or was not running."""
        link, child = self._link, self._child
        if link is None or child is None:
            return None
        deadline = time.monotonic() + timeout
        link.close_input()
        link.drop_output_until_end(deadline)
        code = child.wait_until(deadline)
        self.end(EffectClosed("the effect is closed"))
        return code if code is not None and code >= 0 else None

    def forsake(self) -> None:
        """In a forked child: the helper and its pipes are the parent's. The child's copies of the pipes
        are closed, so that the parent's helper still sees its input end when the parent closes it."""
        if self._link is None:
            return
        if self._finalizer is not None:
            self._finalizer.detach()
            self._finalizer = None
        self._link.close()
        self._child = self._link = None
        self._record(EffectClosed("its helper belongs to the process that started it: pickle the effect to "
                                  "take it to another process"))

    @property
    def running(self) -> bool:
        return self._link is not None

    @property
    def pid(self) -> Optional[int]:
        return self._child.pid if self._child is not None else None

    def link(self) -> Link:
        """The running helper's link; the failure that ended it (or EffectClosed) when none runs."""
        if self._link is None:
            raise (self._ended or EffectClosed("the effect is closed")).again()
        return self._link

    # -- requests

    def exchange(self, tag: int, payload: bytes, timeout: float, reply: int) -> bytes:
        """Sends one request and returns its reply's payload."""
        link = self.link()
        deadline = time.monotonic() + timeout
        try:
            link.send((proto.HEADER.pack(tag, len(payload)), payload), proto.HEADER.size + len(payload), deadline)
            at, length = self.await_reply(link, reply, deadline)
            return bytes(link.buf[at:at + length])
        except LinkFailure as error:
            raise self.failure_of(error) from None
        except TidewellError:
            raise
        except BaseException:
            self.abandon()
            raise

    def await_reply(self, link: Link, reply: int, deadline: float) -> Tuple[int, int]:
        """Where the payload of the reply lies in ``link.buf``, change notices before it passed to
        ``on_notice``. The helper's own error text raises EffectError; any other frame Garbled."""
        while True:
            tag, at, length = link.receive(deadline)
            if tag == reply:
                return at, length
            if tag == proto.CHANGE_NOTICE and length == 0:
                self.noticed()
                continue
            if tag == proto.ERROR:
                raise EffectError(bytes(link.buf[at:at + length]).decode("utf-8", "replace"))
            raise Garbled()

    def take_notices(self) -> None:
        """Passes on the change notices that have arrived, without waiting."""
        link = self._link
        while link is not None and link.take_waiting(proto.CHANGE_NOTICE):
            self.noticed()

    def noticed(self) -> None:
        """A change notice was read."""
        callback = self._on_notice()
        if callback is not None:
            callback()


def _forsake_all() -> None:
    for session in list(_LIVE):
        session.forsake()
    _LIVE.clear()


if hasattr(os, "register_at_fork"):
    os.register_at_fork(after_in_child=_forsake_all)


def _let_go(child: Child, link: Link, grace: float) -> None:
    """Ends the helper of a session that went away unclosed (or of one left at exit): its input closed, a
    little time to exit as it would when closed, then killed if still there; reaped either way."""
    link.close_input()
    child.wait_until(time.monotonic() + grace)
    child.kill_and_reap()
    link.close()
