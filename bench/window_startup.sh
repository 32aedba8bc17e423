#!/bin/bash
# The window's cost, measured under a private Xvfb (1920 x 1080, where the
# window opens at 2x): the time from start to the first complete frame of
# the bench curve, and what the window adds per line.
#
# A run is `printf e | plotview FILE`: at the end-of-run prompt the window
# shows the finished picture (sent to the X server and synced) before the
# console reads the "e", so the run's wall time bounds the time to the first
# complete frame from above. Headless runs use SDL_VIDEODRIVER=dummy.
#
# Commands, each once per round in a fixed interleaved order:
#   head  curve     headless, the 1,000,001-line curve
#   win   curve     with the window
#   win   empty     with the window, an empty file (the window's own start-up)
#   head  curve x5  headless, the curve five times over (5,000,005 lines)
#   win   curve x5  with the window
# and, when a second build is given, its two windowed curve runs as well.
# Reports the median of each command and the median of per-round ratios.
#
# Usage: bench/window_startup.sh [BUILD_DIR [OTHER_BUILD_DIR]]
# Environment: ROUNDS (default 20). Needs Xvfb and bash 5 ($EPOCHREALTIME).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
other=${2:+$(cd "$2" && pwd)}
rounds=${ROUNDS:-20}

work=$(mktemp -d "${TMPDIR:-/tmp}/plotview-winbench.XXXXXX")
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

"$build/gen_plots" "$work" >/dev/null
: >"$work/empty.plt"
for _ in 1 2 3 4 5; do cat "$work/curve.plt"; done >"$work/curve5.plt"
rm -f "$work"/*.hpgl "$work/lines.plt" "$work/text.plt"

mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/displayfd" >/dev/null 2>&1 &
xvfb=$!
read -r number <"$work/displayfd"
display=":$number"

# One run: its wall time in ms on stdout.
run() {  # mode binary file
  local t0 t1
  t0=$EPOCHREALTIME
  if [ "$1" = head ]; then
    printf e | env -u DISPLAY SDL_VIDEODRIVER=dummy "$2" "$work/$3" >/dev/null 2>&1
  else
    printf e | env -u SDL_VIDEODRIVER DISPLAY="$display" DBUS_SESSION_BUS_ADDRESS=disabled: \
      "$2" "$work/$3" >/dev/null 2>&1
  fi
  t1=$EPOCHREALTIME
  echo "$t0 $t1" | awk '{ printf "%.2f\n", ($2 - $1) * 1000 }'
}

names=("head curve" "win curve" "win empty" "head curve5" "win curve5")
cmds=("head $build/plotview curve.plt" "win $build/plotview curve.plt" "win $build/plotview empty.plt"
      "head $build/plotview curve5.plt" "win $build/plotview curve5.plt")
if [ -n "$other" ]; then
  names+=("other: win curve" "other: win empty")
  cmds+=("win $other/plotview curve.plt" "win $other/plotview empty.plt")
fi

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for i in "${!cmds[@]}"; do run ${cmds[$i]} >/dev/null; done  # warm the caches
: >"$work/times"
for r in $(seq "$rounds"); do
  line="$r"
  for i in "${!cmds[@]}"; do line="$line $(run ${cmds[$i]})"; done
  echo "$line" >>"$work/times"
done
echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg)"
echo "$rounds rounds, build $build${other:+, other build $other}"

median() { sort -n | awk '{ a[NR] = $1 } END { if (NR % 2) print a[(NR + 1) / 2]; else printf "%.2f\n", (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
for i in "${!names[@]}"; do
  printf '%-18s median %8s ms\n' "${names[$i]}" "$(awk -v c=$((i + 2)) '{ print $c }' "$work/times" | median)"
done
# Per-round ratios (columns: 2 head curve, 3 win curve, 4 win empty, 5 head
# curve5, 6 win curve5, 7 other win curve, 8 other win empty).
ratio() { awk -v a="$1" -v b="$2" '{ printf "%.4f\n", $a / $b }' "$work/times" | median; }
echo "win curve / head curve:     $(ratio 3 2)"
echo "win curve5 / head curve5:   $(ratio 6 5)"
# What the window adds per line: the five-times curve's extra 4,000,004
# lines with and without the window.
echo "per line, window / headless: $(awk '{ printf "%.4f\n", ($6 - $3) / ($5 - $2) }' "$work/times" | median)"
if [ -n "$other" ]; then
  echo "win curve, this / other:    $(ratio 3 7)"
  echo "win empty, this / other:    $(ratio 4 8)"
fi
