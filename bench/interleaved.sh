#!/bin/sh
# Interleaved whole-process figures: plotview against hp2xx on the curve, the
# segments and the text, and against an earlier plotview build (OLD) on
# those, the junk lines and the junk lines that draw nothing (skip), each
# command once per round in a shuffled order (bench/interleave.py), ratios
# as the median of the per-round ratios, with the load before and after.
# Then the reader's goals from those medians, peak RSS of one headless run
# of each drawing (/usr/bin/time -v), and with CALLGRIND=1 the instructions
# per line of each build (valgrind), which the load does not change.
#
# Usage: bench/interleaved.sh [BUILD_DIR]   (default: build)
# Environment: ROUNDS (default 20); OLD=path/to/plotview of an earlier build
# (its figures are left out without it); CALLGRIND=1; KEEP=1 keeps the
# drawings. Needs hp2xx, python3, GNU time; valgrind for CALLGRIND=1.
set -eu

. "$(dirname "$0")/common.sh"
bench_need interleaved.sh hp2xx python3 /usr/bin/time
bench_build interleaved.sh "${1:-}"
new=$plotview
old=${OLD:-}
rounds=${ROUNDS:-20}
bench_drawings plotview-bench
printf e >"$dir/e"

# Headless: the figures are of drawing, not presenting.
export SDL_VIDEODRIVER=dummy
unset DISPLAY WAYLAND_DISPLAY

set -- --rounds "$rounds" \
    --ratio hp_curve/new_curve --ratio hp_lines/new_lines --ratio hp_text/new_text \
    new_curve="$new $dir/curve.plt <$dir/e" new_lines="$new $dir/lines.plt <$dir/e" \
    new_text="$new $dir/text.plt <$dir/e" new_junk="$new $dir/junk.plt <$dir/e" \
    new_skip="$new $dir/skip.plt <$dir/e" \
    hp_curve="hp2xx -q -m png -f $dir/curve.png $dir/curve.hpgl" \
    hp_lines="hp2xx -q -m png -f $dir/lines.png $dir/lines.hpgl" \
    hp_text="hp2xx -q -m png -f $dir/text.png $dir/text.hpgl"
if [ -n "$old" ]; then
    set -- "$@" --ratio old_curve/new_curve --ratio old_lines/new_lines \
        --ratio old_text/new_text --ratio old_junk/new_junk --ratio old_skip/new_skip \
        old_curve="$old $dir/curve.plt <$dir/e" old_lines="$old $dir/lines.plt <$dir/e" \
        old_text="$old $dir/text.plt <$dir/e" old_junk="$old $dir/junk.plt <$dir/e" \
        old_skip="$old $dir/skip.plt <$dir/e"
fi
echo "build: $new${old:+, earlier build: $old}"
python3 "$root/bench/interleave.py" --json "$dir/medians.json" "$@"

# The reader's goals: the curve at 15 times hp2xx and 28 M lines a second,
# the junk lines twice as fast as the earlier build.
echo
echo "reader goals (medians of this run; wall, CPU in brackets):"
python3 - "$dir/medians.json" "$(wc -l <"$dir/curve.plt")" <<'GOALS'
import json, sys
m = json.load(open(sys.argv[1]))
lines = int(sys.argv[2])
r = m["ratios"]
def pair(key, goal):
    wall, cpu = r.get(key + " wall"), r.get(key + " CPU")
    if wall is None:
        return
    print(f"  {key}: {wall:.2f}x ({cpu:.2f}x), goal {goal}x: {'met' if wall >= goal else 'not met'}")
pair("hp_curve/new_curve", 15)
ms, cpu_ms = m["median_ms"]["new_curve"], m["median_cpu_ms"]["new_curve"]
rate = lines / ms / 1e3
print(f"  curve: {rate:.1f} M lines/s ({lines / cpu_ms / 1e3:.1f} M by CPU time), goal 28: "
      f"{'met' if rate >= 28 else 'not met'}")
pair("old_junk/new_junk", 2)
pair("old_skip/new_skip", 2)
print(f"  load before {' '.join(m['load_before'])}, after {' '.join(m['load_after'])}")
GOALS

echo
echo "peak RSS (KiB), one headless run each:"
for b in "$new" $old; do
    for d in curve lines text junk skip; do
        kib=$(/usr/bin/time -v "$b" "$dir/$d.plt" <"$dir/e" 2>&1 >/dev/null |
            awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }')
        echo "  $b $d: $kib"
    done
done
for d in curve lines text; do
    kib=$(/usr/bin/time -v hp2xx -q -m png -f "$dir/$d.png" "$dir/$d.hpgl" 2>&1 >/dev/null </dev/null |
        awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }')
    echo "  hp2xx $d: $kib"
done

if [ "${CALLGRIND:-0}" = 1 ]; then
    echo
    echo "instructions per line (callgrind, whole run including start-up):"
    for b in "$new" $old; do
        for d in curve lines text junk skip; do
            lines=$(wc -l <"$dir/$d.plt")
            ir=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$b" "$dir/$d.plt" <"$dir/e" 2>&1 >/dev/null |
                awk '/refs:/ { gsub(/,/, "", $NF); print $NF }')
            awk -v b="$b" -v d="$d" -v ir="$ir" -v n="$lines" \
                'BEGIN { printf "  %s %s: %d instructions, %.0f per line\n", b, d, ir, ir / n }'
        done
    done
fi
