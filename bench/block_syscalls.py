#!/usr/bin/python3
"""System calls per block request of a `run` helper, all its threads together, counted by strace.

    bench/block_syscalls.py HELPER BUNDLE [--blocks N] [--samples S]

Runs the helper under `strace -f -c` twice, once serving no block and once serving N blocks of S
samples, and prints the difference per block for each system call: what the block path itself costs,
without start-up and teardown. Needs strace; prints, asserts nothing.
"""

import argparse
import json
import os
import struct
import subprocess
import sys
import tempfile

BLOCK = 1
READY = 6


def first_cid(helper: str, bundle: str) -> str:
    scan = subprocess.run([helper, "scan", bundle], capture_output=True, text=True, timeout=30, check=True)
    return json.loads(scan.stdout.splitlines()[0])["cid"]


def read_frame(pipe) -> tuple:
    header = pipe.read(5)
    if len(header) < 5:
        raise RuntimeError("the helper stopped answering")
    tag, length = struct.unpack("<BI", header)
    return tag, pipe.read(length)


def counts(helper: str, bundle: str, cid: str, blocks: int, samples: int) -> dict:
    """Calls per system call name over one whole run of the helper serving `blocks` blocks."""
    with tempfile.NamedTemporaryFile("r", suffix=".strace") as out:
        child = subprocess.Popen(
            ["strace", "-f", "-qq", "-c", "-o", out.name, helper, "run", bundle, cid, "48000", "512"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        tag, _ = read_frame(child.stdout)
        if tag != READY:
            raise RuntimeError(f"no ready frame (tag {tag})")
        payload = struct.pack("<I", 1) + struct.pack(f"<{2 * samples}f", *([0.25] * samples + [-0.25] * samples))
        request = struct.pack("<BI", BLOCK, len(payload)) + payload
        for _ in range(blocks):
            child.stdin.write(request)
            child.stdin.flush()
            tag, _ = read_frame(child.stdout)
            if tag != BLOCK:
                raise RuntimeError(f"a block was answered with tag {tag}")
        child.stdin.close()
        child.stdout.read()
        child.wait(timeout=30)
        result = {}
        for line in out.read().splitlines():
            fields = line.split()
            # "% time  seconds  usecs/call  calls  [errors]  syscall"; skip the heading, rules and total.
            if len(fields) < 5 or not fields[3].isdigit() or fields[-1] == "total":
                continue
            result[fields[-1]] = int(fields[3])
        return result


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("helper")
    parser.add_argument("bundle")
    parser.add_argument("--blocks", type=int, default=2000)
    parser.add_argument("--samples", type=int, default=512)
    args = parser.parse_args()
    cid = first_cid(args.helper, args.bundle)
    idle = counts(args.helper, args.bundle, cid, 0, args.samples)
    busy = counts(args.helper, args.bundle, cid, args.blocks, args.samples)
    print(f"{os.path.basename(args.bundle)}: system calls per block ({args.blocks} blocks of {args.samples} samples)")
    total = 0.0
    for name in sorted(set(idle) | set(busy)):
        per_block = (busy.get(name, 0) - idle.get(name, 0)) / args.blocks
        if abs(per_block) >= 0.005:
            print(f"  {name:<16} {per_block:8.2f}")
            total += per_block
    print(f"  {'total':<16} {total:8.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
