#!/usr/bin/env python3
"""Writes the fuzz seed corpus: the bundled examples and hand-picked edge
cases of the command file format. Run by hand after adding examples; the
corpus folder is committed."""
import pathlib

here = pathlib.Path(__file__).resolve().parent
root = here.parent.parent
out = here / "corpus"
out.mkdir(exist_ok=True)

letters = "/ABCDHIJLMNPQRSTX"
hostile = ["1e400", "-1e400", "1e-400", "+INF", "-INF", "+NAN", "-NAN",
           "99999999999999999999", "70000", "-32768", "32767", "-0", "*"]
seeds = {}

for ex in sorted((root / "examples").glob("*.plt")):
    if ex.is_file():
        seeds["example-" + ex.stem] = ex.read_bytes()
        # The start of each example, so mutations work on a short input.
        seeds["example-" + ex.stem + "-head"] = ex.read_bytes()[:2048].rsplit(b"\n", 1)[0] + b"\n"

seeds["every-letter"] = (
    b"C\nA\nB1\nT5\nL3\nJ2\nM100,100\nD200,100,200,200,100,200\nI10,10,-20,0\n"
    b"R5,5\nN\nS4\nQ0\nP HELLO, world\nQ1\nP UP\nQ2\nP RIGHT\nH\nX0,100,5\n"
    b"X1,100,5\nX2,100,5\nX3,100,5\n/\nJ8\nD2500,1800\n")
for v in hostile:
    name = "hostile-" + v.replace("+", "plus").replace("-", "minus").replace("*", "star")
    lines = []
    for c in letters:
        lines.append(f"{c}{v},{v},{v}")
        lines.append(f"{c}1,{v},1,{v}")
        lines.append("D100,100\nI1,1\nN\nP x\nX0,10,2\nX1,10,2")
    seeds[name] = ("\n".join(lines) + "\n").encode()
seeds["axis-steps"] = (b"M100,100\nX0,1,32767\nX1,1,32767\nX2,1,32767\nX3,1,-32768\n"
                       b"X0,+INF,3\nX1,+NAN,3\nX2,1e400,32767\nX3,-INF,70000\n")
seeds["text-extremes"] = (b"M500,500\nS-32768\nP ABC\nS32767\nP ABC\nQ-32768\nP ABC\n"
                          b"Q32767\nP ABC\nQ2\nS70000\nP right\nQ1\nS3\nP up\n")
seeds["print-every-byte"] = b"".join(
    b"P" + bytes([b]) + b"x\n" for b in range(256) if b != 0x1A) + b"P\x1a\n"
seeds["dos-bytes"] = (b"D100,\x00100\nM\x00\nD200,200\r\nD300,300\rD400,400\n\x00junk\n"
                      b"  \tD1,1\nD500,500\x1aD600,600\n")
seeds["many-fields"] = (b"D" + b",".join(str(i % 10).encode() for i in range(40)) + b"\n"
                        + b"D" + b",".join(b"1" for _ in range(39)) + b"\n"
                        + b"D" + b"," * 78 + b"\n" + b"M5,\nM5\nH\nX\n")
seeds["long-line"] = b"D" + b"1200,900," * 40 + b"\n" + b" " * 200 + b"M1,1\n"
seeds["edges"] = (b"M-125,-90\nD2625,1890\nM1000000,-1000000\nD-1000000,1000000\n"
                  b"M1e18,1e18\nD-1e18,-1e18\nM-30000,900\nD30000,900\n"
                  b"M2624.99,1889.99\nI0.01,0.01\n")
seeds["pages"] = b"D100,100\n/\nD200,200\n/extra,fields\n/\n"
seeds["mark-sizes"] = b"M1000,900\nS-32768\nN\nS32767\nN\nS0\nN\nS-1\nN\n"
seeds["empty"] = b""
seeds["no-final-lf"] = b"M100,100\nD200,200"

for name, data in seeds.items():
    (out / name).write_bytes(data)
print(f"{len(seeds)} seeds in {out}")
