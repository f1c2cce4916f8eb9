#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Times two whole commands in turn (A B, B A, A B, ...) and prints the median per-round ratio A/B
of wall time and of CPU time (user + system of the process and everything it waited for, from
wait4), with the spread of the ratios. Ratios taken in one run stay meaningful on a machine whose
speed drifts; single absolute times do not.

usage: interleave.py [--runs N] [--warmup N] [--pipe] [--json FILE] -a 'COMMAND A' -b 'COMMAND B'

Each command is one string split as a shell splits words and run without a shell. Standard output
goes to /dev/null, or with --pipe through a pipe that is read and thrown away."""

import argparse
import json
import os
import shlex
import statistics
import subprocess
import sys
import time


def run_once(argv, pipe):
    """Runs argv once; answers (wall seconds, cpu seconds, exit status)."""
    stdout = subprocess.PIPE if pipe else subprocess.DEVNULL
    start = time.monotonic()
    child = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=stdout)
    if pipe:
        while child.stdout.read(1 << 16):
            pass
        child.stdout.close()
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    return wall, usage.ru_utime + usage.ru_stime, child.returncode


def spread(values):
    values = sorted(values)
    return values[0], statistics.median(values), values[-1]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("-a", required=True, help="command A")
    parser.add_argument("-b", required=True, help="command B, the yardstick")
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--warmup", type=int, default=2)
    parser.add_argument("--pipe", action="store_true", help="standard output through a pipe")
    parser.add_argument("--json", help="write every run's figures to this file")
    args = parser.parse_args()
    commands = {"A": shlex.split(args.a), "B": shlex.split(args.b)}

    for _ in range(args.warmup):
        for argv in commands.values():
            run_once(argv, args.pipe)

    runs = {"A": [], "B": []}
    for round_ in range(args.runs):
        order = ("A", "B") if round_ % 2 == 0 else ("B", "A")
        for name in order:
            wall, cpu, status = run_once(commands[name], args.pipe)
            if status != 0:
                print("interleave: %s exited with %d" % (name, status), file=sys.stderr)
                return 1
            runs[name].append((wall, cpu))

    print("%-10s %-22s %-22s %s" % ("", "A min/median/max", "B min/median/max", "A/B min/median/max"))
    result = {}
    for index, metric in ((0, "wall s"), (1, "cpu s")):
        a = [r[index] for r in runs["A"]]
        b = [r[index] for r in runs["B"]]
        ratios = [x / y for x, y in zip(a, b) if y > 0]
        result[metric] = {"a": spread(a), "b": spread(b), "ratio": spread(ratios)}
        print("%-10s %-22s %-22s %s" % (
            metric,
            "%.4f %.4f %.4f" % spread(a),
            "%.4f %.4f %.4f" % spread(b),
            "%.3f %.3f %.3f" % spread(ratios)))
    if args.json:
        with open(args.json, "w") as out:
            json.dump({"a": args.a, "b": args.b, "runs": runs, "summary": result}, out, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
