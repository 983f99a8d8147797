#!/usr/bin/env python3
"""A chain of two effects, pipelined across their helpers, against the same two effects one after the other.

A long stereo 48 kHz array (2 minutes unless --minutes says otherwise) goes through two effects that each
cost real processor time in their helper: by default two instances of the fixture class "Costly" (a known
amount of work per sample, then left doubled and right minus one); with --effect example two instances of
the example effect, each with its Gain and Pan automated over the whole array (so it computes its gain per
sample). Once as ``tidewell.Chain([fx1, fx2]).process(x)``, once as ``fx2.process(fx1.process(x))`` on
whole arrays. Both write into arrays made before the runs, and they take turns so that a change in the
machine's load falls on both. The helpers are the same ones both ways; their start is not timed. Needs the
helper, the fixtures and the example effect built (`cmake --build --preset default --target tidewell-vst
tidewell_fixtures tidewell_examples`).

Prints every run's seconds, the medians and their ratio (one after the other / chain: how many times
faster the chain is), the processor time of this side and of each helper (per run), and the load average before and after. Checks that
both ways give the same samples; asserts nothing about speed.

    /usr/bin/python3 bench/chain_bench.py [--build build/default] [--effect costly|example] [--minutes 2] [--runs 5]
                                          [--block 4096]
"""

import argparse
import os
import resource
import statistics
import sys
import tempfile
import time

import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "python"))

import tidewell  # noqa: E402

STEREO_GAIN = "BE2E0A9121BD9807C3EB818A0B8E437E"


def cpu_seconds() -> float:
    usage = resource.getrusage(resource.RUSAGE_SELF)
    return usage.ru_utime + usage.ru_stime


def helper_seconds(pid: int) -> float:
    """Processor time a helper has used so far (Linux: /proc/<pid>/stat); NaN where that is not there."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
    except OSError:
        return float("nan")
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "default"))
    parser.add_argument("--effect", choices=("costly", "example"), default="costly")
    parser.add_argument("--minutes", type=float, default=2.0)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--block", type=int, default=4096)
    args = parser.parse_args()

    helper = os.path.join(args.build, "src", "tidewell-vst")
    frames = int(args.minutes * 60 * 48000)
    audio = np.random.default_rng(1).uniform(-0.5, 0.5, (2, frames)).astype(np.float32)
    folder = tempfile.TemporaryDirectory()
    if args.effect == "example":
        bundle, effect = os.path.join(args.build, "examples", "TidewellGain.vst3"), STEREO_GAIN
        automation = {"Gain": [(0, 0.6), (frames - 1, 0.9)], "Pan": [(0, 0.2), (frames - 1, 0.8)]}
    else:
        # A bundle around the fixture library, as the tests make one.
        bundle, effect = os.path.join(folder.name, "Fixture.vst3"), "Costly"
        library = os.path.join(args.build, "tests", "fixtures", "effect", "effect_fixture.so")
        os.makedirs(os.path.join(bundle, "Contents", "x86_64-linux"))
        os.symlink(os.path.abspath(library), os.path.join(bundle, "Contents", "x86_64-linux", "Fixture.so"))
        automation = {}
    middle = np.empty_like(audio)
    serial_out = np.empty_like(audio)
    chain_out = np.empty_like(audio)
    for array in (middle, serial_out, chain_out):
        array.fill(0)  # the pages are there before the runs

    print("%s effect, %.1f minutes (%d frames) in blocks of %d, %d in flight per helper, %d runs each, %d processors"
          % (args.effect, args.minutes, frames, args.block, tidewell._pipeline.IN_FLIGHT, args.runs, os.cpu_count() or 0))
    print("load average before: %.2f %.2f %.2f" % os.getloadavg())
    timeouts = tidewell.Timeouts(block=30)
    effects = [tidewell.load(bundle, effect, block_size=args.block, helper=helper, timeouts=timeouts)
               for _ in range(2)]
    chain = tidewell.Chain(effects)
    times = {"serial": [], "chain": []}
    cpu = {"serial": [], "chain": []}
    helpers_cpu = {"serial": [], "chain": []}
    with chain:
        for run in range(args.runs):
            for way in ("serial", "chain"):
                helpers_started = [helper_seconds(fx.pid) for fx in effects]
                started, cpu_started = time.perf_counter(), cpu_seconds()
                if way == "serial":
                    effects[0].process(audio, automation, out=middle)
                    effects[1].process(middle, automation, out=serial_out)
                else:
                    chain.process(audio, [automation, automation], out=chain_out)
                times[way].append(time.perf_counter() - started)
                cpu[way].append(cpu_seconds() - cpu_started)
                helpers_cpu[way].append([helper_seconds(fx.pid) - before for fx, before in zip(effects, helpers_started)])
            print("run %d: one after the other %.3f s, chain %.3f s" % (run + 1, times["serial"][-1], times["chain"][-1]))
        same = np.array_equal(serial_out, chain_out)
    serial, chained = statistics.median(times["serial"]), statistics.median(times["chain"])
    print("median: one after the other %.3f s, chain %.3f s, ratio %.2f (processor time here: %.3f s and %.3f s)"
          % (serial, chained, serial / chained, statistics.median(cpu["serial"]), statistics.median(cpu["chain"])))
    for way in ("serial", "chain"):
        print("processor time of each helper, %s: %s" % (way, ", ".join(
            "%.2f+%.2f s" % tuple(used) for used in helpers_cpu[way])))
    print("load average after: %.2f %.2f %.2f" % os.getloadavg())
    print("the same samples both ways: %s" % ("yes" if same else "NO"))
    folder.cleanup()
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
