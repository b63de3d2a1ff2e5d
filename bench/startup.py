#!/usr/bin/env python3
"""Whole-run times of short programs, compared fairly on a shared machine: the programs take
turns in rounds (so a load that comes and goes touches them alike), each round runs each one
RUNS times, and a program's figure is the median over the rounds of its per-round medians.

Usage: startup.py [--rounds N] [--runs N] COMMAND...   (each COMMAND one shell-free string)
Prints one line per command: milliseconds and the ratio to the first command."""

import argparse
import os
import shlex
import statistics
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--runs", type=int, default=40)
    parser.add_argument("commands", nargs="+")
    args = parser.parse_args()
    devnull = os.open(os.devnull, os.O_RDWR)
    quiet = [(os.POSIX_SPAWN_DUP2, devnull, 1), (os.POSIX_SPAWN_DUP2, devnull, 2)]
    argvs = [shlex.split(c) for c in args.commands]
    rounds = {c: [] for c in args.commands}
    for _ in range(args.rounds):
        for command, argv in zip(args.commands, argvs):
            samples = []
            for _ in range(args.runs):
                start = time.perf_counter_ns()
                pid = os.posix_spawnp(argv[0], argv, os.environ, file_actions=quiet)
                os.waitpid(pid, 0)
                samples.append((time.perf_counter_ns() - start) / 1e6)
            rounds[command].append(statistics.median(samples))
    first = statistics.median(rounds[args.commands[0]])
    for command in args.commands:
        ms = statistics.median(rounds[command])
        print(f"{ms:.3f} {ms / first:.2f} {command}")


if __name__ == "__main__":
    main()
