#!/bin/sh
# The reader on every kind of line: a million lines of each shape
# (bench/gen_shapes.cpp) through this build and an earlier one (OLD), and
# optionally a third (BASE, such as the main branch before a change), each
# command once per round in a shuffled order (bench/interleave.py). Prints,
# for each shape, the median CPU time (user + system) of each build and the
# median of the per-round CPU-time ratios OLD / this build (and BASE / this
# build), with the goal of each row; then the segments against hp2xx.
#
# Usage: OLD=path/to/plotview bench/shapes.sh [BUILD_DIR]   (default: build)
# Environment: ROUNDS (default 15); BASE=path/to/plotview; LINES per shape
# (default 1000000); KEEP=1 keeps the drawings. Needs python3, hp2xx.
set -eu

. "$(dirname "$0")/common.sh"
bench_need shapes.sh python3 hp2xx
bench_build shapes.sh "${1:-}"
gen=$build/gen_shapes
[ -x "$gen" ] || { echo "shapes.sh: $gen is missing; build first" >&2; exit 1; }
[ -n "${OLD:-}" ] || { echo "shapes.sh: OLD=path/to/earlier/plotview is needed" >&2; exit 1; }
[ -x "$OLD" ] || { echo "shapes.sh: $OLD is not a program" >&2; exit 1; }
base=${BASE:-}
dir=$(mktemp -d "${TMPDIR:-/tmp}/plotview-shapes.XXXXXX")
if [ "${KEEP:-0}" = 1 ]; then echo "drawings kept in $dir"; else trap 'rm -rf "$dir"' EXIT; fi
"$gen" "$dir" "${LINES:-1000000}"
printf e >"$dir/e"

# Headless: the figures are of reading and drawing, not presenting.
export SDL_VIDEODRIVER=dummy
unset DISPLAY WAYLAND_DISPLAY

shapes="curve segments eight spaces crlf exponent nine unknown lower text axes marks"
set -- --rounds "${ROUNDS:-15}" hp_segments="hp2xx -q -m png -f $dir/segments.png $dir/segments.hpgl" \
    --ratio hp_segments/new_segments
for s in $shapes; do
    set -- "$@" "new_$s=$plotview $dir/$s.plt <$dir/e" "old_$s=$OLD $dir/$s.plt <$dir/e" \
        --ratio "old_$s/new_$s"
    if [ -n "$base" ]; then set -- "$@" "base_$s=$base $dir/$s.plt <$dir/e" --ratio "base_$s/new_$s"; fi
done
echo "build: $plotview; earlier build (OLD): $OLD${base:+; BASE: $base}"
echo "uptime before: $(uptime)"
python3 "$root/bench/interleave.py" --json "$dir/medians.json" "$@" >"$dir/interleave.txt"
echo "uptime after: $(uptime)"
grep -E '^[0-9]+ rounds' "$dir/interleave.txt"

python3 - "$dir/medians.json" "$shapes" "$base" <<'TABLE'
import json, sys
m = json.load(open(sys.argv[1]))
shapes, has_base = sys.argv[2].split(), bool(sys.argv[3])
cpu, r = m["median_cpu_ms"], m["ratios"]
# Lines whose command byte is not in the table draw nothing: twice as fast;
# every other shape 1.3 times, and none slower.
goals = {"unknown": 2.0, "lower": 2.0}
head = f"{'shape':<10} {'new ms':>8} {'old ms':>8} {'old/new':>8} {'goal':>5}"
if has_base:
    head += f" {'base ms':>8} {'base/new':>9}"
print(head)
for s in shapes:
    ratio, goal = r[f"old_{s}/new_{s} CPU"], goals.get(s, 1.3)
    row = (f"{s:<10} {cpu['new_' + s]:8.1f} {cpu['old_' + s]:8.1f} {ratio:7.2f}x {goal:4.1f}x"
           f" {'met' if ratio >= goal else 'NOT MET'}")
    if has_base:
        row += f" {cpu['base_' + s]:8.1f} {r[f'base_{s}/new_{s} CPU']:8.2f}x"
    print(row)
hp = r["hp_segments/new_segments CPU"]
print(f"segments against hp2xx (CPU): {hp:.2f}x, goal 12x: {'met' if hp >= 12 else 'NOT MET'}"
      f" (wall {r['hp_segments/new_segments wall']:.2f}x)")
TABLE
