"""Chains: several effects, each in its own helper, blocks pipelined; the same samples as one after another."""

import multiprocessing
import pickle
from concurrent.futures import ProcessPoolExecutor

import numpy as np
import pytest

import tidewell
from conftest import STEREO_GAIN_CID
from test_failures import CRASH_ONCE, FAIL, fixture_output


def noise(shape, seed=5):
    return np.random.default_rng(seed).uniform(-0.4, 0.4, shape).astype(np.float32)


def two_gains(bundle, block_size=512):
    return [tidewell.load(bundle, STEREO_GAIN_CID, block_size=block_size) for _ in range(2)]


RAMP = {"Gain": [(0, 0.2), (9000, "-6 dB")]}  # per-sample gain over many blocks
PAN = {"Pan": [(100, 0.0), (7000, 1.0)]}


@pytest.mark.parametrize("shape", [(2, 20000), (20000,)], ids=["stereo", "mono"])
@pytest.mark.parametrize("automation", [None, [RAMP, None], {1: PAN}, [RAMP, PAN]],
                         ids=["plain", "first-automated", "second-by-index", "both-automated"])
def test_a_chain_gives_what_its_effects_give_one_after_another(gain_bundle, shape, automation):
    audio = noise(shape)
    each = [None, None]
    if isinstance(automation, dict):
        each = [automation.get(0), automation.get(1)]
    elif automation is not None:
        each = list(automation)
    chained, serial = two_gains(gain_bundle), two_gains(gain_bundle)
    for effects in (chained, serial):
        effects[0].parameters["Gain"].text = "-6 dB"  # set, not yet sent: goes with the first block
        effects[1].parameters["Pan"].value = 0.3
    with tidewell.Chain(chained) as chain:
        out = chain.process(audio, automation)
        expected = serial[1].process(serial[0].process(audio, each[0]), each[1])
        np.testing.assert_array_equal(out, expected)
        assert chain.latency == 0 and chain.block_size == 512 and len(chain) == 2
        # The values went with the blocks; each effect rests where its automation ended.
        for fx, ref in zip(chain, serial):
            assert fx.parameters["Gain"].value == ref.parameters["Gain"].value
            assert fx.state == ref.state
        # The effects stay usable one by one, and a second run of the chain gives the same again.
        np.testing.assert_array_equal(chain.process(audio), serial[1].process(serial[0].process(audio)))
    assert not any(fx.running for fx in chained)
    for fx in serial:
        fx.close()


@pytest.mark.parametrize("in_place", [False, True], ids=["new-array", "in-place"])
@pytest.mark.parametrize("compensate", [False, True], ids=["as-is", "compensated"])
def test_latencies_add_up_and_compensation_lines_the_output_up(fixture_bundle, compensate, in_place):
    audio = noise((2, 5000))
    given = audio.copy()
    bundle = fixture_bundle()
    # Different block sizes: the chain goes in the smaller.
    with tidewell.Chain([tidewell.load(bundle, "Delay", block_size=256),
                         tidewell.load(bundle, "Delay", block_size=1024)]) as chain:
        assert chain.latency == 1024 and chain.block_size == 256
        out = chain.process(given, compensate_latency=compensate, out=given if in_place else None)
    assert (out is given) == in_place
    if compensate:
        np.testing.assert_array_equal(out, audio)
    else:
        np.testing.assert_array_equal(out[:, :1024], 0)
        np.testing.assert_array_equal(out[:, 1024:], audio[:, :-1024])


def test_a_crash_in_one_member_names_it_and_the_others_go_on(fixture_bundle, tmp_path, monkeypatch):
    monkeypatch.setenv(CRASH_ONCE, str(tmp_path / "crashed-once"))
    bundle = fixture_bundle()
    audio = noise((2, 256 * 12))
    with tidewell.Chain([tidewell.load(bundle, "Gain", block_size=256),
                         tidewell.load(bundle, "Crashes", block_size=256),
                         tidewell.load(bundle, "Gain", block_size=256)]) as chain:
        first, crashing, last = chain
        pid = crashing.pid
        with pytest.raises(tidewell.EffectCrashed) as raised:
            chain.process(audio)
        failure = raised.value
        assert failure.reason == "effect 2 of the chain (Crashes): it crashed (segmentation fault)"
        assert failure.member == 1 and failure.helper_ended
        assert not crashing.running and first.running and last.running and crashing.pid is None
        # The others' blocks in flight were read out: each answers its next request in turn.
        np.testing.assert_array_equal(first.process(audio), fixture_output(audio))
        with pytest.raises(tidewell.EffectCrashed, match=r"^effect 2 of the chain \(Crashes\): it crashed"):
            chain.process(audio)  # until restart
        chain.restart()
        assert chain.running and crashing.pid != pid
        ones = np.ones((2, 3000), np.float32)
        out = chain.process(ones)  # it crashes once only: now it is a delay of 512 samples
        delayed = np.concatenate([np.zeros((2, 512), np.float32), fixture_output(ones)[:, :-512]], axis=1)
        np.testing.assert_array_equal(out, fixture_output(delayed))


def test_a_refused_block_names_its_member_and_every_helper_goes_on(fixture_bundle):
    bundle = fixture_bundle()
    audio = noise((2, 256 * 12))
    refused = audio.copy()
    # The delay takes no commands; 512 samples later its output makes the second member refuse a block.
    refused[1, 256 * 3] = FAIL
    with tidewell.Chain([tidewell.load(bundle, "Delay", block_size=256),
                         tidewell.load(bundle, "Gain", block_size=256)]) as chain:
        with pytest.raises(tidewell.EffectError, match=r"^effect 2 of the chain \(Gain\): it said \d+ to a block") as raised:
            chain.process(refused)
        assert raised.value.member == 1 and not raised.value.helper_ended and chain.running
        out = chain.process(audio)  # its first 512 samples are what the delay still held
        np.testing.assert_array_equal(out[:, 512:], fixture_output(audio[:, :-512]))


def render_in_worker(chain, audio):
    with chain:
        return [fx.pid for fx in chain], chain.process(audio)


def test_a_chain_pickles_to_a_worker_with_its_states(gain_bundle):
    audio = noise((2, 6000))
    with tidewell.Chain(two_gains(gain_bundle, 1024)) as chain:
        chain[0].parameters["Gain"].text = "-12 dB"
        chain[1].parameters["Pan"].value = 0.25
        chain.process(audio[:, :10])  # the values sent: the states hold them now
        here = chain.process(audio)
        with ProcessPoolExecutor(1, mp_context=multiprocessing.get_context("spawn")) as pool:
            pids, there = pool.submit(render_in_worker, chain, audio).result(timeout=60)
        assert not set(pids) & {fx.pid for fx in chain}
        np.testing.assert_array_equal(there, here)
        with pickle.loads(pickle.dumps(chain)) as copy:
            np.testing.assert_array_equal(copy.process(audio), here)


@pytest.mark.parametrize(
    "make, error, words",
    [
        (lambda fx, other: tidewell.Chain([]), ValueError, "at least one effect"),
        (lambda fx, other: tidewell.Chain([fx, fx]), ValueError, "in a chain once"),
        (lambda fx, other: tidewell.Chain([fx, "Gain"]), TypeError, "made of effects"),
        (lambda fx, other: tidewell.Chain([fx, other]), ValueError, "one sample rate, not at 44100, 48000 Hz"),
        (lambda fx, other: tidewell.Chain([fx]).process(np.zeros(10), [None, None]), ValueError,
         "takes 1 automations"),
        (lambda fx, other: tidewell.Chain([fx]).process(np.zeros(10), {1: {}}), ValueError,
         "keyed by the effect's index"),
        (lambda fx, other: tidewell.Chain([fx]).process(np.zeros((3, 10))), ValueError, "3 channels"),
    ],
)
def test_chains_refuse_what_they_cannot_do(gain_bundle, make, error, words):
    with tidewell.load(gain_bundle, STEREO_GAIN_CID) as fx, \
            tidewell.load(gain_bundle, STEREO_GAIN_CID, sample_rate=44100) as other:
        with pytest.raises(error, match=words):
            make(fx, other)
        assert fx.running
