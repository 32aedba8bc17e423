#!/usr/bin/env python3
"""Converts an X window dump (xwd's output, TrueColor ZPixmap at 24 or 32 bits
per pixel) to an RGB PNG. Usage: xwd_to_png.py IN.xwd OUT.png. Standard
library only; the PNG is written under a temporary name and then renamed."""
import os
import struct
import sys
import zlib


def read_xwd(data):
    fields = struct.unpack(">25I", data[:100])
    (header_size, version, fmt, depth, width, height, _xoff, byte_order, _unit, _bit_order,
     _pad, bpp, bytes_per_line, visual_class, red_mask, green_mask, blue_mask, _bits_rgb,
     _cmap_entries, ncolors) = fields[:20]
    # TrueColor or DirectColor with its default (identity) ramps, as Xvfb has.
    if version != 7 or fmt != 2 or bpp not in (24, 32) or visual_class not in (4, 5):
        raise SystemExit("xwd_to_png: only TrueColor or DirectColor ZPixmap dumps at 24 or 32 bits per pixel")
    start = header_size + ncolors * 12
    step = bpp // 8
    order = "little" if byte_order == 0 else "big"

    def channel(px, mask):
        shift = (mask & -mask).bit_length() - 1
        top = mask >> shift
        return ((px & mask) >> shift) * 255 // top

    rows = []
    for y in range(height):
        row = bytearray([0])  # PNG filter: none
        base = start + y * bytes_per_line
        for x in range(width):
            px = int.from_bytes(data[base + x * step:base + x * step + step], order)
            row += bytes((channel(px, red_mask), channel(px, green_mask), channel(px, blue_mask)))
        rows.append(bytes(row))
    return width, height, b"".join(rows)


def png(width, height, raw):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 3:
        raise SystemExit("usage: xwd_to_png.py IN.xwd OUT.png")
    with open(sys.argv[1], "rb") as f:
        width, height, raw = read_xwd(f.read())
    tmp = sys.argv[2] + ".tmp"
    with open(tmp, "wb") as f:
        f.write(png(width, height, raw))
    os.replace(tmp, sys.argv[2])


main()
