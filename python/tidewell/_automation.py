"""Automation as the caller gives it (parameters to ``(sample_index, value)`` points), checked and read into
one Line per parameter."""

from __future__ import annotations

from typing import Callable, Dict, List, Mapping, Sequence, Tuple, Union

from ._options import index_of
from ._parameters import Key, Parameters, normalized
from ._points import Line

Automation = Mapping[Key, Sequence[Tuple[int, Union[float, str]]]]


def lines_of(automation: Automation, frames: int, parameters: Parameters,
             value_of_text: Callable[[int, str], float]) -> List[Line]:
    """Each automated parameter's points checked, texts read as values (by ``value_of_text``), in sample
    order, with a point at the first sample holding the first value."""
    lines: Dict[int, Line] = {}
    for key, points in automation.items():
        parameter = parameters[key]
        if parameter.read_only:
            raise ValueError("%r is read-only: the effect reports it, nobody automates it" % parameter.title)
        if parameter.id in lines:
            raise ValueError("parameter %r is named twice in the automation" % parameter.title)
        read: Dict[str, float] = {}
        taken: List[Tuple[int, float]] = []
        for point in points:
            try:
                index, value = point
            except (TypeError, ValueError):
                raise TypeError("automation points are (sample_index, value) pairs, not %r" % (point,)) from None
            index = index_of(index)
            if not 0 <= index < frames:
                raise ValueError("a point of %r at sample %d falls outside the %d samples"
                                 % (parameter.title, index, frames))
            if isinstance(value, str):
                if value not in read:
                    read[value] = value_of_text(parameter.id, value)
                number = read[value]
            else:
                number = normalized(value, "a point's value of %r" % parameter.title)
            taken.append((index, number))
        if not taken:
            continue
        taken.sort(key=lambda p: p[0])  # stable: of points sharing a sample the later one holds
        if taken[0][0] > 0:
            taken.insert(0, (0, taken[0][1]))
        lines[parameter.id] = Line(parameter.id, [p[0] for p in taken], [p[1] for p in taken])
    return list(lines.values())
