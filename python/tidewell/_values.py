"""What this side knows of an effect's parameter values between requests: the values the helper last
listed, meters as the blocks reported them, values set here and not yet sent, and those set or automated
since the last state (which ``restart`` gives back)."""

from __future__ import annotations

import math
from typing import Dict, Iterable, List, Tuple

from ._points import Line
from ._protocol import ParameterLine


class ParameterValues:
    """The cache; its owner holds the lock."""

    def __init__(self) -> None:
        self.stale = False  # the helper's values may differ from those known here (a state, an edit)
        self.values: Dict[int, float] = {}
        self.texts: Dict[int, Tuple[float, str]] = {}
        self.outputs: Dict[int, float] = {}  # output parameters (meters) as the last blocks reported them
        self.pending: Dict[int, float] = {}  # set here, to go with the next block
        self.since_state: Dict[int, float] = {}  # set or automated here since the last state

    def listed(self, lines: List[ParameterLine]) -> None:
        """The helper's list arrived: its values, then the meters as the blocks reported them (the
        controller hears of them only while the editor is shown), then the values set here and not yet
        sent, which are where the next block starts."""
        self.values = {line.id: line.value for line in lines}
        self.texts = {line.id: (line.value, line.text) for line in lines}
        self.values.update(self.outputs)
        self.values.update(self.pending)
        self.stale = False

    def known(self, id: int) -> float:
        return self.values.get(id, math.nan)

    def set(self, id: int, value: float) -> None:
        self.pending[id] = value
        self.since_state[id] = value
        self.values[id] = value

    def restore(self, values: Dict[int, float]) -> None:
        """Values to go with the next block of a new helper (a restart, an unpickled effect)."""
        self.pending.update(values)
        self.since_state.update(values)
        self.values.update(values)

    def state_fetched(self) -> None:
        self.since_state = dict(self.pending)

    def state_set(self) -> None:
        # The state holds every value now; one set before it would otherwise land after it.
        self.pending.clear()
        self.since_state.clear()
        self.stale = True

    def helper_started(self) -> None:
        self.outputs.clear()

    def first_points(self, automated: Iterable[int]) -> List[Tuple[int, int, float]]:
        """The values set since the last block, at its first sample, but for automated parameters."""
        skip = set(automated)
        return [(id, 0, v) for id, v in self.pending.items() if id not in skip]

    def reported(self, id: int, value: float) -> None:
        """A block reported an output parameter's value."""
        self.values[id] = self.outputs[id] = value

    def processed(self, lines: List[Line]) -> None:
        """The blocks went: what was pending was sent, and each automated parameter rests at its last point."""
        self.pending.clear()
        for line in lines:
            self.values[line.id] = line.values[-1]
            self.since_state[line.id] = line.values[-1]
