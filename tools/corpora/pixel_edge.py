#!/usr/bin/env python3
"""Writes plot files whose pixels sit on a knife's edge: coordinates and
steps with 17-18 significant digits next to a pixel edge, chosen so that an
evaluation with a 64-bit significand (the x87 extended format) and one with
a 113-bit significand (IEEE binary128, long double on aarch64 and wasm) put
the point in different pixels. Each case is simulated here in exact
rational arithmetic under both significands, the way plotview evaluates it
(the field converted with one rounding, sums and the mapping formed with the
significand, rounded to a double once), and kept only when the two differ.

Two kinds of case, for columns and rows, each drawing a short line whose
end pixel differs:
  absolute  M/D to an 18- or 17-digit coordinate whose conversion rounds
            twice with 64 bits (to a double's midpoint, then to even) and
            once with 113 bits, the two doubles straddling a pixel edge
            (every such edge of the screen, spread over the files);
  step      M to a whole number, then I (relative draw) by an 18-digit step
            whose sum with it lands beside such a midpoint (random edges).

Usage: pixel_edge.py OUTDIR [FILES] [SEED]   (default 20 files, seed 1)
Deterministic for a seed; needs only Python 3.
"""
import math
import struct
from fractions import Fraction

import corpus

X_SCALE = 601.0 / 2750.0  # the doubles the program maps with
Y_SCALE = 401.0 / 1980.0


def round_bits(q, p):
    """q rounded to a p-bit significand, to nearest, ties to even (no
    exponent limit: the values here are far inside every range)."""
    if q == 0:
        return Fraction(0)
    sign = -1 if q < 0 else 1
    q = abs(q)
    e = q.numerator.bit_length() - q.denominator.bit_length()
    if Fraction(2) ** e > q:
        e -= 1
    # 2^e <= q < 2^(e+1); keep p bits: units of 2^(e-p+1)
    unit = Fraction(2) ** (e - p + 1)
    n, rest = divmod(q, unit)
    n = int(n)
    half = unit / 2
    if rest > half or (rest == half and n % 2 == 1):
        n += 1
    return sign * n * unit


def to_double(q):
    return float(round_bits(q, 53))


def column(x, p):
    t = round_bits(round_bits(Fraction(x) + 125, p) * Fraction(X_SCALE), p)
    return math.trunc(to_double(t))


def row(y, p):
    t = round_bits(400 - round_bits(round_bits(Fraction(y) + 90, p) * Fraction(Y_SCALE), p), p)
    return math.trunc(to_double(t))


def digits(q, n):
    """The decimal text of q with n significant digits (no exponent)."""
    q = Fraction(q)
    e = math.floor(math.log10(abs(q))) if q else 0
    scale = n - 1 - e
    m = round(q * Fraction(10) ** scale)
    if len(str(abs(m))) > n:  # the estimate of the exponent was one low
        scale -= 1
        m = round(q * Fraction(10) ** scale)
    text = str(abs(m))
    if scale > 0:
        text = text.rjust(scale + 1, "0")
        text = text[:-scale] + "." + text[-scale:]
    else:
        text += "0" * (-scale)
    return ("-" if m < 0 else "") + text


def edge_pair(edge, pixel):
    """The two neighbouring doubles around the exact edge value that the
    mapping puts in different pixels, alike with either significand:
    (lower, upper), or None."""
    lo = hi = float(edge)
    for _ in range(32):  # the edge lies within a few doubles of its value
        lo, hi = math.nextafter(lo, -math.inf), math.nextafter(hi, math.inf)
        if pixel(lo, 64) != pixel(hi, 64):
            break
    else:
        return None
    while pixel(math.nextafter(lo, math.inf), 64) == pixel(lo, 64):
        lo = math.nextafter(lo, math.inf)
    hi = math.nextafter(lo, math.inf)
    if pixel(lo, 113) != pixel(lo, 64) or pixel(hi, 113) != pixel(hi, 64):
        return None
    return lo, hi


def odd_side(hi):
    """+1 when the upper double of a pair is the odd one (a tie between the
    two goes down, to the even one), else -1."""
    return 1 if struct.unpack("<q", struct.pack("<d", hi))[0] & 1 else -1


def absolute_case(edge, pixel):
    """An 18- or 17-digit coordinate beside the midpoint of the edge's
    doubles that converts to different pixels, or None."""
    pair = edge_pair(edge, pixel)
    if not pair:
        return None
    lo, hi = pair
    mid = (Fraction(lo) + Fraction(hi)) / 2
    for n in (18, 17):
        text = digits(mid, n)
        value = Fraction(text)
        a = pixel(to_double(round_bits(value, 64)), 64)
        b = pixel(to_double(round_bits(value, 113)), 113)
        if a != b:
            return text
    return None


def step_case(edge, pixel, rng):
    """A whole-number base and an 18-digit step whose sum lands beside the
    edge doubles' midpoint on the side a tie does not go to: (base, step)."""
    pair = edge_pair(edge, pixel)
    if not pair:
        return None
    lo, hi = pair
    mid = (Fraction(lo) + Fraction(hi)) / 2
    base = math.floor(mid) - rng.randrange(0, 3)
    offset = Fraction(rng.randrange(2, 9), 10 ** 18) * odd_side(hi)
    text = digits(mid - base + offset, 18)
    step = Fraction(text)

    def end(p):
        return pixel(to_double(round_bits(Fraction(base) + round_bits(step, p), p)), p)

    return (base, text) if end(64) != end(113) else None


def column_edge(c):
    return Fraction(c) / Fraction(X_SCALE) - 125


def row_edge(r):
    return (400 - Fraction(r)) / Fraction(Y_SCALE) - 90


def absolute_lines():
    """Every absolute case of the screen's edges (a few in a hundred edges
    have one), as pairs of plot lines drawing a short line to it."""
    found = []
    for c in range(1, 640):
        text = absolute_case(column_edge(c), column)
        if text:
            found.append([f"M {text},{(c * 37) % 1700}", f"D {text},{(c * 37) % 1700 + 40}"])
    for r in range(1, 400):
        text = absolute_case(row_edge(r), row)
        if text:
            found.append([f"M {(r * 53) % 2700},{text}", f"D {(r * 53) % 2700 + 40},{text}"])
    return found


def step_lines(rng):
    """Step cases for a random column and row, as plot lines."""
    c, r = rng.randrange(1, 640), rng.randrange(1, 400)
    lines = []
    found = step_case(column_edge(c), column, rng)
    if found:
        lines += [f"M {found[0]},{rng.randrange(-80, 1790)}", f"I {found[1]},0"]
    found = step_case(row_edge(r), row, rng)
    if found:
        lines += [f"M {rng.randrange(-120, 2790)},{found[0]}", f"I 0,{found[1]}"]
    return lines


def main():
    out, files, rng = corpus.arguments(__doc__, 20)
    absolute = absolute_lines()
    total = 0
    for k in range(files):
        lines = [f"J {rng.randrange(1, 8)}"]
        for case in absolute[k::files]:
            lines += case
        while len(lines) < 1 + 2 * 24:
            lines += step_lines(rng)
        total += (len(lines) - 1) // 2
        name = f"{out}/edge_{k:03d}.plt"
        corpus.write_file(name, "\n".join(lines) + "\n")
    print(f"{files} files, {total} cases ({len(absolute)} absolute)")


if __name__ == "__main__":
    main()
