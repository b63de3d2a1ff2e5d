#!/usr/bin/env python3
"""Whole-run times of short programs, compared fairly on a shared machine: the programs take
turns in rounds (so a load that comes and goes touches them alike), each round runs each one
RUNS times, and a program's figure is the median over the rounds of its per-round medians.

Usage: startup.py [--rounds N] [--runs N] [--prepare SHELL ...] COMMAND...
Each COMMAND is one string run without a shell. With --prepare, given once per COMMAND, that shell
command runs before each of the COMMAND's batches (to bind another fixture bus in place, say).
Prints one line per command: milliseconds and the ratio to the first command. With --per-round,
then one line per round: that round's median milliseconds of each command, in order, for ratios
taken within a round (where a load that comes and goes touches all the commands alike)."""

import argparse
import os
import shlex
import statistics
import subprocess
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--runs", type=int, default=40)
    parser.add_argument("--prepare", action="append", default=[])
    parser.add_argument("--per-round", action="store_true")
    parser.add_argument("commands", nargs="+")
    args = parser.parse_args()
    if args.prepare and len(args.prepare) != len(args.commands):
        parser.error("--prepare once per command, or not at all")
    devnull = os.open(os.devnull, os.O_RDWR)
    quiet = [(os.POSIX_SPAWN_DUP2, devnull, 1), (os.POSIX_SPAWN_DUP2, devnull, 2)]
    argvs = [shlex.split(c) for c in args.commands]
    rounds = [[] for _ in args.commands]  # by position: the same command may come twice
    for _ in range(args.rounds):
        for i, argv in enumerate(argvs):
            if args.prepare:
                subprocess.run(args.prepare[i], shell=True, check=True)
            samples = []
            for _ in range(args.runs):
                start = time.perf_counter_ns()
                pid = os.posix_spawnp(argv[0], argv, os.environ, file_actions=quiet)
                os.waitpid(pid, 0)
                samples.append((time.perf_counter_ns() - start) / 1e6)
            rounds[i].append(statistics.median(samples))
    first = statistics.median(rounds[0])
    for command, figures in zip(args.commands, rounds):
        ms = statistics.median(figures)
        print(f"{ms:.3f} {ms / first:.2f} {command}")
    if args.per_round:
        for r in range(args.rounds):
            print("round " + " ".join(f"{figures[r]:.4f}" for figures in rounds))


if __name__ == "__main__":
    main()
