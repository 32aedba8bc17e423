#!/usr/bin/env python3
"""Writes a seeded corpus of random plot files for comparing screens across
builds and machines: every command letter, numbers of every shape (short and
long decimals, 17-19 significant digits, exponents up to the extended
range's ends, huge values, 16-bit wraps, INF and NAN, junk fields), page
breaks and text. The same seed always gives the same files.

Usage: random_plots.py OUTDIR [FILES] [SEED]   (default 200 files, seed 1)
Needs only Python 3.
"""

import corpus


def number(rng):
    kind = rng.randrange(12)
    sign = rng.choice(["", "", "-", "+"])
    if kind < 4:  # on the screen, a few decimals
        return sign + f"{rng.uniform(0, 2600):.{rng.randrange(0, 4)}f}"
    if kind < 6:  # long decimals
        digits = "".join(rng.choice("0123456789") for _ in range(rng.randrange(15, 21)))
        point = rng.randrange(1, 6)
        return sign + digits[:point] + "." + digits[point:]
    if kind == 6:  # exponents, some far out of the doubles' range
        e = rng.choice([rng.randrange(-30, 30), rng.randrange(-400, 400), rng.randrange(-5000, 5000)])
        return sign + f"{rng.uniform(1, 10):.{rng.randrange(1, 18)}f}e{e}"
    if kind == 7:  # 16-bit wraps and integers beyond
        return sign + str(rng.choice([32767, 32768, 65535, 65536, 70000, 99999999999, rng.randrange(0, 10**6)]))
    if kind == 8:
        return rng.choice(["+INF", "-INF", "+NAN", "-NAN", "*", "", " ", "1e", ".", "-", "0x1A", "12abc"])
    if kind == 9:  # small steps
        return sign + f"{rng.uniform(0, 50):.{rng.randrange(0, 8)}f}"
    return sign + str(rng.randrange(-200, 2800))


def line(rng):
    letter = rng.choice("MMDDDDIIRRNJJSQXXPPLBTAHC/")
    if letter == "/" and rng.randrange(4):
        letter = "D"
    if letter == "P":
        return "P" + "".join(chr(rng.randrange(32, 127)) for _ in range(rng.randrange(0, 30)))
    if letter in "AHC/":
        return letter
    count = {"M": 2, "D": 2 * rng.randrange(1, 6), "I": 2 * rng.randrange(1, 4), "R": 2, "X": 3}.get(letter, 1)
    fields = [number(rng) for _ in range(count)]
    if letter in "JSQLBTN" and rng.randrange(2):
        fields = [str(rng.randrange(-5, 12))]
    if letter == "X":
        fields[0], fields[2] = str(rng.randrange(0, 4)), str(rng.randrange(0, 40))
    return letter + " " + ",".join(fields)


def main():
    out, files, rng = corpus.arguments(__doc__, 200)
    for k in range(files):
        text = "\n".join(line(rng) for _ in range(rng.randrange(5, 300))) + "\n"
        name = f"{out}/random_{k:03d}.plt"
        corpus.write_file(name, text)


if __name__ == "__main__":
    main()
