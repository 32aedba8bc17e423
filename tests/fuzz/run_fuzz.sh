#!/bin/sh
# Bounded fuzz run of the command-file target (tests/fuzz/fuzz_run.cpp).
#
#   tests/fuzz/run_fuzz.sh [SECONDS] [LIBFUZZER OPTIONS...]
#
# SECONDS defaults to 60. The target is built with clang in build-fuzz (or in
# $PLOTVIEW_FUZZ_BUILD). New inputs found go to a scratch folder, not into the
# committed corpus; a crash, leak, sanitizer report or timeout leaves its input
# in <build>/fuzz-artifacts/ and makes the script fail. The executions done are
# in the final "stat::number_of_executed_units" line.
#
# Longer runs by hand, for example an hour on 8 cores:
#   tests/fuzz/run_fuzz.sh 3600 -jobs=8 -workers=8
# Reproduce a finding:   build-fuzz/fuzz_run build-fuzz/fuzz-artifacts/crash-...
# Keep what a long run found as seeds:  set PLOTVIEW_FUZZ_KEEP=DIR and merge later
#   with  build-fuzz/fuzz_run -merge=1 tests/fuzz/corpus DIR
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-60}
[ $# -gt 0 ] && shift
build=${PLOTVIEW_FUZZ_BUILD:-$root/build-fuzz}

if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DPLOTVIEW_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target fuzz_run -j "$(nproc)" >/dev/null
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
"$build/fuzz_run" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=4096 -dict="$here/plot.dict" -print_final_stats=1 \
    -artifact_prefix="$build/fuzz-artifacts/" "$@" "$scratch" "$here/corpus"
