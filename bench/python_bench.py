#!/usr/bin/env python3
"""The Python package's Effect.process against the C++ client library doing the same work.

A long stereo 48 kHz array (10 minutes unless --minutes says otherwise) goes through the example effect
in blocks of 4096 samples, three in flight, each reply copied into an output array: once through the
Python package, once through bench/client's tidewell_client_bench (built with
`cmake --build --preset default --target tidewell_client_bench tidewell-vst tidewell_examples`). Python
runs twice: making a new output array each time (what `process(x)` does), and into one array made
before the runs (`process(x, out=y)`, what the C++ program does). They take turns (the C++ program
stays up between its runs, holding its memory, and runs on cue), so that a change in the machine's load
falls on all; the helpers' start is not timed.
Prints every run's seconds and the processor seconds the parent side spent (the helper's not counted),
the medians and their ratio (Python / C++). Reports; asserts nothing.

    /usr/bin/python3 bench/python_bench.py [--build build/default] [--minutes 10] [--runs 5] [--block 4096]
"""

import argparse
import os
import resource
import statistics
import subprocess
import sys
import time

import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "python"))

import tidewell  # noqa: E402

STEREO_GAIN = "BE2E0A9121BD9807C3EB818A0B8E437E"


def cpu_seconds() -> float:
    usage = resource.getrusage(resource.RUSAGE_SELF)
    return usage.ru_utime + usage.ru_stime


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "default"))
    parser.add_argument("--minutes", type=float, default=10.0)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--block", type=int, default=4096)
    args = parser.parse_args()

    helper = os.path.join(args.build, "src", "tidewell-vst")
    bundle = os.path.join(args.build, "examples", "TidewellGain.vst3")
    bench = os.path.join(args.build, "bench", "client", "tidewell_client_bench")
    for path in (helper, bundle, bench):
        if not os.path.exists(path):
            print("%s is not built (cmake --build --preset default --target tidewell_client_bench "
                  "tidewell-vst tidewell_examples)" % path, file=sys.stderr)
            return 1

    frames = int(args.minutes * 60 * 48000)
    rng = np.random.default_rng(1)
    audio = rng.uniform(-0.5, 0.5, (2, frames)).astype(np.float32)
    print("%.1f minutes of stereo at 48 kHz (%d frames) in blocks of %d, %d in flight; %d runs each"
          % (args.minutes, frames, args.block, tidewell._pipeline.IN_FLIGHT, args.runs))

    cpp, cpp_cpu = [], []
    python = {"new array": [], "out=": []}
    python_cpu = {"new array": [], "out=": []}
    into = np.ones_like(audio)

    cpp_bench = subprocess.Popen(
        [bench, helper, bundle, STEREO_GAIN, "--minutes", str(args.minutes), "--block", str(args.block),
         "--runs", str(args.runs + 1), "--on-cue"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    assert cpp_bench.stdin is not None and cpp_bench.stdout is not None

    def cpp_run():
        cpp_bench.stdin.write("go\n")
        cpp_bench.stdin.flush()
        line = cpp_bench.stdout.readline()
        if not line:
            raise SystemExit("tidewell_client_bench ended early (status %s)" % cpp_bench.wait())
        return line.split()

    with tidewell.load(bundle, STEREO_GAIN, block_size=args.block, helper=helper) as fx:
        # A first run each, not counted: buffers and pages fault in.
        cpp_run()
        fx.process(audio, out=into)
        for run in range(args.runs):
            wall, cpu = cpp_run()
            cpp.append(float(wall))
            cpp_cpu.append(float(cpu))
            line = "run %d: C++ %.3f s (processor %.3f s)" % (run + 1, cpp[-1], cpp_cpu[-1])
            for kind in python:
                cpu_started = cpu_seconds()
                started = time.perf_counter()
                processed = fx.process(audio) if kind == "new array" else fx.process(audio, out=into)
                python[kind].append(time.perf_counter() - started)
                python_cpu[kind].append(cpu_seconds() - cpu_started)
                line += ", Python %s %.3f s (processor %.3f s)" % (kind, python[kind][-1], python_cpu[kind][-1])
                if not np.array_equal(processed, audio):
                    print("the output differs from the input at 0 dB", file=sys.stderr)
                    return 1
                del processed
            print(line)
    cpp_bench.stdin.close()
    cpp_bench.wait()
    c = statistics.median(cpp)
    print("median C++: %.3f s (processor %.3f s)" % (c, statistics.median(cpp_cpu)))
    for kind, times in python.items():
        p = statistics.median(times)
        print("median Python, %s: %.3f s (processor %.3f s); Python / C++ = %.2f (best runs: %.2f)"
              % (kind, p, statistics.median(python_cpu[kind]), p / c, min(times) / min(cpp)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
