#!/bin/sh
# The terminal picture's cost: the screens of examples/graph.plt (page 1),
# the bench curve and a page of dense text, made by plotview -T png, then
# timed by term_bench (ROUNDS interleaved rounds, default 30), with the load.
# Usage: bench/term_picture.sh [BUILD_DIR]
set -eu
. "$(dirname "$0")/common.sh"
bench_build term_picture.sh "${1:-}"
[ -x "$build/term_bench" ] || { echo "term_picture.sh: $build/term_bench is missing" >&2; exit 1; }
bench_drawings term-picture
# A page of dense text: 24 rows of 80 bitmap characters, the pens in turn.
awk 'BEGIN { print "S4"; for (r = 0; r < 24; r++) {
  printf "J%d\nM-110,%d\nP", r % 7 + 1, 1860 - r * 79;
  for (c = 0; c < 80; c++) printf "%c", 33 + (r * 7 + c) % 94; print "" } }' > "$dir/dense.plt"
cp "$root/examples/graph.plt" "$dir/graph.plt"
for f in graph curve dense; do
  "$plotview" -T png -o "$dir/$f.png" "$dir/$f.plt"
done
[ -f "$dir/graph.png" ] || mv "$dir/graph-1.png" "$dir/graph.png"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
"$build/term_bench" "${ROUNDS:-30}" graph="$dir/graph.png" curve="$dir/curve.png" dense="$dir/dense.png"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
