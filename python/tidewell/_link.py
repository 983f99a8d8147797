"""A running helper child and the frames to and from it, with a deadline on every wait.

Both pipe ends are non-blocking: a write that would block waits for room while reading what the helper
writes meanwhile (a helper blocked on writing its replies would never read on), so several blocks can
be in flight without either side waiting on the other forever.
"""

from __future__ import annotations

import fcntl
import os
import select
import signal
import subprocess
import threading
import time
from typing import IO, Any, Dict, List, Optional, Sequence, Tuple

from ._protocol import HEADER, MAX_REPLY, SANDBOX_LINE

# Room in each pipe for a few of the largest blocks, so that blocks in flight pass without waits (the
# system may hold pipes to less). Linux's F_SETPIPE_SZ; other systems keep their size.
PIPE_SIZE = 512 * 1024
F_SETPIPE_SZ = getattr(fcntl, "F_SETPIPE_SZ", 1031 if os.uname().sysname == "Linux" else None)

# One read takes in several block replies at once.
BUFFER_SIZE = 256 * 1024


class Ended(Exception):
    """The helper's input or output is closed: it exited or is exiting."""


class DeadlinePassed(Exception):
    """The deadline passed before the helper did what was waited for."""


class Garbled(Exception):
    """The helper wrote something no reply can be."""


def ending_text(returncode: int) -> str:
    """How a child ended, in the words a parent shows: "it crashed (segmentation fault)",
    "it exited with status N"."""
    if returncode < 0:
        number = -returncode
        try:
            name = signal.strsignal(number)
        except ValueError:
            name = None
        name = name or "signal %d" % number
        return "it crashed (%s)" % (name[:1].lower() + name[1:])
    return "it exited with status %d" % returncode


def _timeout_ms(deadline: float) -> int:
    left = deadline - time.monotonic()
    return 0 if left <= 0 else int(left * 1000) + 1


class Child:
    """One helper process, started with only its three standard descriptors, in a session of its own
    (a terminal's Ctrl-C goes to the parent, which ends it). Killed and reaped by ``kill_and_reap``."""

    def __init__(self, program: str, args: Sequence[str], stdin: int, stdout: int, pass_errors: bool,
                 env: Optional[Dict[str, str]] = None) -> None:
        # Its errors come through a pipe of ours, never our own descriptor (which may be a terminal the
        # plug-in could read and type into): passed on to our standard error, or dropped.
        self.popen = subprocess.Popen(
            [program, *args], stdin=stdin, stdout=stdout,
            stderr=subprocess.PIPE if pass_errors else subprocess.DEVNULL, bufsize=0,
            close_fds=True, start_new_session=True, env=env,
        )
        self.walls = ""
        """The sandbox's walls the helper named on its standard error, once that line has arrived."""
        errors, self.popen.stderr = self.popen.stderr, None
        if errors is not None:
            threading.Thread(target=self._relay, args=(errors,), name="tidewell-errors", daemon=True).start()

    def _relay(self, errors: IO[bytes]) -> None:
        """The relay's thread: until the helper (and whatever it started) lets go of the pipe."""
        with errors:
            # Lines of at most 64 KiB: a plug-in that never ends a line costs no more than that.
            for line in iter(lambda: errors.readline(65536), b""):
                if line.startswith(SANDBOX_LINE) and not self.walls:
                    # The helper's own, before any plug-in code; a later one is the plug-in's.
                    self.walls = line[len(SANDBOX_LINE):].decode("utf-8", "replace").rstrip("\n")
                    continue
                try:
                    os.write(2, line)
                except OSError:
                    pass

    @property
    def pid(self) -> int:
        return self.popen.pid

    def wait_until(self, deadline: float) -> Optional[int]:
        """Its return code once it has ended by itself (reaped), or None while it still runs at the deadline."""
        try:
            return self.popen.wait(timeout=max(0.0, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            return None

    def kill_and_reap(self) -> int:
        if self.popen.returncode is None and self.popen.poll() is None:
            try:
                # Its group too: what the plug-in started goes with it (the helper leads its session).
                os.killpg(self.popen.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass
            try:
                self.popen.kill()
            except ProcessLookupError:
                pass
            self.popen.wait()
        return self.popen.returncode


def _bytes_view(part: object) -> memoryview:
    view = memoryview(part)  # type: ignore[arg-type]
    return view if view.format == "B" and view.ndim == 1 else view.cast("B")


class Link:
    """The parent's ends of a running helper's standard input and output, carrying whole frames both ways.
    Owns both descriptors and the bytes read but not yet taken as frames."""

    def __init__(self, to_file: IO[bytes], from_file: IO[bytes]) -> None:
        # The files own the descriptors (closed once, by close_input and close); the link uses them raw.
        self._to_file: Optional[IO[bytes]] = to_file
        self._from_file: Optional[IO[bytes]] = from_file
        to_fd, from_fd = to_file.fileno(), from_file.fileno()
        self._to: Optional[int] = to_fd
        self._from: Optional[int] = from_fd
        for fd in (to_fd, from_fd):
            os.set_blocking(fd, False)
            if F_SETPIPE_SZ is not None:
                try:
                    fcntl.fcntl(fd, F_SETPIPE_SZ, PIPE_SIZE)
                except OSError:
                    pass
        self.buf = bytearray(BUFFER_SIZE)
        self._view = memoryview(self.buf)
        self._start = 0  # bytes not yet taken as frames are buf[_start:_end]
        self._end = 0
        self._reading = select.poll()
        self._reading.register(from_fd, select.POLLIN)
        self._both = select.poll()
        self._both.register(to_fd, select.POLLOUT)
        self._both.register(from_fd, select.POLLIN)

    # -- writing

    def send(self, parts: Sequence[Any], total: int, deadline: float) -> None:
        """Writes the buffers ``parts`` (``total`` bytes: one frame, or several) whole. A helper that has
        gone away raises no SIGPIPE, whatever this process's handling of it: the write sees EPIPE."""
        if self._to is None:
            raise Ended()
        if signal.getsignal(signal.SIGPIPE) is signal.SIG_IGN:  # as Python sets it up
            self._write(parts, total, deadline)
            return
        pipe = {signal.SIGPIPE}
        previous = signal.pthread_sigmask(signal.SIG_BLOCK, pipe)
        was_pending = signal.SIGPIPE in signal.sigpending()
        try:
            self._write(parts, total, deadline)
        finally:
            if not was_pending and signal.SIGPIPE in signal.sigpending():
                signal.sigtimedwait(pipe, 0)  # ours: taken back before it can end the process
            signal.pthread_sigmask(signal.SIG_SETMASK, previous)

    def _write(self, parts: Sequence[Any], total: int, deadline: float) -> None:
        assert self._to is not None
        while True:
            try:
                written = os.writev(self._to, parts)
            except BlockingIOError:
                written = 0
            except OSError as error:  # EPIPE: it stopped reading
                raise Ended() from error
            if written == total:
                return
            if written:
                parts, total = self._rest(parts, written), total - written
            else:
                self._wait_to_write(deadline)

    @staticmethod
    def _rest(parts: Sequence[Any], skip: int) -> List[memoryview]:
        rest = []
        for part in parts:
            view = _bytes_view(part)
            if skip >= len(view):
                skip -= len(view)
                continue
            rest.append(view[skip:])
            skip = 0
        return rest

    def _wait_to_write(self, deadline: float) -> None:
        assert self._to is not None and self._from is not None
        while True:
            events = dict(self._both.poll(_timeout_ms(deadline)))
            if events.get(self._to):
                return  # room, or an error the write will tell
            if events.get(self._from):
                # Replies to earlier requests: taken in, so that a helper waiting to write them reads on.
                self._fill(deadline)
                continue
            if time.monotonic() >= deadline:
                raise DeadlinePassed()

    def close_input(self) -> None:
        """It finishes what it was asked and exits."""
        if self._to_file is not None:
            self._to = None
            file, self._to_file = self._to_file, None
            try:
                file.close()
            except OSError:
                pass

    # -- reading

    def receive(self, deadline: float) -> Tuple[int, int, int]:
        """The next whole frame: its tag, and where its payload lies in ``buf`` and how long it is. The
        payload stays there until the next call that reads or writes."""
        while True:
            have = self._end - self._start
            if have >= 5:
                tag, length = HEADER.unpack_from(self.buf, self._start)
                if length > MAX_REPLY:
                    raise Garbled()
                if have >= 5 + length:
                    at = self._start + 5
                    self._start = at + length
                    return tag, at, length
                self._room_for(5 + length)
            else:
                self._room_for(5)
            self._fill(deadline)

    @property
    def output_fd(self) -> Optional[int]:
        """The descriptor replies are read from (for a poll over several links); None once closed."""
        return self._from

    def frame_arrived(self) -> bool:
        """Whether a whole frame is there for ``receive`` to take at once, after reading what has arrived
        without waiting. Raises Ended when the output has ended, Garbled for a length no reply has."""
        for attempt in range(2):
            have = self._end - self._start
            need = 5
            if have >= 5:
                _, length = HEADER.unpack_from(self.buf, self._start)
                if length > MAX_REPLY:
                    raise Garbled()
                need = 5 + length
                if have >= need:
                    return True
            if attempt == 0:
                self._room_for(need)
                try:
                    self._fill(time.monotonic(), wait=False)
                except DeadlinePassed:
                    return False
        return False

    def take_waiting(self, tag: int) -> bool:
        """Takes an empty frame with this tag (a change notice) when it is next and has arrived, without waiting."""
        if self._end - self._start < 5:
            try:
                self._fill(time.monotonic(), wait=False)
            except (DeadlinePassed, Ended):
                return False
        if self._end - self._start < 5:
            return False
        got, length = HEADER.unpack_from(self.buf, self._start)
        if got != tag or length != 0:
            return False
        self._start += 5
        return True

    def drop_output_until_end(self, deadline: float) -> None:
        """Reads and drops what it still writes until its output ends or the deadline passes, so that a
        helper with replies left to write is never stuck on a full pipe."""
        try:
            while True:
                self._start = self._end = 0
                self._fill(deadline)
        except (Ended, DeadlinePassed):
            pass

    def close(self) -> None:
        self.close_input()
        if self._from_file is not None:
            self._from = None
            file, self._from_file = self._from_file, None
            file.close()

    def _room_for(self, need: int) -> None:
        """Room to read into, with ``need`` bytes fitting from the first unframed byte on."""
        if self._start == self._end:
            self._start = self._end = 0
        size = len(self.buf)
        if self._end < size and size - self._start >= need:
            return
        count = self._end - self._start
        if size >= need and count < size:
            self._view[0:count] = self._view[self._start:self._end]
        else:
            grown = bytearray(max(need, 2 * size))
            grown[0:count] = self._view[self._start:self._end]
            self.buf = grown
            self._view = memoryview(grown)
        self._start, self._end = 0, count

    def _fill(self, deadline: float, wait: bool = True) -> None:
        """Reads what is there into the buffer, waiting until the deadline for something."""
        if self._from is None:
            raise Ended()
        while True:
            try:
                got = os.readv(self._from, [self._view[self._end:]])
            except BlockingIOError:
                if not wait or not self._reading.poll(_timeout_ms(deadline)) and time.monotonic() >= deadline:
                    raise DeadlinePassed() from None
                continue
            except OSError as error:
                raise Ended() from error
            if got == 0:
                raise Ended()
            self._end += got
            return
