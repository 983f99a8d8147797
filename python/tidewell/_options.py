"""The options an effect is started with, checked: its deadlines, its rate and block size, its priority."""

from __future__ import annotations

import operator
from dataclasses import dataclass
from typing import Optional



@dataclass(frozen=True)
class Timeouts:
    """How long each wait may take, in seconds. Past one, the helper is ended and the request fails
    with EffectTimeout ("it stopped answering")."""

    start: float = 10.0
    """From starting the helper to its first frame (and a bundle's scan, when ``load`` needs one)."""
    block: float = 1.0
    """One block's reply."""
    state: float = 10.0
    """Fetching or restoring the state."""
    editor: float = 15.0
    """Opening or hiding the editor (the helper gives the plug-in 10 s itself)."""
    parameters: float = 15.0
    """The parameter list and the value/text conversions (likewise)."""
    exit: float = 2.0
    """For the helper to exit once its input is closed."""


def index_of(index: object) -> int:
    """A whole number (an int, numpy's integers, or a float with no fraction)."""
    try:
        return operator.index(index)  # type: ignore[arg-type]
    except TypeError:
        if isinstance(index, float) and index.is_integer():
            return int(index)
        raise TypeError("a point's sample index must be a whole number, not %r" % (index,)) from None


def whole_in(value: object, low: int, high: int, what: str) -> int:
    number = index_of(value)
    if not low <= number <= high:
        raise ValueError("%s must be from %d to %d, not %d" % (what, low, high, number))
    return number


def realtime_priority(value: object) -> Optional[int]:
    """None (or False) for ordinary priority, else the priority 1..99."""
    if value is None or value is False:
        return None
    if isinstance(value, bool):
        raise TypeError("realtime= takes a priority from 1 to 99 or None, not True")
    return whole_in(value, 1, 99, "realtime")
