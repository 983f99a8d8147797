"""VST 3 effects in a helper process of their own, driven over ``tidewell-vst``'s protocol, with numpy.

    import tidewell
    for e in tidewell.scan("TidewellGain.vst3"):
        print(e.name, e.cid)
    with tidewell.load("TidewellGain.vst3", effect="Tidewell Gain", sample_rate=48000) as fx:
        fx.parameters["Gain"].text = "-6 dB"
        y = fx.process(x)          # x: (channels, frames) or (frames,)

A plug-in that crashes or hangs costs only its helper: the request raises EffectCrashed or
EffectTimeout with the reason, and ``fx.restart()`` brings the effect back with its last state.

Presets are VST 3 preset files (``.vstpreset``), which every VST 3 host reads and writes:
``fx.load_preset(path)``, ``fx.save_preset(path)``, and ``tidewell.read_preset(path)`` for the class id
and the two states without an effect.
"""

from ._automation import Automation
from ._chain import Chain
from ._effect import Effect
from ._load import load
from ._options import Timeouts
from ._errors import EffectClosed, EffectCrashed, EffectError, EffectTimeout, HelperNotFound, TidewellError
from ._locate import find_helper
from ._parameters import Parameter, Parameters
from ._preset import Preset, read_preset, write_preset
from ._scan import EffectInfo, scan

__version__ = "0.1.0"

__all__ = [
    "Automation",
    "Chain",
    "Effect",
    "EffectClosed",
    "EffectCrashed",
    "EffectError",
    "EffectInfo",
    "EffectTimeout",
    "HelperNotFound",
    "Parameter",
    "Parameters",
    "Preset",
    "TidewellError",
    "Timeouts",
    "find_helper",
    "load",
    "read_preset",
    "scan",
    "write_preset",
]
