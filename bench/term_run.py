#!/usr/bin/env python3
"""What the terminal picture adds to a run: plotview on a pseudo-terminal
whose other side plays a terminal (it answers the query at once, as a local
terminal does, with a sixel or kitty answer, or not at all for symbols, and
types "e" at the end prompt), against the same run with PLOTVIEW_TERM=off.
Interleaved rounds in an order shuffled anew each round (fixed seed); for
each mode the median wall time and the median of the per-round differences
to "off", with the bytes written to the terminal.

  bench/term_run.py [--rounds N] [--cells COLSxROWS] PLOTVIEW FILE

The pty's cells are 10 x 20 pixels, 100 x 30 of them by default (room for
the screen at 1x with three rows of text; 140 x 45 gives 2x). Needs only
Python 3.
"""
import argparse
import fcntl
import os
import pty
import random
import select
import statistics
import struct
import termios
import time

QUERY_END = b"\x1b[c"
END_PROMPT = b"<c> for hard-copy "
ANSWERS = {
    "off": None,
    "symbols": None,
    "sixel": b"\x1b[6;20;10t\x1b[?63;1;2;4;6;9;15;22c",
    "kitty": b"\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[?62;22c",
}


def run(plotview, plot, mode, cols, rows):
    pid, fd = pty.fork()
    if pid == 0:
        env = {"PATH": "/usr/bin:/bin", "TERM": "xterm-256color",
               "PLOTVIEW_TERM": "off" if mode == "off" else
               "symbols" if mode == "symbols" else "auto"}
        os.execve(plotview, [plotview, plot], env)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, cols * 10, rows * 20))
    start = time.perf_counter()
    seen = b""
    answered = ANSWERS[mode] is None
    typed = False
    total = 0
    while True:
        r, _, _ = select.select([fd], [], [], 30)
        if not r:
            raise SystemExit(f"{mode}: no output for 30 s")
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break
        if not chunk:
            break
        total += len(chunk)
        seen = (seen + chunk)[-4096:]
        if not answered and QUERY_END in seen:
            os.write(fd, ANSWERS[mode])
            answered = True
            seen = b""
        if not typed and END_PROMPT in seen:
            os.write(fd, b"e")
            typed = True
    _, status = os.waitpid(pid, 0)
    took = time.perf_counter() - start
    os.close(fd)
    if status != 0:
        raise SystemExit(f"{mode}: status {status}")
    return took, total


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rounds", type=int, default=20)
    ap.add_argument("--cells", default="100x30")
    ap.add_argument("plotview")
    ap.add_argument("plot")
    a = ap.parse_args()
    cols, rows = (int(v) for v in a.cells.split("x"))
    modes = list(ANSWERS)
    rng = random.Random(1)
    times = {m: [] for m in modes}
    sizes = {}
    for m in modes:  # warm-up
        run(a.plotview, a.plot, m, cols, rows)
    for _ in range(a.rounds):
        order = modes[:]
        rng.shuffle(order)
        for m in order:
            t, n = run(a.plotview, a.plot, m, cols, rows)
            times[m].append(t)
            sizes[m] = n
    base = times["off"]
    print(f"{'mode':8} {'median ms':>10} {'added ms (median of rounds)':>28} {'bytes':>10}")
    for m in modes:
        added = statistics.median(t - b for t, b in zip(times[m], base))
        print(f"{m:8} {statistics.median(times[m]) * 1000:10.1f} {added * 1000:28.1f} {sizes[m]:10}")


if __name__ == "__main__":
    main()
