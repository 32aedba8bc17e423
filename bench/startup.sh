#!/bin/sh
# Start-up of a plain interactive run (headless, a one-page file; standard
# input is empty, so the run ends at its prompt as with "e"), this build against earlier ones: ROUNDS interleaved hyperfine rounds of
# 20 runs each (the order of the two alternating), the median of the
# per-round ratios of mean times, and the
# median peak resident set size of 9 runs of each (/usr/bin/time -v).
#
# Usage: bench/startup.sh BUILD_DIR OTHER_PLOTVIEW...
#   e.g. bench/startup.sh build /work/old/build/plotview
# Needs hyperfine and GNU time. Environment: ROUNDS (default 9).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
new=$(cd "$1" && pwd)/plotview
shift
rounds=${ROUNDS:-9}
dir=$(mktemp -d "${TMPDIR:-/tmp}/plotview-startup.XXXXXX")
trap 'rm -rf "$dir"' EXIT
cp "$root/examples/chart.plt" "$dir/"
export SDL_VIDEODRIVER=dummy
unset DISPLAY WAYLAND_DISPLAY
cd "$dir"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
peak() {  # median peak RSS in KiB of 9 runs
    for i in 1 2 3 4 5 6 7 8 9; do
        /usr/bin/time -v "$1" chart.plt 2>&1 >/dev/null </dev/null |
            awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }'
    done | median
}

echo "load $(cut -d' ' -f1-3 /proc/loadavg); $(hyperfine --version); $rounds rounds of 20 runs"
printf '%-40s %12s %14s %12s\n' plotview "mean ms" "ratio to this" "peak KiB"
others="$new $*"
for other in $others; do
    i=1
    while [ "$i" -le "$rounds" ]; do
        # The order alternates: hyperfine's second command tends to run faster.
        set -- -n this "$new chart.plt" -n other "$other chart.plt"
        [ $((i % 2)) = 0 ] && set -- "$4" "$5" "$6" "$1" "$2" "$3"
        hyperfine -N --style none --warmup 3 --runs 20 --export-csv "$dir/r.csv" "$@" >/dev/null 2>&1
        awk -F, '$1 == "this" { t = $2 } $1 == "other" { o = $2 } END { print o / t, o * 1000 }' "$dir/r.csv"
        i=$((i + 1))
    done >"$dir/ratios"
    ratio=$(cut -d' ' -f1 "$dir/ratios" | median)
    ms=$(cut -d' ' -f2 "$dir/ratios" | median)
    printf '%-40s %12.2f %13.3fx %12s\n' "$other" "$ms" "$ratio" "$(peak "$other")"
done
