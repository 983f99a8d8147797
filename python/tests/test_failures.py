"""Effects that crash, hang or refuse, and helpers that cannot be found or started."""

import os
import struct
import subprocess
import sys
import time

import numpy as np
import pytest

import tidewell

CRASH_ONCE = "TIDEWELL_FIXTURE_CRASH_ONCE"  # the fixture dies on its 3rd block only while this file is not there
FAIL = 1007.0  # a block whose first right sample is this makes the fixture's process answer kResultFalse
EDIT = 1001.0  # ... makes the fixture report an edit, which the helper follows with a change notice


def fixture_output(audio):
    """What the fixture's plain classes make of a block: left doubled, right minus one."""
    return np.stack([audio[0] * 2, audio[1] - 1]).astype(np.float32)


def gone(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return True
    return False


@pytest.mark.parametrize(
    "name, failure, reason",
    [
        ("Crashes", tidewell.EffectCrashed, "it crashed (segmentation fault)"),
        ("Hangs", tidewell.EffectTimeout, "it stopped answering"),
    ],
)
def test_crash_or_hang_ends_the_helper_and_restart_brings_back_the_state(
        fixture_bundle, tmp_path, monkeypatch, name, failure, reason):
    monkeypatch.setenv(CRASH_ONCE, str(tmp_path / "crashed-once"))
    saved = struct.pack("<I", 8) + b"my-state"  # the fixture gives back the component state it was given
    audio = np.zeros((2, 256 * 6), np.float32)
    with tidewell.load(fixture_bundle(), name, block_size=256, timeouts=tidewell.Timeouts(block=0.5)) as fx:
        fx.state = saved
        pid = fx.pid
        started = time.monotonic()
        with pytest.raises(failure) as raised:
            fx.process(audio)
        assert time.monotonic() - started < 10  # the deadline, not the fixture's two-minute sleep
        assert raised.value.reason == reason and raised.value.helper_ended
        assert not fx.running and fx.pid is None and gone(pid)
        with pytest.raises(failure, match=reason.replace("(", r"\(").replace(")", r"\)")):
            fx.process(audio)  # every later request, until restart

        fx.restart()
        assert fx.running and fx.pid != pid
        assert fx.state == saved
        if name == "Crashes":  # it crashes once only: now it runs, a delay of its latency
            out = fx.process(np.ones((2, 2000), np.float32))
            np.testing.assert_array_equal(out[:, fx.latency:], 1)


def test_a_refused_block_fails_the_call_and_the_next_one_works(fixture_bundle):
    audio = np.random.default_rng(2).uniform(-1, 1, (2, 256 * 8)).astype(np.float32)
    refused = audio.copy()
    refused[1, 256 * 2] = FAIL  # the third block: blocks after it are already in flight
    with tidewell.load(fixture_bundle(), "Gain", block_size=256) as fx:
        with pytest.raises(tidewell.EffectError, match=r"it said \d+ to a block") as raised:
            fx.process(refused)
        assert not raised.value.helper_ended and fx.running
        # The replies to the blocks in flight were read: the next call gets its own.
        np.testing.assert_array_equal(fx.process(audio), fixture_output(audio))


def test_change_notices_between_block_replies_are_remembered(fixture_bundle):
    audio = np.zeros((2, 256 * 6), np.float32)
    audio[1, 0] = EDIT  # an edit in the first block: its notice comes among the later blocks' replies
    with tidewell.load(fixture_bundle(), "Single", block_size=256) as fx:
        out = fx.process(audio)
        np.testing.assert_array_equal(out, fixture_output(audio))
        assert fx.take_change_notice()
        assert not fx.take_change_notice()


@pytest.mark.parametrize(
    "bundle, effect, error, words, status",
    [
        ("fixture", "Won't Start", tidewell.EffectError, "it wouldn't start", 1),
        ("fixture", None, ValueError, "choose one with effect=: 'Gain'", None),
        ("fixture", "No Such Effect", ValueError, "offers no effect named 'No Such Effect'", None),
        ("empty", None, tidewell.EffectError, "has no library for this computer", 1),
    ],
)
def test_load_failures_name_their_reason(fixture_bundle, tmp_path, bundle, effect, error, words, status):
    if bundle == "fixture":
        path = fixture_bundle()
    else:
        path = str(tmp_path / "Empty.vst3")
        os.makedirs(path)
    with pytest.raises(error, match=words) as raised:
        tidewell.load(path, effect)
    if status is not None:
        assert raised.value.exit_status == status


@pytest.mark.parametrize("where", ["argument", "environment", "search"])
def test_helper_not_found_says_where_it_looked(gain_bundle, tmp_path, monkeypatch, where):
    missing = str(tmp_path / "no-helper-here")
    helper = None
    monkeypatch.setenv("PATH", str(tmp_path))
    if where == "argument":
        helper, words = missing, missing + " isn't a program that can be run"
    elif where == "environment":
        monkeypatch.setenv("TIDEWELL_HELPER", missing)
        words = "named by TIDEWELL_HELPER"
    else:
        monkeypatch.delenv("TIDEWELL_HELPER")
        installed = [p for p in tidewell._locate._installed_candidates() if os.path.exists(p)]
        if installed:
            pytest.skip("a helper is installed on this machine: %s" % installed)
        words = "can't find tidewell-vst .*/usr/local/libexec/tidewell/tidewell-vst.*cmake --install"
    with pytest.raises(tidewell.HelperNotFound, match=words):
        tidewell.load(gain_bundle, helper=helper)


def test_a_helper_gone_while_written_to_is_a_failure_even_with_sigpipe_on(tmp_path):
    # A stand-in helper that stops reading before it says ready, then exits: the first block's write
    # meets a pipe nobody reads. A program that turned SIGPIPE back on must get the failure, not die of it.
    stand_in = tmp_path / "stand-in"
    ready = "\\006\\014\\000\\000\\000\\000\\000\\000\\000Stand-in"  # tag 6, 12 bytes: latency 0, the name
    stand_in.write_text("#!/bin/sh\nexec 0<&-\nprintf '%s'\nexit 3\n" % ready)
    stand_in.chmod(0o755)
    script = (
        "import signal, sys, numpy as np, tidewell\n"
        "signal.signal(signal.SIGPIPE, signal.SIG_DFL)\n"
        "fx = tidewell.load('unused.vst3', '0' * 32, helper=sys.argv[1])\n"
        "try:\n"
        "    fx.process(np.zeros((2, 100000)))\n"
        "except tidewell.EffectCrashed as failure:\n"
        "    print(fx.name, '|', failure.reason, '|', failure.exit_status)\n"
    )
    done = subprocess.run([sys.executable, "-c", script, str(stand_in)], capture_output=True, text=True, timeout=60,
                          env=dict(os.environ, PYTHONPATH=os.path.dirname(os.path.dirname(tidewell.__file__))))
    assert (done.returncode, done.stdout.strip()) == (0, "Stand-in | it exited with status 3 | 3"), done.stderr


@pytest.mark.parametrize("expected", ["environment", "package", "path", "prefix"])
def test_helper_search_order(tmp_path, monkeypatch, expected):
    # A stand-in helper in each place, those before the expected one taken away.
    order = ["environment", "package", "path", "prefix"]
    places = {
        "environment": tmp_path / "env" / "tidewell-vst",
        "package": tmp_path / "site" / "tidewell" / "bin" / "tidewell-vst",
        "path": tmp_path / "bin" / "tidewell-vst",
        "prefix": tmp_path / "prefix" / "libexec" / "tidewell" / "tidewell-vst",
    }
    for place, path in places.items():
        if order.index(place) < order.index(expected) and place != "environment":
            continue  # the environment is taken away below, by leaving the variable unset
        path.parent.mkdir(parents=True)
        path.write_text("#!/bin/sh\n")
        path.chmod(0o755)
    monkeypatch.setattr(sys, "prefix", str(tmp_path / "prefix"))
    monkeypatch.setattr(tidewell._locate, "packaged_helper", lambda: str(places["package"]))
    monkeypatch.setenv("PATH", str(places["path"].parent))
    if expected == "environment":
        monkeypatch.setenv("TIDEWELL_HELPER", str(places["environment"]))
    else:
        monkeypatch.delenv("TIDEWELL_HELPER")
    assert tidewell.find_helper() == str(places[expected])
    # An explicit helper= wins over every place.
    assert tidewell.find_helper(str(places["environment"])) == str(places["environment"])
