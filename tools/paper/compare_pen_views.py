#!/usr/bin/env python3
"""Compares the streamed pen view with cairo's whole-page pen view.

Each FILE is converted by plotview (--pen, pdf, ps, and svg a page at a time
with --pages) and by the test build's pen_reference (cairo), both are rendered (Ghostscript for PDF and PS,
rsvg-convert for SVG) at DPI, and the pages are compared pixel by pixel:
the count of differing pixels and the largest channel difference. Limits:
needs gs, rsvg-convert and pngtopnm (netpbm).

usage: compare_pen_views.py BUILD_DIR DPI FILE...
"""
import os
import subprocess
import sys
import tempfile


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:  # magic, width, height, maxval
        while data[pos:pos + 1].isspace() or data[pos:pos + 1] == b"#":
            if data[pos:pos + 1] == b"#":  # a comment runs to the end of its line
                pos = data.index(b"\n", pos)
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    w, h = int(fields[1]), int(fields[2])
    return w, h, data[pos + 1:pos + 1 + w * h * 3]


def pages(kind, path, dpi, tmp, tag):
    if kind == "svg":
        png = os.path.join(tmp, tag + ".png")
        subprocess.run(["rsvg-convert", "-d", str(dpi), "-p", str(dpi), "-b", "white", path,
                        "-o", png], check=True)
        ppm = os.path.join(tmp, tag + "-1.ppm")
        with open(ppm, "wb") as out:
            subprocess.run(["pngtopnm", png], stdout=out, check=True)
        return [read_ppm(ppm)]
    pattern = os.path.join(tmp, tag + "-%d.ppm")
    subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=ppmraw",
                    "-r%d" % dpi, "-sOutputFile=" + pattern, path], check=True)
    out, n = [], 1
    while os.path.exists(pattern % n):
        out.append(read_ppm(pattern % n))
        os.remove(pattern % n)
        n += 1
    return out


def compare(a, b):
    """(differing pixels, largest channel difference), or None for other sizes."""
    if a[:2] != b[:2]:
        return None
    w = a[0]
    row = w * 3
    differ, largest = 0, 0
    for y in range(a[1]):
        ra, rb = a[2][y * row:(y + 1) * row], b[2][y * row:(y + 1) * row]
        if ra == rb:
            continue
        for x in range(w):
            pa, pb = ra[3 * x:3 * x + 3], rb[3 * x:3 * x + 3]
            if pa != pb:
                differ += 1
                largest = max(largest, max(abs(pa[i] - pb[i]) for i in range(3)))
    return differ, largest


def convert(build, kind, f, tmp, page=None):
    """plotview's pen view of f; with page, that page alone (OUT-PAGE)."""
    out = os.path.join(tmp, "ours." + kind)
    subprocess.run([os.path.join(build, "plotview"), "--pen", "-T", kind, "-o", out, f] +
                   (["--pages", str(page)] if page else []), check=True)
    return os.path.join(tmp, "ours-%d.%s" % (page, kind)) if page else out


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    build, dpi, files = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    with tempfile.TemporaryDirectory(prefix="plotview-pen-compare-") as tmp:
        for f in files:
            runs = [("pdf", None), ("ps", None)]
            count = len(pages("pdf", convert(build, "pdf", f, tmp), 20, tmp, "count"))
            runs += [("svg", n) for n in range(1, count + 1)]
            for kind, page in runs:
                ours = convert(build, kind, f, tmp, page)
                ref = os.path.join(tmp, "ref." + kind)
                subprocess.run([os.path.join(build, "pen_reference"), kind, ref, f, "a4", ""] +
                               ([str(page)] if page else []), check=True)
                a, b = pages(kind, ours, dpi, tmp, "ours"), pages(kind, ref, dpi, tmp, "ref")
                if len(a) != len(b):
                    print("%s %s: %d pages against %d" % (f, kind, len(a), len(b)))
                    continue
                for n, (pa, pb) in enumerate(zip(a, b), page or 1):
                    r = compare(pa, pb)
                    if r is None:
                        print("%s %s page %d: sizes differ" % (f, kind, n))
                        continue
                    print("%s %s page %d: %d of %d pixels differ, by at most %d" %
                          (f, kind, n, r[0], pa[0] * pa[1], r[1]), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
