"""Blocks through one effect or a chain of them, pipelined.

The input is cut into blocks; each stage (an effect's helper) keeps up to IN_FLIGHT of them in flight. A
reply from one stage goes on as the next stage's block, its samples written from where they were read,
and the last stage's replies are copied into the output. While block k is in the second helper, block
k + 1 is in the first: a chain of N effects keeps up to N processors busy, from one thread here.
"""

from __future__ import annotations

import select
import time
from collections import deque
from typing import Deque, List, Optional, Tuple

import numpy as np

from . import _protocol as proto
from ._audio import Samples
from ._errors import EffectError, TidewellError
from ._link import DeadlinePassed, Garbled
from ._points import Line, Point
from ._session import LinkFailure, Session
from ._values import ParameterValues

# Blocks kept in flight by each stage: the helper works on one while this side writes the next and
# copies out the last (as `tidewell render` does). Three of the largest blocks fit the enlarged pipes.
IN_FLIGHT = 3

Outputs = Tuple[Samples, Optional[Samples]]


class StageFailed(Exception):
    """Stage ``index`` failed the run with ``failure`` (its helper ended, or it refused a block)."""

    def __init__(self, index: int, failure: TidewellError) -> None:
        super().__init__(failure.reason)
        self.index = index
        self.failure = failure


class Stage:
    """One effect's part in a run: its link, its automation and the blocks it has in flight."""

    def __init__(self, session: Session, values: ParameterValues, lines: List[Line], first: List[Point],
                 timeout: float, cookie: int) -> None:
        self.session = session
        self.link = session.link()
        self.values = values
        self.lines = lines
        self.first = first
        self.timeout = timeout
        self.cookie = cookie
        """The last cookie used; the effect carries it on to its next run."""
        self.sent: Deque[Tuple[int, int, int]] = deque()  # cookie, first sample, samples
        self.since = 0.0  # when the oldest block in flight was sent, or the last reply came

    def send(self, at: int, n: int, left: object, right: object) -> None:
        """Samples [at, at + n) as a block, with the points that fall in it."""
        points: List[Point] = self.first if at == 0 else []
        if self.lines:
            points = list(points)
            for line in self.lines:
                line.piece(at, n, points)
        self.cookie = (self.cookie + 1) & 0xFFFFFFFF
        parts, total = proto.changed_block(self.cookie, n, left, right, proto.points_tail(points))
        now = time.monotonic()
        if not self.sent:
            self.since = now
        self.link.send(parts, total, now + self.timeout)
        self.sent.append((self.cookie, at, n))

    @property
    def deadline(self) -> float:
        return self.since + self.timeout

    def reply(self, wait: bool) -> Optional[Tuple[int, int, proto.BlockReply]]:
        """The reply to the oldest block in flight, once it has arrived (without ``wait``: None until then):
        its first sample, its length and where its parts lie in ``link.buf``. The output values it carries
        are kept. EffectError when the helper refused the block."""
        link = self.link
        while True:
            if not wait and not link.frame_arrived():
                return None
            tag, at, length = link.receive(self.deadline)
            if tag == proto.CHANGE_NOTICE and length == 0:
                self.session.noticed()
                continue
            cookie, start, n = self.sent.popleft()
            self.since = time.monotonic()
            if tag == proto.ERROR:
                raise EffectError(bytes(link.buf[at:at + length]).decode("utf-8", "replace"))
            layout = proto.block_reply(link.buf, at, length, cookie, n) if tag == proto.CHANGED_BLOCK else None
            if layout is None:
                raise Garbled()
            for id, value in layout.output_values(link.buf):
                self.values.reported(id, value)
            return start, n, layout


def _padded(channel: Samples, at: int, n: int, frames: int) -> Samples:
    """Samples [at, at + n) of a channel with silence after its end."""
    part = np.zeros(n, np.float32)
    if at < frames:
        part[:frames - at] = channel[at:frames]
    return part


def run(stages: List[Stage], left: Samples, right: Samples, frames: int, skip: int, outs: Outputs,
        block: int) -> None:
    """Sends frames + skip samples (silence after the input) through the stages in order, in blocks of
    ``block``, and copies the last stage's replies, less their first ``skip`` samples, into ``outs`` (the
    mean of both sides when the second is None).

    Raises StageFailed naming the stage that failed: a helper that ended (the others' blocks in flight
    are read out first, so they go on running) or refused a block (every reply still due is read first).
    Interrupted (Ctrl-C), the stages with blocks in flight are ended: their replies would no longer line up.
    """
    total = frames + skip
    last = len(stages) - 1
    out_left, out_right = outs
    refused: Optional[StageFailed] = None
    at = 0
    doing = 0  # the stage being written to or read from, for a failure to name
    def may_take(i: int) -> bool:
        """Stage i has a reply due and somewhere for it to go."""
        return bool(stages[i].sent) and (i == last or refused is not None or len(stages[i + 1].sent) < IN_FLIGHT)

    try:
        while True:
            progressed = False
            doing = 0
            head = stages[0]
            while refused is None and at < total and len(head.sent) < IN_FLIGHT:
                n = min(block, total - at)
                if at + n <= frames:
                    head.send(at, n, left[at:at + n], right[at:at + n])
                else:
                    head.send(at, n, _padded(left, at, n, frames), _padded(right, at, n, frames))
                at += n
                progressed = True
            for i, stage in enumerate(stages):
                while may_take(i):
                    doing = i
                    try:
                        got = stage.reply(wait=False)
                    except EffectError as error:
                        # The helper goes on; the replies to every block still in flight are read out first.
                        refused = refused or StageFailed(i, error)
                        progressed = True
                        continue
                    if got is None:
                        break
                    progressed = True
                    if refused is not None:
                        continue
                    start, n, layout = got
                    buf = stage.link.buf
                    if i < last:
                        doing = i + 1
                        view = memoryview(buf)
                        stages[i + 1].send(start, n, view[layout.left:layout.left + proto.SAMPLE * n],
                                           view[layout.right:layout.right + proto.SAMPLE * n])
                        continue
                    lo, hi = max(start, skip), min(start + n, skip + frames)
                    if hi > lo:
                        k, o = hi - lo, lo - skip
                        reply_left = np.frombuffer(buf, np.float32, k, layout.left + proto.SAMPLE * (lo - start))
                        reply_right = np.frombuffer(buf, np.float32, k, layout.right + proto.SAMPLE * (lo - start))
                        if out_right is None:
                            into = out_left[o:o + k]
                            np.add(reply_left, reply_right, out=into)
                            np.multiply(into, np.float32(0.5), out=into)
                        else:
                            out_left[o:o + k] = reply_left
                            out_right[o:o + k] = reply_right
            if not any(stage.sent for stage in stages) and (at >= total or refused is not None):
                break
            if progressed:
                continue
            # Nothing has arrived: wait for the stages that may take a reply (only those: another's reply
            # would wake this at once, again and again), until the first deadline.
            waiting = [i for i in range(len(stages)) if may_take(i)]
            first = min(waiting, key=lambda i: stages[i].deadline)
            poller = select.poll()
            for i in waiting:
                fd = stages[i].link.output_fd
                assert fd is not None
                poller.register(fd, select.POLLIN)
            left_s = stages[first].deadline - time.monotonic()
            if left_s > 0 and poller.poll(int(left_s * 1000) + 1):
                continue
            if time.monotonic() < stages[first].deadline:
                continue
            doing = first
            raise DeadlinePassed()  # taken for that stage's just below
    except LinkFailure as error:
        failed = StageFailed(doing, stages[doing].session.failure_of(error))
        _read_out(stages, doing)
        raise failed from None
    except BaseException:
        for stage in stages:
            if stage.sent:
                stage.session.abandon()
        raise
    if refused is not None:
        raise refused


def _read_out(stages: List[Stage], failed: int) -> None:
    """After stage ``failed`` ended: the replies to the other stages' blocks in flight, read and dropped,
    so that those helpers answer their next request in turn. One that fails now is ended too."""
    for i, stage in enumerate(stages):
        if i == failed or not stage.session.running:
            continue
        stage.since = time.monotonic()  # a stage held back may not have been waited on for a while
        try:
            while stage.sent:
                try:
                    stage.reply(wait=True)
                except EffectError:
                    pass
        except LinkFailure as error:
            stage.session.failure_of(error)
        except BaseException:
            stage.session.abandon()
            raise
