#!/usr/bin/env python3
"""Writes examples/graph.plt: two pages of function graphs with axes."""
import math
import os

out = []
w = out.append

# Page 1: a damped wave and its envelope on a pair of axes.
w("C")
w("J1")
w("M200,300")
w("X1,200,10")          # horizontal axis, ten steps of 200
w("M200,300")
w("X0,140,10")          # vertical axis, ten steps of 140
w("J3")
w("M200,1000")
for i in range(1, 401):
    x = 200 + i * 5
    y = 1000 + 600 * math.exp(-i / 180) * math.sin(i / 12)
    w(f"D{x:.1f},{y:.1f}")
w("J6")
w("M200,1600")
prev = 1600.0
for i in range(1, 201):
    y = 1000 + 600 * math.exp(-i * 2 / 180)
    w(f"I10,{y - prev:.2f}")
    prev = y
w("J4")
w("S14")                # marks of half size 3 at every fortieth point
for i in range(0, 401, 40):
    x = 200 + i * 5
    y = 1000 + 600 * math.exp(-i / 180) * math.sin(i / 12)
    w(f"M{x:.1f},{y:.1f}")
    w("N")
w("/")

# Page 2: a Lissajous figure and a spiral drawn with relative steps.
w("J5")
cx, cy = 800, 900
w(f"M{cx + 600},{cy}")
for i in range(1, 721):
    t = i * math.pi / 360
    w(f"D{cx + 600 * math.cos(3 * t):.1f},{cy + 600 * math.sin(2 * t):.1f}")
w("J2")
x, y = 1900.0, 900.0
w(f"M{x},{y}")
for i in range(1, 600):
    r = i * 0.9
    nx = 1900 + r * math.cos(i / 15)
    ny = 900 + r * math.sin(i / 15)
    w(f"I{nx - x:.2f},{ny - y:.2f}")
    x, y = nx, ny
w("J7")
w("M100,100")
w("D2400,100,2400,1700,100,1700,100,100")

path = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "graph.plt")
with open(path, "w", newline="\r\n") as f:
    f.write("\n".join(out) + "\n")
