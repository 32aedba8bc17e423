#!/bin/bash
# Compares the final screen of plot files between two plotview binaries, pixel
# for pixel (each pixel's colour, whatever the PNG's bit depth) in the snapshot
# PNG that the screen copier receives. Every page break is answered with
# Return, then "c" makes the snapshot and "e" ends. Needs python3.
# Usage: tools/compare_screens.sh OLD_PLOTVIEW NEW_PLOTVIEW FILE...
# Prints "same" or "DIFF" per file; the status is 1 when any differs.
set -uo pipefail
[ $# -ge 3 ] || { echo "usage: $0 OLD_PLOTVIEW NEW_PLOTVIEW FILE..." >&2; exit 2; }
old=$1 new=$2; shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat > "$work/bin/gcopym" <<'COPIER'
#!/bin/sh
cp "$PLOTVIEW_SCREEN" "$OUT.tmp" && mv "$OUT.tmp" "$OUT"
COPIER
chmod +x "$work/bin/gcopym"
{ yes '' | head -n 1000; printf ce; } > "$work/keys"
fail=0
for f in "$@"; do
  for v in old new; do
    OUT="$work/shot-$v.png" PATH="$work/bin:$PATH" PLOTVIEW_PRN=/dev/null SDL_VIDEODRIVER=dummy \
      timeout 120 "${!v}" "$f" <"$work/keys" >/dev/null 2>&1
  done
  if [ -s "$work/shot-new.png" ] && python3 - "$work/shot-old.png" "$work/shot-new.png" <<'SAME'
import struct, sys, zlib

def pixels(path):
    data = open(path, "rb").read()
    at, idat, palette = 8, b"", b""
    while at < len(data):
        n, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + n]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat += body
        at += 12 + n
    if colour != 3 or interlace:
        sys.exit(f"{path}: not a palette PNG without interlace")
    raw, stride = zlib.decompress(idat), (width * depth + 7) // 8
    rows, prior = [], bytearray(stride)
    for y in range(height):
        kind, row = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = row[i - 1] if i else 0
            up, corner = prior[i], prior[i - 1] if i else 0
            if kind == 1: row[i] = (row[i] + left) & 255
            elif kind == 2: row[i] = (row[i] + up) & 255
            elif kind == 3: row[i] = (row[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                row[i] = (row[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(bytes(row))
        prior = row
    per_byte, mask = 8 // depth, (1 << depth) - 1
    out = bytearray()
    for row in rows:
        for x in range(width):
            index = row[x // per_byte] >> (8 - depth * (x % per_byte + 1)) & mask
            out += palette[3 * index:3 * index + 3]
    return width, height, bytes(out)

sys.exit(0 if pixels(sys.argv[1]) == pixels(sys.argv[2]) else 1)
SAME
  then
    echo "same  $f"
  else
    echo "DIFF  $f"
    fail=1
  fi
  rm -f "$work"/shot-*.png
done
exit $fail
