#!/bin/sh
# Convert-mode benchmark: plotview -o converts the segment and curve drawings
# to PNG and PDF (screen view) and SVG, PDF and PS (pen view), side by side
# with hp2xx -m png, -m svg and -m eps on the same drawings' HP-GL twins.
#   1. one hyperfine run of all sixteen commands: mean and minimum times;
#   2. ROUNDS interleaved rounds (each round runs every command once, in
#      turn): the median of the per-round ratios hp2xx / plotview;
#   3. peak resident set size of one run of each (/usr/bin/time -v);
#   4. the pen view's peak resident set size for curves of 3 M and 10 M
#      lines (LONG="3000000 10000000"), in PDF, PS and SVG;
#   5. archives: -j 1 against -j N (N = JOBS, default the processors) on 1000
#      copies of the examples (PNG and PDF) and on 100 bench-sized files (25
#      each of the four drawings, PNG), ARCHIVE_ROUNDS interleaved rounds
#      (bench/interleave.py): the median of the per-round ratios. Each
#      output folder is kept from round to round, so outputs replace those
#      of the round before (re-converting an archive), except for the
#      examples to PNG once more into a folder made afresh each run (the
#      "fresh" pair: a first conversion).
#
# Usage: bench/convert.sh [BUILD_DIR]   (default: build; needs plotview and
# gen_plots there). Needs hyperfine, hp2xx, python3 and GNU time (Debian
# packages). Environment: RUNS (hyperfine runs in part 1, default 10), ROUNDS
# (default 15), LONG (the long curves' lengths), ARCHIVE_ROUNDS (default 5),
# JOBS, ARCHIVE=only runs part 5 alone, KEEP=1 keeps the temporary folder.
set -eu

. "$(dirname "$0")/common.sh"
bench_need convert.sh hyperfine hp2xx python3 /usr/bin/time
bench_build convert.sh "${1:-}"
runs=${RUNS:-10}
rounds=${ROUNDS:-15}
bench_drawings plotview-convert-bench
unset DISPLAY WAYLAND_DISPLAY PLOTVIEW_INKS

# Part 5: the archive speed-up. Copies are hard links: the files are read as
# separate files, the disk holds one of each.
archives() {
    jobs=${JOBS:-$(nproc)}
    mkdir -p "$dir/examples" "$dir/big"
    i=0
    while [ "$i" -lt 1000 ]; do
        for e in chart graph sampler; do
            [ "$i" -lt 1000 ] || break
            ln -f "$root/examples/$e.plt" "$dir/examples/$e-$i.plt" 2>/dev/null ||
                cp "$root/examples/$e.plt" "$dir/examples/$e-$i.plt"
            i=$((i + 1))
        done
    done
    i=0
    while [ "$i" -lt 100 ]; do
        for d in lines curve text junk; do
            ln -f "$dir/$d.plt" "$dir/big/$d-$i.plt"
            i=$((i + 1))
        done
    done
    ex=$(ls "$dir/examples"/*.plt | tr '\n' ' ')
    big=$(ls "$dir/big"/*.plt | tr '\n' ' ')
    echo "== 5. archives: -j 1 against -j $jobs, ${ARCHIVE_ROUNDS:-5} interleaved rounds" >&2
    python3 "$root/bench/interleave.py" --rounds "${ARCHIVE_ROUNDS:-5}" --warmup 1 \
        --ratio ex_png_j1/ex_png_jN --ratio ex_pdf_j1/ex_pdf_jN --ratio big_png_j1/big_png_jN \
        --ratio fresh_png_j1/fresh_png_jN --clear fresh_png_j1="$dir/f1" --clear fresh_png_jN="$dir/fN" \
        fresh_png_j1="$plotview -j 1 -T png -o $dir/f1 $ex" fresh_png_jN="$plotview -j $jobs -T png -o $dir/fN $ex" \
        ex_png_j1="$plotview -j 1 -T png -o $dir/o1 $ex" ex_png_jN="$plotview -j $jobs -T png -o $dir/oN $ex" \
        ex_pdf_j1="$plotview -j 1 -T pdf -o $dir/p1 $ex" ex_pdf_jN="$plotview -j $jobs -T pdf -o $dir/pN $ex" \
        big_png_j1="$plotview -j 1 -T png -o $dir/b1 $big" big_png_jN="$plotview -j $jobs -T png -o $dir/bN $big"
    echo "speed-up goal: 0.7 x $jobs = $(awk -v j="$jobs" 'BEGIN { printf "%.1f", 0.7 * j }')"
}
if [ "${ARCHIVE:-}" = only ]; then
    archives
    exit 0
fi

drawings="lines curve"
# name and command of each of the sixteen, one per line: NAME<tab>COMMAND
list() {
    for d in $drawings; do
        printf 'pv-png-%s\t%s\n' "$d" "'$plotview' -o '$dir/$d-pv.png' '$dir/$d.plt'"
        printf 'pv-pdf-%s\t%s\n' "$d" "'$plotview' -o '$dir/$d-pv.pdf' '$dir/$d.plt'"
        printf 'pv-svg-%s\t%s\n' "$d" "'$plotview' -o '$dir/$d-pv.svg' '$dir/$d.plt'"
        printf 'pv-penpdf-%s\t%s\n' "$d" "'$plotview' --pen -o '$dir/$d-pv.penpdf' -T pdf '$dir/$d.plt'"
        printf 'pv-penps-%s\t%s\n' "$d" "'$plotview' --pen -o '$dir/$d-pv.penps' -T ps '$dir/$d.plt'"
        printf 'hp-png-%s\t%s\n' "$d" "hp2xx -q -m png -f '$dir/$d-hp.png' '$dir/$d.hpgl'"
        printf 'hp-svg-%s\t%s\n' "$d" "hp2xx -q -m svg -f '$dir/$d-hp.svg' '$dir/$d.hpgl'"
        printf 'hp-eps-%s\t%s\n' "$d" "hp2xx -q -m eps -f '$dir/$d-hp.eps' '$dir/$d.hpgl'"
    done
}
hyperfine_all() {  # hyperfine_all RUNS WARMUP CSV
    set --  --style basic --runs "$1" --warmup "$2" --export-csv "$3"
    tab=$(printf '\t')
    while IFS="$tab" read -r name cmd; do set -- "$@" -n "$name" "$cmd"; done <<LIST
$(list)
LIST
    hyperfine "$@"
}

echo "== 1. one hyperfine run, $runs runs each" >&2
hyperfine_all "$runs" 2 "$dir/times.csv" >&2
echo "== 2. $rounds interleaved rounds" >&2
i=1
while [ "$i" -le "$rounds" ]; do
    hyperfine_all 1 0 "$dir/round-$i.csv" >/dev/null 2>&1
    i=$((i + 1))
done

time_of() { awk -F, -v n="$1" -v c="$2" '$1 == n { print $c }' "$3"; }
# median over the rounds of hp2xx time / plotview time
median_ratio() {  # median_ratio HP_NAME PV_NAME
    i=1
    while [ "$i" -le "$rounds" ]; do
        hp=$(time_of "$1" 2 "$dir/round-$i.csv")
        pv=$(time_of "$2" 2 "$dir/round-$i.csv")
        awk -v h="$hp" -v p="$pv" 'BEGIN { printf "%.4f\n", h / p }'
        i=$((i + 1))
    done | sort -g | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.1fx", m }'
}
peak_kib() {
    /usr/bin/time -v sh -c "$1" 2>&1 >/dev/null </dev/null |
        awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }'
}

echo
model=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo 2>/dev/null | head -n 1)
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null)
echo "build: $build (${build_type:-?}); $(nproc) CPUs ${model}; load $(cut -d' ' -f1-3 /proc/loadavg); $(hyperfine --version); $runs runs, $rounds rounds"
printf '%-6s %-10s %16s %10s %10s\n' drawing command "ms mean (min)" "peak KiB" "output KiB"
for d in $drawings; do
    for c in pv-png pv-pdf pv-svg pv-penpdf pv-penps hp-png hp-svg hp-eps; do
        mean=$(time_of "$c-$d" 2 "$dir/times.csv")
        min=$(time_of "$c-$d" 7 "$dir/times.csv")
        cmd=$(list | awk -F'\t' -v n="$c-$d" '$1 == n { print $2 }')
        rss=$(peak_kib "$cmd")
        ext=${c#*-}
        tool=${c%-*}
        size=$(du -k "$dir/$d-$tool.$ext" 2>/dev/null | cut -f1)
        awk -v d="$d" -v c="$c" -v m="$mean" -v n="$min" -v r="$rss" -v s="${size:-?}" 'BEGIN {
            printf "%-6s %-10s %7.1f (%6.1f) %10d %10s\n", d, c, m * 1000, n * 1000, r, s }'
    done
done
echo
echo "median of per-round ratios (hp2xx time / plotview time):"
for d in $drawings; do
    echo "$d: png $(median_ratio "hp-png-$d" "pv-png-$d")," \
        "pdf vs hp2xx png $(median_ratio "hp-png-$d" "pv-pdf-$d")," \
        "svg $(median_ratio "hp-svg-$d" "pv-svg-$d")," \
        "pen pdf vs hp2xx eps $(median_ratio "hp-eps-$d" "pv-penpdf-$d")," \
        "pen ps vs hp2xx eps $(median_ratio "hp-eps-$d" "pv-penps-$d")"
done
echo "load after the rounds: $(cut -d' ' -f1-3 /proc/loadavg)"

echo
echo "pen view, peak resident set size (KiB) and output size (KiB) of long curves:"
for n in ${LONG:-3000000 10000000}; do
    "$gen" "$dir" "$n"
    for f in pdf ps svg; do
        rss=$(peak_kib "'$plotview' --pen -T $f -o '$dir/long.$f' '$dir/curve-$n.plt'")
        echo "curve of $n lines, $f: peak $rss KiB, output $(du -k "$dir/long.$f" | cut -f1) KiB"
        rm -f "$dir/long.$f"
    done
    rm -f "$dir/curve-$n.plt"
done

echo
archives
