"""The frames between a parent and ``tidewell-vst run``: tags, limits and the payload codecs.

A frame is one tag byte, the payload length as a little-endian u32, and the payload. Every field is
little-endian; parameter values are normalized (0..1).
"""

from __future__ import annotations

import json
import struct
from dataclasses import dataclass
from typing import Any, Iterator, List, Optional, Sequence, Tuple

HEADER = struct.Struct("<BI")

# Requests, parent to helper.
BLOCK = 1
SET_STATE = 2
STATE = 3
OPEN_EDITOR = 4
HIDE_EDITOR = 5
PARAMETERS = 16
TEXT_OF_VALUE = 17
VALUE_OF_TEXT = 18
CHANGED_BLOCK = 19

# Replies, helper to parent (the extensions answer with their request's number).
READY = 6
ERROR = 7
DONE = 8
CHANGE_NOTICE = 9
TEXT = 17
VALUE = 18

MIN_RATE, MAX_RATE = 8000, 192000
MIN_BLOCK, MAX_BLOCK = 16, 8192
# The largest request payload the helper takes.
MAX_FRAME = 64 * 1024 * 1024
MAX_FRAME_TEXT = "64 MiB"
# Replies longer than this are taken for garbage: four times the largest request.
MAX_REPLY = 4 * MAX_FRAME

# A block with changes (request and reply 19), the one layout of audio both ways: the frame header, the
# cookie and the sample count n (u32 each), n left then n right f32 samples, then a count (u32) and that
# many points (request: id, offset, value) or output values (reply: id, value).
CHANGED_HEAD = struct.Struct("<BIII")  # frame header, cookie, n
POINT = struct.Struct("<IId")  # id, offset, value
OUTPUT_VALUE = struct.Struct("<Id")  # id, value
COUNT = struct.Struct("<I")
COOKIE_AND_COUNT = struct.Struct("<II")
TEXT_REQUEST = struct.Struct("<Id")
VALUE_REPLY = struct.Struct("<d")
NO_POINTS = COUNT.pack(0)
SAMPLE = 4  # bytes of one f32 sample


def points_tail(points: Sequence[Tuple[int, int, float]]) -> bytes:
    """What follows a block request's samples: the count and the points (id, offset in the block, value)."""
    if not points:
        return NO_POINTS
    return COUNT.pack(len(points)) + b"".join(POINT.pack(*p) for p in points)


def changed_block(cookie: int, n: int, left: Any, right: Any, tail: bytes) -> Tuple[Tuple[Any, ...], int]:
    """A block request as buffers to write together, and their length in bytes. ``left`` and ``right`` are
    n float32 samples each (arrays or byte views, written where they lie)."""
    size = 8 + 2 * SAMPLE * n + len(tail)
    return (CHANGED_HEAD.pack(CHANGED_BLOCK, size, cookie, n), left, right, tail), HEADER.size + size


@dataclass(frozen=True)
class BlockReply:
    """Where a block reply's parts lie in the buffer it was read into."""

    left: int
    """Offset of the n left samples; the right ones follow them."""
    right: int
    values: int
    """Offset of the first output value (id, value)."""
    count: int
    """How many output values there are."""

    def output_values(self, buf: bytearray) -> Iterator[Tuple[int, float]]:
        for i in range(self.count):
            id, value = OUTPUT_VALUE.unpack_from(buf, self.values + i * OUTPUT_VALUE.size)
            yield id, value


def block_reply(buf: bytearray, at: int, length: int, cookie: int, n: int) -> Optional[BlockReply]:
    """The reply to the block ``cookie`` of n samples whose payload lies at ``at``; None unless it is exactly that."""
    if length < 12 + 2 * SAMPLE * n:
        return None
    got_cookie, got_n = COOKIE_AND_COUNT.unpack_from(buf, at)
    if got_cookie != cookie or got_n != n:
        return None
    tail = at + 8 + 2 * SAMPLE * n
    (count,) = COUNT.unpack_from(buf, tail)
    if length != 12 + 2 * SAMPLE * n + OUTPUT_VALUE.size * count:
        return None
    return BlockReply(at + 8, at + 8 + SAMPLE * n, tail + 4, count)


def frame(tag: int, payload: bytes = b"") -> bytes:
    return HEADER.pack(tag, len(payload)) + payload


def ready_of(payload: bytes) -> Optional[Tuple[int, str]]:
    """The latency and the effect's name from a ``ready`` payload; None when it is too short."""
    if len(payload) < 4:
        return None
    (latency,) = COUNT.unpack_from(payload)
    return latency, payload[4:].decode("utf-8", "replace")


FLAG_NAMES = ("automate", "read_only", "wraps", "list", "hidden", "program_change", "bypass")


@dataclass(frozen=True)
class ParameterLine:
    """One line of a ``parameters`` reply."""

    id: int
    title: str
    short_title: str
    units: str
    steps: int
    default: float
    value: float
    text: str
    unit: int
    flags: Tuple[str, ...]


def _whole(value: object, low: int, high: int) -> bool:
    return isinstance(value, int) and not isinstance(value, bool) and low <= value <= high


def parameter_of(line: str) -> Optional[ParameterLine]:
    """A parameter line read back; None unless every key is there with the right type. Unknown keys are
    skipped (a newer helper may add some), as are unknown flags."""
    try:
        obj = json.loads(line)
    except ValueError:
        return None
    if not isinstance(obj, dict):
        return None
    texts = ("title", "short_title", "units", "text")
    numbers = ("default", "value")
    if not all(isinstance(obj.get(k), str) for k in texts):
        return None
    if not all(isinstance(obj.get(k), (int, float)) and not isinstance(obj.get(k), bool) for k in numbers):
        return None
    # Whole numbers in the field's range only: a wrapped id would name another parameter.
    if not (_whole(obj.get("id"), 0, 2**32 - 1) and _whole(obj.get("steps"), -(2**31), 2**31 - 1)
            and _whole(obj.get("unit"), -(2**31), 2**31 - 1)):
        return None
    flags = obj.get("flags")
    if not isinstance(flags, list):
        return None
    return ParameterLine(
        id=obj["id"], title=obj["title"], short_title=obj["short_title"], units=obj["units"],
        steps=obj["steps"], default=float(obj["default"]), value=float(obj["value"]), text=obj["text"],
        unit=obj["unit"], flags=tuple(f for f in FLAG_NAMES if f in flags),
    )


def parameters_of(payload: bytes) -> Optional[List[ParameterLine]]:
    """A whole ``parameters`` reply, line by line; None when any line is not a parameter."""
    try:
        text = payload.decode("utf-8")
    except UnicodeDecodeError:
        return None
    out = []
    for line in text.split("\n"):
        if not line:
            continue
        parameter = parameter_of(line)
        if parameter is None:
            return None
        out.append(parameter)
    return out

# The line a sandboxed helper writes on standard error before its first frame: this, then its walls.
SANDBOX_LINE = b"tidewell-vst: sandbox: "
