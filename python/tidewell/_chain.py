"""Effects one after another, each in its own helper, with the blocks pipelined across them."""

from __future__ import annotations

from typing import Any, Iterator, List, Mapping, Optional, Sequence, Tuple, Union

from numpy.typing import ArrayLike

from ._audio import Samples, prepared
from ._automation import Automation
from ._effect import Effect
from ._errors import TidewellError
from ._pipeline import Stage, StageFailed, run

ChainAutomation = Union[Sequence[Optional[Automation]], Mapping[int, Automation]]


def _in_member(failure: TidewellError, index: int, effect: Effect) -> TidewellError:
    """The member's failure, of the same kind, its reason naming the member; ``member`` is its index."""
    named = type(failure)("effect %d of the chain (%s): %s" % (index + 1, effect.name, failure.reason),
                          failure.exit_status)
    named.member = index
    return named


class _Holding:
    """Every member's lock, taken in the chain's order, for one request of the chain."""

    def __init__(self, effects: List[Effect]) -> None:
        self._effects = effects
        self._held: List[Effect] = []

    def __enter__(self) -> None:
        try:
            for effect in self._effects:
                effect._lock.acquire()
                self._held.append(effect)
        except BaseException:
            self.__exit__()
            raise

    def __exit__(self, *exc: object) -> None:
        while self._held:
            self._held.pop()._lock.release()


class Chain:
    """Audio through several effects in order: ``Chain([fx1, fx2]).process(x)`` is ``fx2.process(fx1.process(x))``
    sample for sample, but pipelined: while block k is in the second effect's helper, block k + 1 is in
    the first's, so a chain of N effects keeps up to N processors busy.

    The chain holds the effects it is given (loaded with ``load``, each at the chain's sample rate); they
    stay usable one by one. Closing the chain (or leaving its ``with``) closes them all.
    """

    def __init__(self, effects: Sequence[Effect]) -> None:
        members = list(effects)
        if not members:
            raise ValueError("a chain needs at least one effect")
        for effect in members:
            if not isinstance(effect, Effect):
                raise TypeError("a chain is made of effects (tidewell.load), not %r" % (effect,))
        if len({id(effect) for effect in members}) != len(members):
            raise ValueError("an effect can be in a chain once: load another for a second place")
        rates = {effect.sample_rate for effect in members}
        if len(rates) != 1:
            raise ValueError("the effects of a chain run at one sample rate, not at %s Hz"
                             % ", ".join(str(rate) for rate in sorted(rates)))
        self.effects: List[Effect] = members

    @property
    def sample_rate(self) -> int:
        return self.effects[0].sample_rate

    @property
    def latency(self) -> int:
        """The sum of the effects' latencies: how late the chain's output is."""
        return sum(effect.latency for effect in self.effects)

    @property
    def block_size(self) -> int:
        """The blocks audio goes in: the smallest of the effects' block sizes."""
        return min(effect.block_size for effect in self.effects)

    @property
    def running(self) -> bool:
        """True while every effect's helper runs."""
        return all(effect.running for effect in self.effects)

    def __len__(self) -> int:
        return len(self.effects)

    def __iter__(self) -> Iterator[Effect]:
        return iter(self.effects)

    def __getitem__(self, index: int) -> Effect:
        return self.effects[index]

    def process(
        self,
        audio: ArrayLike,
        automation: Optional[ChainAutomation] = None,
        *,
        compensate_latency: bool = False,
        out: Optional[Samples] = None,
    ) -> Samples:
        """Runs audio through every effect in order and returns the last one's output, as ``Effect.process``
        does (shapes, types, ``out=``, mono).

        ``automation`` gives each effect its own, as ``Effect.process`` takes it: a sequence with one entry
        (or None) per effect, or a mapping from an effect's index to its automation. Indices of points count
        from the first sample given to the chain, for every effect. ``compensate_latency`` feeds the sum of
        the latencies as silence after the input and drops it from the output's start.

        A failure of any effect raises its failure (EffectCrashed, EffectTimeout, EffectError) with a reason
        that names the effect ("effect 2 of the chain (Delay): it crashed (segmentation fault)") and the
        effect's index as ``member``; the other effects go on running. ``restart()`` brings the ended ones back.
        """
        members = self.effects
        each = self._automation_of(automation)
        with _Holding(members):
            audio_in = prepared(audio, out)
            stages: List[Stage] = []
            for index, effect in enumerate(members):
                try:
                    stages.append(effect._stage(each[index], audio_in.frames))
                except TidewellError as failure:
                    raise _in_member(failure, index, effect) from None
            if not audio_in.frames:
                return audio_in.out
            try:
                run(stages, audio_in.left, audio_in.right, audio_in.frames,
                    self.latency if compensate_latency else 0, audio_in.outs, self.block_size)
            except StageFailed as failed:
                raise _in_member(failed.failure, failed.index, members[failed.index]) from None
            finally:
                for effect, stage in zip(members, stages):
                    effect._cookie = stage.cookie
            for effect, stage in zip(members, stages):
                effect._processed(stage)
            return audio_in.out

    def _automation_of(self, automation: Optional[ChainAutomation]) -> List[Optional[Automation]]:
        count = len(self.effects)
        if automation is None:
            return [None] * count
        if isinstance(automation, Mapping):
            for key in automation:
                if not isinstance(key, int) or isinstance(key, bool) or not 0 <= key < count:
                    raise ValueError("a chain's automation is keyed by the effect's index (0 to %d), not %r"
                                     % (count - 1, key))
            return [automation.get(index) for index in range(count)]
        listed = list(automation)
        if len(listed) != count:
            raise ValueError("a chain of %d effects takes %d automations (None for none), not %d"
                             % (count, count, len(listed)))
        return listed

    def restart(self) -> None:
        """Restarts the effects whose helpers have ended, each with its last state (``Effect.restart``)."""
        for effect in self.effects:
            if not effect.running:
                effect.restart()

    def close(self) -> List[Optional[int]]:
        """Closes every effect; the status each helper exited with (None where it had to be killed)."""
        return [effect.close() for effect in self.effects]

    def __enter__(self) -> "Chain":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def __reduce__(self) -> Tuple[Any, ...]:
        """Pickles as its effects (each as its bundle, class, rate and state): unpickled, each starts afresh."""
        return (Chain, (self.effects,))

    def __repr__(self) -> str:
        return "<Chain %s>" % " -> ".join(repr(effect.name) for effect in self.effects)
