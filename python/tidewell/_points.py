"""Parameter points of a long run of samples cut into blocks.

A parameter moves linearly between its points, so a block that lies between two of them gets points
at its first and last samples on that line: the blocks then move exactly as the whole run would.
"""

from __future__ import annotations

from bisect import bisect_left, bisect_right
from typing import List, Sequence, Tuple

Point = Tuple[int, int, float]  # id, offset, value


class Line:
    """One parameter's points over the whole run: offsets in order, each with its normalized value."""

    __slots__ = ("id", "offsets", "values")

    def __init__(self, id: int, offsets: Sequence[int], values: Sequence[float]) -> None:
        self.id = id
        self.offsets = list(offsets)
        self.values = list(values)

    def _between(self, a: int, b: int, offset: int) -> float:
        oa, ob = self.offsets[a], self.offsets[b]
        va, vb = self.values[a], self.values[b]
        return va + (vb - va) * ((offset - oa) / (ob - oa))

    def piece(self, start: int, n: int, out: List[Point]) -> None:
        """Appends the points of samples [start, start + n), offsets made relative to ``start``: those that
        fall there, and a point on the line at the first or last sample when the line goes on past it."""
        if n == 0:
            return
        last = start + n - 1
        offsets = self.offsets
        first_in = bisect_left(offsets, start)  # the first point at or after the first sample
        after = bisect_right(offsets, last)  # the first point after the last sample
        before = first_in - 1  # the last point before the first sample
        count = len(offsets)
        if before >= 0 and first_in < count and offsets[first_in] != start:
            out.append((self.id, 0, self._between(before, first_in, start)))
        for k in range(first_in, after):
            out.append((self.id, offsets[k] - start, self.values[k]))
        ends_at_last = after > first_in and offsets[after - 1] == last
        if after < count and not ends_at_last:
            origin = after - 1 if after > first_in else before
            if origin >= 0:
                out.append((self.id, last - start, self._between(origin, after, last)))
