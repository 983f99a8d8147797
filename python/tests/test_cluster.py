"""Effects on a distributed engine: a Dask LocalCluster of worker processes, on loopback only, renders audio
files through a pickled chain; the files equal a serial run sample for sample, and a worker killed by its
process id in the middle of a task is replaced, its task retried, and the run completes."""

import logging
import os
import signal
import time

import numpy as np
import pytest

import tidewell
from conftest import STEREO_GAIN_CID

pytestmark = pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")  # tornado's, in Dask

distributed = pytest.importorskip("distributed")
soundfile = pytest.importorskip("soundfile")

RATE = 48000
WAIT = 60.0  # how long a first try waits to be killed, and the test for it to get there


def render_file(chain, source, target, note):
    """A worker's task: the file through the chain, in two halves. On the first try of the task that has a
    note, the worker writes its process id and its helpers' into the note between the halves and waits
    to be killed (no longer than WAIT: a test that never kills it fails on the output)."""
    audio, rate = soundfile.read(source, dtype="float32", always_2d=True)
    frames = audio.shape[0]
    out = np.empty((2, frames), np.float32)
    half = frames // 2
    with chain:
        chain.process(audio[:half].T, out=out[:, :half])
        if note and not os.path.exists(note):
            with open(note + ".part", "w") as file:
                file.write(" ".join(str(pid) for pid in [os.getpid()] + [fx.pid for fx in chain]))
            os.rename(note + ".part", note)
            time.sleep(WAIT)
        chain.process(audio[half:].T, out=out[:, half:])
    soundfile.write(target, out.T, rate, subtype="FLOAT")
    return target, os.getpid()


def ended(pid):
    """Gone, or a zombie nobody has reaped yet (its parent was the killed worker)."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True


def until(condition, seconds):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.05)
    return True


def test_a_cluster_renders_files_through_a_pickled_chain_and_survives_a_killed_worker(gain_bundle, tmp_path):
    rng = np.random.default_rng(11)
    sources, targets = [], []
    for i in range(4):
        source = tmp_path / ("in%d.wav" % i)
        soundfile.write(source, rng.uniform(-0.5, 0.5, (RATE // 2 + 1000 * i, 2)).astype(np.float32), RATE,
                        subtype="FLOAT")
        sources.append(str(source))
        targets.append(str(tmp_path / ("out%d.wav" % i)))
    note = str(tmp_path / "killed-here")

    chain = tidewell.Chain([tidewell.load(gain_bundle, STEREO_GAIN_CID, block_size=1024) for _ in range(2)])
    with chain:
        chain[0].parameters["Gain"].text = "-6 dB"  # not yet sent: travels with the pickle
        chain[1].parameters["Pan"].value = 0.25
        with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                                      dashboard_address=None, silence_logs=logging.CRITICAL) as cluster, \
                distributed.Client(cluster, timeout=WAIT) as client:
            workers = client.run(os.getpid)
            assert all(address.startswith("tcp://127.0.0.1:") for address in workers)
            assert client.scheduler_info()["address"].startswith("tcp://127.0.0.1:")
            futures = [client.submit(render_file, chain, source, target, note if i == 1 else None, pure=False)
                       for i, (source, target) in enumerate(zip(sources, targets))]

            assert until(lambda: os.path.exists(note), WAIT), "no task got to the middle of its file"
            worker, *helpers = (int(word) for word in open(note).read().split())
            assert worker in workers.values()  # a process the cluster started, ended by its own id
            os.kill(worker, signal.SIGKILL)

            done, not_done = distributed.wait(futures, timeout=3 * WAIT)
            assert not not_done
            results = client.gather(futures)
            assert [target for target, _ in results] == targets
            assert results[1][1] != worker  # the killed worker's task was done again, by another
            # The killed worker's helpers saw their input end and exited; the nanny started a new worker.
            assert until(lambda: all(ended(pid) for pid in helpers), 10), helpers
            assert worker not in client.run(os.getpid).values()

        # Serially, here: the same samples.
        for source, target in zip(sources, targets):
            audio, _ = soundfile.read(source, dtype="float32", always_2d=True)
            rendered, rate = soundfile.read(target, dtype="float32", always_2d=True)
            assert rate == RATE
            np.testing.assert_array_equal(rendered.T, chain.process(audio.T))
