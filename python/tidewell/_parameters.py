"""An effect's parameters as its controller lists them, found by title or by id."""

from __future__ import annotations

import math
import weakref
from typing import Iterator, List, Optional, Protocol, Tuple, Union

from ._protocol import ParameterLine

Key = Union[str, int, "Parameter"]


class Owner(Protocol):
    """What a parameter asks of the effect it belongs to (the Effect; named here so that this module
    needs nothing of it)."""

    def _value_of_parameter(self, id: int) -> float: ...

    def _text_of_parameter(self, id: int) -> str: ...

    def _set_parameter(self, parameter: "Parameter", value: float) -> None: ...

    def _known_value(self, id: int) -> float: ...

    def text_of_value(self, id: int, value: float) -> str: ...

    def value_of_text(self, id: int, text: str) -> float: ...

_ASCII_LOWER = str.maketrans("ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz")


def _folded(title: str) -> str:
    """Titles match in any letter case of ASCII letters, as the C++ client matches them."""
    return title.translate(_ASCII_LOWER)


def normalized(value: object, what: str) -> float:
    """A normalized value (0..1) as a float; ValueError for anything outside, NaN included."""
    if isinstance(value, bool) or not isinstance(value, (int, float)) and not hasattr(value, "__float__"):
        raise TypeError("%s must be a number from 0 to 1 or a text, not %r" % (what, value))
    number = float(value)
    if not (0.0 <= number <= 1.0) or math.isnan(number):
        raise ValueError("%s is %r: normalized values run from 0 to 1" % (what, number))
    return number


class Parameter:
    """One parameter of an effect. ``value`` is normalized (0..1), as VST 3 keeps it; ``text`` is the
    plug-in's own text of it ("-6.0 dB"). Setting either sends the value with the next processed block
    (to the processor and the controller); reading gives the value last set, automated, restored or
    (for read-only parameters, meters) reported by the last block."""

    __slots__ = ("_effect", "id", "title", "short_title", "units", "steps", "default", "unit", "flags", "__weakref__")

    def __init__(self, effect: Owner, line: ParameterLine) -> None:
        # A weak reference: parameters kept by the caller do not keep the effect's helper alive.
        self._effect = weakref.ref(effect)
        self.id: int = line.id
        self.title: str = line.title
        self.short_title: str = line.short_title
        self.units: str = line.units
        self.steps: int = line.steps
        """0 for a continuous parameter; n for one with n + 1 values spread evenly over 0..1."""
        self.default: float = line.default
        """The normalized default value."""
        self.unit: int = line.unit
        """The unit (group) it belongs to; 0 is the root."""
        self.flags: Tuple[str, ...] = line.flags
        """Those set of: automate, read_only, wraps, list, hidden, program_change, bypass."""

    @property
    def read_only(self) -> bool:
        """An output of the effect (a meter): it reports the value, nobody sets it."""
        return "read_only" in self.flags

    @property
    def automatable(self) -> bool:
        return "automate" in self.flags

    def _owner(self) -> Owner:
        effect = self._effect()
        if effect is None:
            raise ReferenceError("the effect of parameter %r is gone" % self.title)
        return effect

    @property
    def value(self) -> float:
        return self._owner()._value_of_parameter(self.id)

    @value.setter
    def value(self, value: float) -> None:
        self._owner()._set_parameter(self, normalized(value, "the value of %r" % self.title))

    @property
    def text(self) -> str:
        return self._owner()._text_of_parameter(self.id)

    @text.setter
    def text(self, text: str) -> None:
        effect = self._owner()
        effect._set_parameter(self, effect.value_of_text(self.id, text))

    def text_of(self, value: float) -> str:
        """The plug-in's text for a normalized value of this parameter (nothing is set)."""
        return self._owner().text_of_value(self.id, normalized(value, "the value"))

    def value_of(self, text: str) -> float:
        """The normalized value the plug-in reads from a text such as "-6 dB" (nothing is set)."""
        return self._owner().value_of_text(self.id, text)

    def __repr__(self) -> str:
        effect = self._effect()
        value = "" if effect is None else " = %.6g" % effect._known_value(self.id)
        return "<Parameter %d %r%s%s>" % (self.id, self.title, value, " (read-only)" if self.read_only else "")


class Parameters:
    """The parameters in the controller's order. ``parameters["gain"]`` finds one by title in any letter
    case, ``parameters[0]`` by id (an int is always an id, never a position); iterating gives each
    Parameter in order."""

    def __init__(self, items: List[Parameter]) -> None:
        self._items = list(items)

    def __iter__(self) -> Iterator[Parameter]:
        return iter(self._items)

    def __len__(self) -> int:
        return len(self._items)

    def __contains__(self, key: object) -> bool:
        try:
            self[key]  # type: ignore[index]
        except (KeyError, TypeError):
            return False
        return True

    def __getitem__(self, key: Key) -> Parameter:
        if isinstance(key, Parameter):
            key = key.id
        if isinstance(key, str):
            wanted = _folded(key)
            found: Optional[Parameter] = None
            for p in self._items:
                if _folded(p.title) != wanted:
                    continue
                if found is not None:
                    raise KeyError("two of its parameters are titled %r (ids %d and %d): name it by its id"
                                   % (key, found.id, p.id))
                found = p
            if found is None:
                raise KeyError("it has no parameter titled %r (it has %s)" % (key, self._titles()))
            return found
        if isinstance(key, int) and not isinstance(key, bool) or hasattr(key, "__index__"):
            number = int(key.__index__())
            for p in self._items:
                if p.id == number:
                    return p
            raise KeyError("it has no parameter with id %d (it has %s)" % (number, self._titles()))
        raise TypeError("parameters are named by title (str) or id (int), not %r" % (key,))

    def get(self, key: Key, default: Optional[Parameter] = None) -> Optional[Parameter]:
        try:
            return self[key]
        except KeyError:
            return default

    def _titles(self) -> str:
        if not self._items:
            return "none"
        return ", ".join("%r (%d)" % (p.title, p.id) for p in self._items)

    def __repr__(self) -> str:
        return "<Parameters %s>" % self._titles()
