#!/bin/sh
# Whole-process benchmark: plotview (headless, to its end-of-run prompt, "e"
# piped in) against hp2xx -q -m png on the same three drawings, timed in one
# hyperfine run with the two programs side by side for each drawing; then
# ratios, lines per second and peak memory (/usr/bin/time -v).
#
# Usage: bench/compare.sh [BUILD_DIR]   (default: build; the build must hold
# plotview and gen_plots). Needs hyperfine and hp2xx (Debian packages) and
# GNU time at /usr/bin/time (Debian package time).
# Environment: RUNS (hyperfine runs per command, default 20),
# KEEP=1 keeps the temporary folder with the drawings and the CSV.
set -eu

. "$(dirname "$0")/common.sh"
bench_need compare.sh hyperfine hp2xx /usr/bin/time
bench_build compare.sh "${1:-}"
runs=${RUNS:-20}
bench_drawings plotview-bench

# No window: the benchmark measures drawing, not presenting.
export SDL_VIDEODRIVER=dummy
unset DISPLAY WAYLAND_DISPLAY

drawings="lines curve text"
set --
for d in $drawings; do
    set -- "$@" -n "plotview $d" "printf e | '$plotview' '$dir/$d.plt' >/dev/null"
    set -- "$@" -n "hp2xx $d" "hp2xx -q -m png -f '$dir/$d.png' '$dir/$d.hpgl'"
done
hyperfine --style basic --warmup 2 --runs "$runs" --export-csv "$dir/times.csv" "$@" >&2

# Peak resident set size in KiB of one run.
peak_kib() {
    /usr/bin/time -v "$@" 2>&1 >/dev/null </dev/null |
        awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }'
}
peak_plotview() {
    printf e | /usr/bin/time -v "$plotview" "$1" 2>&1 >/dev/null |
        awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }'
}

# mean or min seconds (CSV column 2 or 7) of a named command
time_of() { awk -F, -v n="$1" -v c="$2" '$1 == n { print $c }' "$dir/times.csv"; }

echo
model=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo 2>/dev/null | head -n 1)
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null)
ipo=$(sed -n 's/^CMAKE_INTERPROCEDURAL_OPTIMIZATION:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null)
window=$(sed -n 's/^PLOTVIEW_WINDOW:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null)
echo "build: $build (${build_type:-?}, LTO ${ipo:-OFF}, window ${window:-?}); $(nproc) CPUs ${model}; load $(cut -d' ' -f1-3 /proc/loadavg); $(hyperfine --version); $runs runs"
printf '%-7s %9s %17s %17s %13s %9s %10s %10s\n' drawing lines "plotview ms" "hp2xx ms" "ratio" "Mlines/s" "pv KiB" "hp2xx KiB"
printf '%-7s %9s %17s %17s %13s %9s %10s %10s\n' "" "" "mean (min)" "mean (min)" "mean (min)" "mean" "peak RSS" "peak RSS"
for d in $drawings; do
    lines=$(wc -l <"$dir/$d.plt")
    pv=$(time_of "plotview $d" 2)
    pv_min=$(time_of "plotview $d" 7)
    hp=$(time_of "hp2xx $d" 2)
    hp_min=$(time_of "hp2xx $d" 7)
    pv_rss=$(peak_plotview "$dir/$d.plt")
    hp_rss=$(peak_kib hp2xx -q -m png -f "$dir/$d.png" "$dir/$d.hpgl")
    awk -v d="$d" -v n="$lines" -v pv="$pv" -v pm="$pv_min" -v hp="$hp" -v hm="$hp_min" \
        -v pr="$pv_rss" -v hr="$hp_rss" 'BEGIN {
        printf "%-7s %9d %8.1f (%6.1f) %8.1f (%6.1f) %5.1fx (%4.1fx) %9.1f %10d %10d\n",
               d, n, pv * 1000, pm * 1000, hp * 1000, hm * 1000, hp / pv, hm / pm, n / pv / 1e6, pr, hr }'
done
