#!/usr/bin/env python3
"""Times two commands alternately, so that load from other users of the machine falls on both.

usage: alternate.py RUNS WARMUP 'COMMAND A' 'COMMAND B' ['PREPARE']
Each command is split like a shell word list; '<' FILE and '>' FILE redirect its input and output
(no shell is started, so neither side pays for one); standard error is shown only when the
command fails. A command that fails stops the measurement. PREPARE, when given, runs untimed
before every run of either side.
Prints one line: median wall seconds of A and B, then median CPU seconds (user + system) of A and B.
"""
import os
import resource
import shlex
import statistics
import subprocess
import sys
import time


def parse(command):
    words, stdin, stdout = [], None, None
    tokens = iter(shlex.split(command))
    for word in tokens:
        if word == "<":
            stdin = next(tokens)
        elif word == ">":
            stdout = next(tokens)
        else:
            words.append(word)
    return words, stdin, stdout


def run(command, prepare=None):
    if prepare:
        run(prepare)
    words, stdin, stdout = parse(command)
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    with open(stdin or os.devnull, "rb") as fin, open(stdout or os.devnull, "wb") as fout:
        start = time.perf_counter()
        done = subprocess.run(words, stdin=fin, stdout=fout, stderr=subprocess.PIPE)
        wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if done.returncode != 0:
        sys.stderr.buffer.write(done.stderr)
        sys.exit(f"alternate.py: '{command}' failed with status {done.returncode}")
    return wall, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def main():
    runs, warmup, a, b = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4]
    prepare = sys.argv[5] if len(sys.argv) > 5 else None
    for _ in range(warmup):
        run(a, prepare)
        run(b, prepare)
    times = {a: [], b: []}
    for i in range(runs):
        # Swap the order every other round, so neither side always runs on the other's warm cache.
        for command in ((a, b) if i % 2 == 0 else (b, a)):
            times[command].append(run(command, prepare))
    med = lambda xs, k: statistics.median(x[k] for x in xs)
    print(f"{med(times[a], 0):.6f} {med(times[b], 0):.6f} {med(times[a], 1):.6f} {med(times[b], 1):.6f}")


if __name__ == "__main__":
    main()
