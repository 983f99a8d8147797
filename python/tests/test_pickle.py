"""An effect handed to a worker process: pickled as bundle, effect, rate and state, started afresh there."""

import multiprocessing
import pickle
import struct
from concurrent.futures import ProcessPoolExecutor

import numpy as np
import pytest

import tidewell
from conftest import STEREO_GAIN_CID


def process_in_worker(fx, audio):
    with fx:
        return fx.pid, fx.sample_rate, fx.process(audio)


@pytest.mark.parametrize("start", ["spawn", "fork"])
def test_a_pickled_effect_processes_in_a_worker(gain_bundle, start):
    audio = np.random.default_rng(3).uniform(-0.5, 0.5, (2, 6000)).astype(np.float32)
    state = struct.pack("<I", 20) + b"TWG1" + struct.pack("<dd", 0.75, 0.5) + b"TWC1"  # Gain -6 dB
    timeouts = tidewell.Timeouts(exit=0.5)
    with tidewell.load(gain_bundle, STEREO_GAIN_CID, sample_rate=44100, block_size=1024, timeouts=timeouts) as fx:
        fx.state = state
        fx.parameters["Pan"].value = 0.25  # set, not yet sent: it travels with the pickle too
        with ProcessPoolExecutor(1, mp_context=multiprocessing.get_context(start)) as pool:
            pid, rate, out = pool.submit(process_in_worker, fx, audio).result(timeout=60)
            assert pid != fx.pid and rate == 44100
            # Here the effect goes on as it was, its value still waiting for the next block.
            assert fx.running and fx.parameters["Pan"].value == 0.25
            # A forked worker has copies of the pipes to this side's helper; they must not keep it from
            # seeing its input end and exiting by itself.
            assert fx.close() == 0
        # Pan 0.25 turns the right side down to half; the effect multiplies by the float of gain × side.
        gain = 10.0 ** (-6.0 / 20.0)
        np.testing.assert_array_equal(out[0], audio[0] * np.float32(gain))
        np.testing.assert_array_equal(out[1], audio[1] * np.float32(gain * 0.5))
        # Closed, it still pickles: with the state it was given and the value set since.
        copy = pickle.loads(pickle.dumps(fx))
        with copy:
            np.testing.assert_array_equal(copy.process(audio), out)
