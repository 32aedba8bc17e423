#!/usr/bin/env python3
"""Writes examples/sampler.plt: one page of what the other examples leave out.

Axes given by total length (kinds 2 and 3), bars cut by pen 8 (black, the
screen's background: it draws by erasing), marks at several sizes, and text
reading upward in both faces.
"""
import os

out = []
w = out.append

w("C")

# Axes by total length: 1200 units up in 6 steps, 1800 across in 9 steps.
w("J1")
w("M400,300")
w("X2,1200,6")
w("M400,300")
w("X3,1800,9")

# Six bars in pens 2 to 7, each filled with vertical strokes 4 units apart.
heights = [500, 820, 640, 1000, 760, 420]
for i, h in enumerate(heights):
    w(f"J{i + 2}")
    left = 500 + i * 280
    for x in range(left, left + 161, 4):
        w(f"M{x},300")
        w(f"D{x},{300 + h}")

# Pen 8 cuts the bars: black lines every 100 units across all of them, and
# one diagonal through the tallest bar.
w("J8")
for y in range(400, 1300, 100):
    w(f"M480,{y}")
    w(f"D2180,{y}")
w("M1340,300")
w("D1500,1300")

# Upward text in both faces beside the vertical axis. Text takes the colour
# of the last line drawn, so a white dot goes first, on the axes' corner.
w("J1")
w("M400,300")
w("D400,300")
w("S2")
w("Q1")
w("M330,480")
w("P stroked face, reading upward")
w("S4")
w("M250,420")
w("P bitmap face, upward")

# Marks along the top: character sizes 24 to 299 give half sizes 5 to 60.
w("J6")
w("Q0")
for i, size in enumerate([24, 49, 99, 199, 299]):
    x = 650 + i * 340
    w(f"S{size}")
    w(f"M{x},1600")
    w("N")
    w("S2")
    w(f"M{x + 80},1580")
    w(f"P S{size}")

# A caption in the bitmap face, right-aligned below the axis, white again.
w("J1")
w("M400,300")
w("D400,300")
w("M2200,200")
w("S4")
w("Q2")
w("P pen 8, axes 2 and 3, marks, upward text")

path = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "sampler.plt")
with open(path, "w", newline="\r\n") as f:
    f.write("\n".join(out) + "\n")
