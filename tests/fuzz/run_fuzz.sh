#!/bin/sh
# Bounded fuzz run of the command-file target (tests/fuzz/fuzz_run.cpp).
#
#   tests/fuzz/run_fuzz.sh [SECONDS] [LIBFUZZER OPTIONS...]
#
# SECONDS defaults to 60. The target is built with clang in build-fuzz (or in
# $PLOTVIEW_FUZZ_BUILD). It runs in libFuzzer's fork mode with one worker per
# core ($PLOTVIEW_FUZZ_JOBS to change that); options given after SECONDS come
# last and so win. New inputs go to a scratch folder, not into the committed
# corpus. A crash, sanitizer report, leak or timeout (10 s for one input)
# leaves its input in <build>/fuzz-artifacts/ and makes the script fail.
# The last line says how many inputs were run; the full log is
# <build>/fuzz.log.
#
# Longer runs by hand, for example an hour:
#   tests/fuzz/run_fuzz.sh 3600
# Reproduce a finding:
#   build-fuzz/fuzz_run build-fuzz/fuzz-artifacts/crash-...
# Keep what a run found (PLOTVIEW_FUZZ_KEEP=DIR) and add the new coverage to
# the seeds:
#   build-fuzz/fuzz_run -merge=1 tests/fuzz/corpus DIR
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-60}
[ $# -gt 0 ] && shift
build=${PLOTVIEW_FUZZ_BUILD:-$root/build-fuzz}
jobs=${PLOTVIEW_FUZZ_JOBS:-$(nproc)}

mkdir -p "$build"
built=0
if [ -f "$build/CMakeCache.txt" ] || CC=clang CXX=clang++ \
        cmake -S "$root" -B "$build" -DPLOTVIEW_BENCH=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >"$build/fuzz-build.log" 2>&1; then
    cmake --build "$build" --target fuzz_run -j "$jobs" >>"$build/fuzz-build.log" 2>&1 && built=1
fi
if [ "$built" -ne 1 ]; then
    tail -n 40 "$build/fuzz-build.log" >&2
    echo "run_fuzz.sh: building $build/fuzz_run failed (log: $build/fuzz-build.log)" >&2
    exit 1
fi
if [ ! -x "$build/fuzz_run" ]; then
    echo "run_fuzz.sh: $build/fuzz_run was not built (clang with libFuzzer needed)" >&2
    exit 1
fi

scratch=${PLOTVIEW_FUZZ_KEEP:-}
if [ -z "$scratch" ]; then
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
fi
mkdir -p "$scratch" "$build/fuzz-artifacts"

# The first folder receives new inputs; the committed corpus is only read.
status=0
"$build/fuzz_run" -fork="$jobs" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=4096 -dict="$here/plot.dict" -artifact_prefix="$build/fuzz-artifacts/" \
    "$@" "$scratch" "$here/corpus" >"$build/fuzz.log" 2>&1 || status=$?
runs=$(grep -o '^#[0-9]*' "$build/fuzz.log" | tail -n 1 | tr -d '#')
if [ "$status" -ne 0 ]; then
    tail -n 60 "$build/fuzz.log" >&2
    echo "run_fuzz.sh: FINDING after ${runs:-0} inputs (status $status); see $build/fuzz-artifacts/" >&2
    exit 1
fi
echo "run_fuzz.sh: ${runs:-0} inputs in ${seconds} s, no finding"
