"""Audio through the example effect and the fixture plug-in: exact results, parameters, ramps, latency."""

import struct

import numpy as np
import pytest

import tidewell
from conftest import STEREO_GAIN_CID

RATE = 48000
MINUS_SIX = 0.75  # -6 dB on the example's -60..+12 dB scale


def gain_factor(normalized):
    """The example effect's amplitude factor for a normalized Gain, as float32 like its samples."""
    return np.float32(10.0 ** ((-60.0 + 72.0 * normalized) / 20.0))


def gain_state(gain, pan=0.5):
    """The example effect's state: its 20-byte component part, then its controller's."""
    return struct.pack("<I", 20) + b"TWG1" + struct.pack("<dd", gain, pan) + b"TWC1"


def noise(shape, seed=1):
    return np.random.default_rng(seed).uniform(-0.4, 0.4, shape)


@pytest.mark.parametrize("shape", [(10000,), (1, 10000), (2, 10000)], ids=["frames", "one-channel", "stereo"])
@pytest.mark.parametrize("dtype", [np.float32, np.float64])
def test_output_keeps_the_shape_and_is_exact(gain_bundle, shape, dtype):
    audio = noise(shape).astype(dtype)
    # Blocks of 1024: ten of them, the last one short, three in flight.
    with tidewell.load(gain_bundle, "Tidewell Gain", sample_rate=RATE, block_size=1024) as fx:
        unchanged = fx.process(audio)
        fx.parameters["Gain"].text = "-6 dB"
        quieter = fx.process(audio)
    expected = audio.astype(np.float32)
    assert unchanged.shape == quieter.shape == audio.shape
    assert unchanged.dtype == quieter.dtype == np.float32
    np.testing.assert_array_equal(unchanged, expected)
    np.testing.assert_array_equal(quieter, expected * gain_factor(MINUS_SIX))


@pytest.mark.parametrize("how", ["text", "value", "state"])
def test_gain_set_by_text_value_or_state(gain_bundle, how):
    audio = noise((2, 5000))
    audio[1, 4999] = 0.5  # the loudest sample, in the last block: the meter's reading
    effects = tidewell.scan(gain_bundle)
    with tidewell.load(gain_bundle, effects[0], block_size=512) as fx:
        gain = fx.parameters["gain"]
        if how == "text":
            gain.text = "-6 dB"
        elif how == "value":
            gain.value = MINUS_SIX
        else:
            gain.value = 0.5  # replaced by the state that comes after it, not sent after the state
            fx.state = gain_state(MINUS_SIX)
        assert gain.value == MINUS_SIX
        assert gain.text == "-6.0 dB"
        out = fx.process(audio)
        np.testing.assert_array_equal(out, audio.astype(np.float32) * gain_factor(MINUS_SIX))
        # Once processed, the effect's own state holds the value the block carried.
        assert struct.unpack_from("<d", fx.state, 8)[0] == MINUS_SIX
        peak = float(0.5 * gain_factor(MINUS_SIX))
        assert fx.parameters["Peak"].value == pytest.approx((20 * np.log10(peak) + 60) / 60, rel=1e-6)


@pytest.mark.parametrize("values", [(0.25, 0.75), ("-42 dB", "-6 dB")], ids=["normalized", "texts"])
def test_ramp_is_sample_accurate_across_blocks(gain_bundle, values):
    frames, start, end = 12000, 1000, 9000  # points off the block edges; blocks of 512 between them
    audio = noise((2, frames))
    with tidewell.load(gain_bundle, STEREO_GAIN_CID, block_size=512) as fx:
        out = fx.process(audio, automation={"Gain": [(end, values[1]), (start, values[0])]})
        assert fx.parameters["Gain"].value == MINUS_SIX
    low, high = 0.25, MINUS_SIX  # "-42 dB" and "-6 dB" read as these
    ramp = np.interp(np.arange(frames), [start, end], [low, high])  # held before and after
    expected = audio.astype(np.float32) * gain_factor(ramp).astype(np.float32)
    np.testing.assert_allclose(out, expected, rtol=1e-6, atol=0)


@pytest.mark.parametrize("in_place", [False, True], ids=["new-array", "in-place"])
@pytest.mark.parametrize("compensate", [False, True], ids=["as-is", "compensated"])
def test_latency_compensation_lines_output_up_with_input(fixture_bundle, compensate, in_place):
    audio = noise((2, 3000)).astype(np.float32)
    given = audio.copy()
    with tidewell.load(fixture_bundle(), "Delay", block_size=256) as fx:
        assert fx.latency == 512
        # In place, each reply lands on samples already sent: never on those still to go.
        out = fx.process(given, compensate_latency=compensate, out=given if in_place else None)
    assert out.shape == audio.shape and (out is given) == in_place
    if compensate:
        np.testing.assert_array_equal(out, audio)
    else:
        np.testing.assert_array_equal(out[:, :512], 0)
        np.testing.assert_array_equal(out[:, 512:], audio[:, :-512])


@pytest.mark.parametrize(
    "request_, error, words",
    [
        (lambda fx: fx.process(np.zeros((3, 100))), ValueError, "3 channels"),
        (lambda fx: fx.process(np.zeros((100, 2))), ValueError, "audio.T"),
        (lambda fx: fx.process(np.zeros(100, np.int16)), TypeError, "floating point"),
        (lambda fx: fx.process(np.zeros((2, 100)), out=np.zeros((2, 100))), ValueError, "float32 array of shape"),
        (lambda fx: fx.parameters["Volume"], KeyError, "no parameter titled 'Volume'"),
        (lambda fx: setattr(fx.parameters["Peak"], "value", 0.5), ValueError, "read-only"),
        (lambda fx: setattr(fx.parameters["Gain"], "value", 1.5), ValueError, "from 0 to 1"),
        (lambda fx: fx.process(np.zeros(100), {"Gain": [(100, 0.5)]}), ValueError, "falls outside the 100 samples"),
        (lambda fx: fx.process(np.zeros(100), {"Gain": [(0, float("nan"))]}), ValueError, "from 0 to 1"),
        (lambda fx: fx.process(np.zeros(100), {"Peak": [(0, 0.5)]}), ValueError, "read-only"),
        (lambda fx: setattr(fx.parameters["Gain"], "text", "loud"), tidewell.EffectError,
         "it can't read that text as a value"),
        (lambda fx: (fx.hide_editor(), fx.show_editor()), tidewell.EffectError,
         "there is no screen to show its window on"),
    ],
)
def test_refusals_leave_the_effect_running(gain_bundle, monkeypatch, request_, error, words):
    monkeypatch.delenv("DISPLAY", raising=False)  # the helper has no screen for the editor
    with tidewell.load(gain_bundle, STEREO_GAIN_CID) as fx:
        with pytest.raises(error, match=words):
            request_(fx)
        assert fx.running
        audio = noise((2, 300))
        np.testing.assert_array_equal(fx.process(audio), audio.astype(np.float32))
