#!/bin/bash
# Writes docs/images/graph-1-marks.png: three of the marks on the wave of
# examples/graph.plt's first page, magnified so that they can be seen. It is
# plotview's own --scale 5 PNG of the page (each screen pixel a 5 x 5 block,
# no smoothing) cut to the screen's pixels 100 to 227 across and 138 to 217
# down, 640 x 400 like the page beside it. The text test
# TextOnScreen.ReadmeMarksPictureIsTheProgramsOwnScreenMagnified keeps it equal
# to what the program draws. Needs netpbm.
#
#   tools/examples/marks_picture.sh [BUILD_DIR [OUT_DIR]]   (default: build, docs/images)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
plotview=${1:-$root/build}/plotview
out=${2:-$root/docs/images}/graph-1-marks.png
[ -x "$plotview" ] || { echo "marks_picture.sh: no $plotview (build first)" >&2; exit 1; }
scale=5 left=100 top=138
"$plotview" --scale $scale --pages 1 -T png -o - "$root/examples/graph.plt" | pngtopnm |
    pamcut -left $((left * scale)) -top $((top * scale)) -width 640 -height 400 |
    pnmtopng -compression 9 >"$out.tmp"
mv "$out.tmp" "$out"
echo "$out"
