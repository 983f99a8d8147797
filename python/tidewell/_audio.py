"""Audio as callers give it, checked and laid out as the blocks need it: one or two channels of float32."""

from __future__ import annotations

from typing import NamedTuple, Optional, Tuple

import numpy as np
from numpy.typing import ArrayLike, NDArray

Samples = NDArray[np.float32]


class Prepared(NamedTuple):
    left: Samples
    right: Samples
    """The same array as ``left`` for mono."""
    frames: int
    out: Samples
    """The caller's ``out=``, or a new float32 array of the input's shape."""
    outs: Tuple[Samples, Optional[Samples]]
    """Where the replies' sides go: both sides, or one channel that takes their mean."""


def prepared(audio: ArrayLike, out: Optional[Samples]) -> Prepared:
    """``audio`` as (channels, frames) with one or two channels, or (frames,), any floating type; ``out`` a
    float32 array of its shape, or None for a new one. TypeError or ValueError saying what is wrong."""
    signal = np.asarray(audio)
    if signal.dtype.kind != "f":
        raise TypeError("audio must be floating point (float32 or float64), not %s" % signal.dtype)
    if signal.ndim == 2 and signal.shape[0] not in (1, 2):
        hint = " (frames first? pass it transposed, audio.T)" if signal.shape[1] in (1, 2) else ""
        raise ValueError("audio has %d channels: an effect takes one or two, as (channels, frames)%s"
                         % (signal.shape[0], hint))
    if signal.ndim not in (1, 2):
        raise ValueError("audio must be (channels, frames) or (frames,), not of shape %s" % (signal.shape,))
    samples = np.ascontiguousarray(signal, dtype=np.float32)
    frames = samples.shape[-1]
    if samples.ndim == 1:
        left = right = samples
    elif samples.shape[0] == 1:
        left = right = samples[0]
    else:
        left, right = samples[0], samples[1]
    if out is None:
        out = np.empty(samples.shape, np.float32)
    elif not isinstance(out, np.ndarray) or out.dtype != np.float32 or out.shape != samples.shape:
        raise ValueError("out must be a float32 array of shape %s" % (samples.shape,))
    elif not out.flags.writeable:
        raise ValueError("out must be writable")
    if samples.ndim == 2 and samples.shape[0] == 2:
        outs: Tuple[Samples, Optional[Samples]] = (out[0], out[1])
    else:
        outs = (out if out.ndim == 1 else out[0], None)
    return Prepared(left, right, frames, out, outs)
