"""The failures an effect's helper can end a request with, each carrying the reason as a text to show."""

from __future__ import annotations

from typing import Optional


class TidewellError(Exception):
    """Why a helper could not be started, or did not give what a request asked for.

    ``reason`` is the text to show as it is ("it crashed (segmentation fault)", the helper's own
    error text, ...); ``exit_status`` is the status the helper exited with, when it exited by itself;
    ``helper_ended`` is true when the helper is gone and ``Effect.restart()`` must come first; ``member``
    is the index of the effect that failed when a Chain's request failed (None otherwise).
    """

    helper_ended = False
    member: Optional[int] = None

    def __init__(self, reason: str, exit_status: Optional[int] = None) -> None:
        super().__init__(reason)
        self.reason = reason
        self.exit_status = exit_status

    def again(self) -> "TidewellError":
        """The same failure, fresh, for a later request to raise."""
        return type(self)(self.reason, self.exit_status)


class EffectCrashed(TidewellError):
    """The helper died ("it crashed (segmentation fault)"), exited on its own ("it exited with status N")
    or answered with something that is not the reply (it was ended then)."""

    helper_ended = True


class EffectTimeout(TidewellError):
    """The helper did not answer within the request's deadline: "it stopped answering". It was ended."""

    helper_ended = True


class EffectError(TidewellError):
    """The helper (or the plug-in through it) refused with its own error text. It goes on running, unless
    it refused to start ("it wouldn't make that effect"), when ``exit_status`` says how it exited."""


class HelperNotFound(TidewellError):
    """The helper program could not be found or started; the reason says where it was looked for."""


class EffectClosed(TidewellError):
    """This side ended the helper: the effect was closed, or a request was interrupted halfway (its
    blocks' replies would no longer line up). ``restart()`` brings it back."""

    helper_ended = True
