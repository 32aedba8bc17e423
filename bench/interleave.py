#!/usr/bin/env python3
"""Interleaved whole-process timing: every command runs once per round, in an
order shuffled anew each round (fixed seed), so that a slow spell of the
machine hits all of them alike. Reports each command's median and minimum
wall time and median CPU time (user + system, from wait4), and for each
requested pair the median of the per-round ratios of either (with their
spread). Wall time is the figure; CPU time is less disturbed when other
work shares the machine.

  bench/interleave.py [--rounds N] [--warmup N] [--ratio A/B ...]
                      [--clear NAME=DIR ...]
                      NAME='ARGV...' [NAME='ARGV... <STDIN_FILE'] ...

ARGV is split as a shell would split words (no shell runs); a last word
'<FILE' feeds FILE to standard input (otherwise /dev/null). Standard output
goes to /dev/null. Wall time is taken around posix_spawn and wait4. (Peak
RSS is not taken here: a child spawned from Python starts with Python's
high-water mark; bench/interleaved.sh takes it with /usr/bin/time.)
--clear NAME=DIR removes DIR, outside the timing, before each run of NAME
(an output folder made afresh each time). Needs only Python 3.
"""
import argparse
import json
import os
import random
import shlex
import shutil
import statistics
import sys
import time


def parse_command(arg):
    name, _, text = arg.partition("=")
    if not name or not text:
        sys.exit(f"interleave.py: not NAME='ARGV': {arg!r}")
    words = shlex.split(text)
    stdin = os.devnull
    if words and words[-1].startswith("<"):
        stdin = words.pop()[1:]
    return name, words, stdin


def run_once(argv, stdin):
    """Wall and CPU (user + system) seconds of one run; exits on failure."""
    fin = os.open(stdin, os.O_RDONLY)
    fout = os.open(os.devnull, os.O_WRONLY)
    actions = [(os.POSIX_SPAWN_DUP2, fin, 0), (os.POSIX_SPAWN_DUP2, fout, 1)]
    t0 = time.perf_counter()
    pid = os.posix_spawnp(argv[0], argv, os.environ, file_actions=actions)
    _, status, usage = os.wait4(pid, 0)
    t1 = time.perf_counter()
    os.close(fin)
    os.close(fout)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"interleave.py: {shlex.join(argv)} failed ({status})")
    return t1 - t0, usage.ru_utime + usage.ru_stime


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--rounds", type=int, default=20)
    ap.add_argument("--warmup", type=int, default=2)
    ap.add_argument("--ratio", action="append", default=[], help="A/B: time of A over time of B")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--json", help="also write the medians and ratios to this file")
    ap.add_argument("--clear", action="append", default=[], help="NAME=DIR: removed before each run of NAME")
    ap.add_argument("commands", nargs="+")
    args = ap.parse_intermixed_args()
    clear = dict(c.partition("=")[::2] for c in args.clear)

    cmds = [parse_command(c) for c in args.commands]
    names = [c[0] for c in cmds]
    for r in args.ratio:
        a, _, b = r.partition("/")
        if a not in names or b not in names:
            sys.exit(f"interleave.py: --ratio {r}: unknown name")
    for n in clear:
        if n not in names:
            sys.exit(f"interleave.py: --clear {n}: unknown name")
    rng = random.Random(args.seed)
    times = {n: [] for n in names}
    cpu = {n: [] for n in names}
    load_before = open("/proc/loadavg").read().split()[:3]
    for rnd in range(args.warmup + args.rounds):
        order = list(cmds)
        rng.shuffle(order)
        for name, argv, stdin in order:
            if name in clear:
                shutil.rmtree(clear[name], ignore_errors=True)
            t, c = run_once(argv, stdin)
            if rnd >= args.warmup:
                times[name].append(t)
                cpu[name].append(c)
    load_after = open("/proc/loadavg").read().split()[:3]

    print(f"{args.rounds} rounds (+{args.warmup} warm-up), shuffled order; "
          f"load before {' '.join(load_before)}, after {' '.join(load_after)}; "
          f"{os.cpu_count()} CPUs")
    print(f"{'command':<22} {'median ms':>10} {'min ms':>9} {'max ms':>9} {'CPU ms':>8}")
    for n in names:
        ts = times[n]
        print(f"{n:<22} {statistics.median(ts) * 1e3:10.1f} {min(ts) * 1e3:9.1f} "
              f"{max(ts) * 1e3:9.1f} {statistics.median(cpu[n]) * 1e3:8.1f}")
    summary = {"load_before": load_before, "load_after": load_after, "rounds": args.rounds,
               "median_ms": {n: statistics.median(times[n]) * 1e3 for n in names},
               "median_cpu_ms": {n: statistics.median(cpu[n]) * 1e3 for n in names},
               "ratios": {}}
    for r in args.ratio:
        a, _, b = r.partition("/")
        for what, series in (("wall", times), ("CPU", cpu)):
            per_round = sorted(x / y for x, y in zip(series[a], series[b]) if y > 0)
            if not per_round:
                continue
            summary["ratios"][f"{r} {what}"] = statistics.median(per_round)
            q = len(per_round) // 4
            print(f"ratio {a} / {b} ({what}): median {statistics.median(per_round):.3f} "
                  f"(quartiles {per_round[q]:.3f} to {per_round[-1 - q]:.3f}, "
                  f"min {per_round[0]:.3f}, max {per_round[-1]:.3f})")
    if args.json:
        with open(args.json, "w") as f:
            json.dump(summary, f)


if __name__ == "__main__":
    main()
