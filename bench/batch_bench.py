#!/usr/bin/env python3
"""Many arrays through one effect: one after another, a thread pool, a process pool, a Dask cluster.

--count arrays (8) of --seconds seconds each (30), stereo 48 kHz float32, go through an effect that costs
real processor time in its helper (the fixture class "Costly", or with --effect example the example
effect with its Gain automated over each array). Each way gets --workers workers (2): threads each with
an effect of their own, processes of a ProcessPoolExecutor (spawned) and the worker processes of a Dask
LocalCluster on loopback, both given the effect pickled. Prints, for each way, the time to start the
pool or cluster and the time of the whole batch after that, and the load average before and after;
checks that every way gives the same samples. Needs the helper, the fixtures and the example effect built.

    /usr/bin/python3 bench/batch_bench.py [--build build/default] [--count 8] [--seconds 30] [--workers 2]
"""

import argparse
import logging
import multiprocessing
import os
import sys
import tempfile
import threading
import time
from concurrent.futures import ProcessPoolExecutor, ThreadPoolExecutor

import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "python"))

import tidewell  # noqa: E402

STEREO_GAIN = "BE2E0A9121BD9807C3EB818A0B8E437E"
AUTOMATION = None


def render(fx, audio):
    """A worker's task: its own copy of the effect (pickled here), the array through it."""
    with fx:
        return fx.process(audio, AUTOMATION and {"Gain": [(0, 0.6), (audio.shape[1] - 1, 0.9)]})


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "default"))
    parser.add_argument("--effect", choices=("costly", "example"), default="costly")
    parser.add_argument("--count", type=int, default=8)
    parser.add_argument("--seconds", type=float, default=30.0)
    parser.add_argument("--workers", type=int, default=2)
    args = parser.parse_args()

    os.environ["TIDEWELL_HELPER"] = os.path.join(args.build, "src", "tidewell-vst")
    folder = tempfile.TemporaryDirectory()
    if args.effect == "example":
        bundle, effect = os.path.join(args.build, "examples", "TidewellGain.vst3"), STEREO_GAIN
        global AUTOMATION
        AUTOMATION = True
    else:
        bundle, effect = os.path.join(folder.name, "Fixture.vst3"), "Costly"
        library = os.path.join(args.build, "tests", "fixtures", "effect", "effect_fixture.so")
        os.makedirs(os.path.join(bundle, "Contents", "x86_64-linux"))
        os.symlink(os.path.abspath(library), os.path.join(bundle, "Contents", "x86_64-linux", "Fixture.so"))
    rng = np.random.default_rng(2)
    arrays = [rng.uniform(-0.5, 0.5, (2, int(args.seconds * 48000))).astype(np.float32) for _ in range(args.count)]
    fx = tidewell.load(bundle, effect, block_size=4096, timeouts=tidewell.Timeouts(block=30))
    print("%s effect, %d arrays of %.0f s, %d workers, %d processors; load average before: %.2f %.2f %.2f"
          % (args.effect, args.count, args.seconds, args.workers, os.cpu_count() or 0, *os.getloadavg()))

    results = {}

    started = time.perf_counter()
    results["one after another"] = [render(fx.__reduce__()[0](*fx.__reduce__()[1]), a) for a in arrays]
    print("%-18s start %6.3f s, batch %6.3f s" % ("one after another", 0.0, time.perf_counter() - started))

    local = threading.local()

    def in_thread(audio):
        if not hasattr(local, "fx"):
            local.fx = tidewell.load(bundle, effect, block_size=4096, timeouts=tidewell.Timeouts(block=30))
        return local.fx.process(audio, AUTOMATION and {"Gain": [(0, 0.6), (audio.shape[1] - 1, 0.9)]})

    started = time.perf_counter()
    with ThreadPoolExecutor(args.workers) as pool:
        ready = time.perf_counter()
        results["thread pool"] = list(pool.map(in_thread, arrays))
    print("%-18s start %6.3f s, batch %6.3f s" % ("thread pool", ready - started, time.perf_counter() - ready))

    started = time.perf_counter()
    with ProcessPoolExecutor(args.workers, mp_context=multiprocessing.get_context("spawn")) as pool:
        list(pool.map(abs, range(args.workers)))  # the workers up
        ready = time.perf_counter()
        results["process pool"] = list(pool.map(render, [fx] * len(arrays), arrays))
    print("%-18s start %6.3f s, batch %6.3f s" % ("process pool", ready - started, time.perf_counter() - ready))

    try:
        import distributed
    except ImportError:
        print("Dask (distributed) is not installed: its way is left out")
    else:
        started = time.perf_counter()
        with distributed.LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True, host="127.0.0.1",
                                      dashboard_address=None, silence_logs=logging.CRITICAL) as cluster, \
                distributed.Client(cluster) as client:
            ready = time.perf_counter()
            data = client.scatter(arrays)  # the arrays sent to the workers once, ahead of the tasks
            futures = client.map(render, [fx] * len(arrays), data, pure=False)
            results["Dask cluster"] = client.gather(futures)
        print("%-18s start %6.3f s, batch %6.3f s" % ("Dask cluster", ready - started, time.perf_counter() - ready))

    fx.close()
    print("load average after: %.2f %.2f %.2f" % os.getloadavg())
    reference = results["one after another"]
    same = all(all(np.array_equal(a, b) for a, b in zip(reference, outputs)) for outputs in results.values())
    print("the same samples every way: %s" % ("yes" if same else "NO"))
    folder.cleanup()
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
