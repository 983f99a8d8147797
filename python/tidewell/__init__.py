"""VST 3 effects in a helper process of their own, driven over ``tidewell-vst``'s protocol, with numpy.

    import tidewell
    for e in tidewell.scan("TidewellGain.vst3"):
        print(e.name, e.cid)
    with tidewell.load("TidewellGain.vst3", effect="Tidewell Gain", sample_rate=48000) as fx:
        fx.parameters["Gain"].text = "-6 dB"
        y = fx.process(x)          # x: (channels, frames) or (frames,)

A plug-in that crashes or hangs costs only its helper: the request raises EffectCrashed or
EffectTimeout with the reason, and ``fx.restart()`` brings the effect back with its last state.
"""

from ._effect import Automation, Effect, Timeouts, load
from ._errors import EffectClosed, EffectCrashed, EffectError, EffectTimeout, HelperNotFound, TidewellError
from ._locate import find_helper
from ._parameters import Parameter, Parameters
from ._scan import EffectInfo, scan

__version__ = "0.1.0"

__all__ = [
    "Automation",
    "Effect",
    "EffectClosed",
    "EffectCrashed",
    "EffectError",
    "EffectInfo",
    "EffectTimeout",
    "HelperNotFound",
    "Parameter",
    "Parameters",
    "TidewellError",
    "Timeouts",
    "find_helper",
    "load",
    "scan",
]
