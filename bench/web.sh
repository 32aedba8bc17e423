#!/bin/sh
# The web page's benchmark, in one run: the page's gzipped size, the time
# from load to the first page of examples/graph.plt in headless Chromium, and
# the bench curve (1,000,000 steps) drawn in the page's worker against the
# native engine through the same C interface (api_time), interleaved rounds;
# then ways of reading the curve's file into a worker (bench/web_reads.js),
# alone and with 24 ms of work, about the engine's time for it.
# Usage: bench/web.sh [BUILD_DIR] [ROUNDS]   (BUILD_DIR: a native build with
# the benchmarks, default build/; the page is built into build-web/).
set -eu
. "$(dirname "$0")/common.sh"
bench_build web.sh "${1:-}"
rounds=${2:-15}
[ -x "$build/api_time" ] || { echo "web.sh: $build/api_time is missing; build first" >&2; exit 1; }
bench_need web.sh node npm chromium emcmake
"$root/web/build.sh" "$root/build-web" >/dev/null
"$root/tests/web/npm_install.sh" "$root/build-web/npm"
bench_drawings plotview-web
echo "load: $(cut -d' ' -f1 /proc/loadavg) on $(nproc) cores"
NODE_PATH="$root/build-web/npm/node_modules" node "$root/bench/web_bench.js" \
  "$root/build-web/page" "$root/examples/graph.plt" "$dir/curve.plt" "$build/api_time" "$rounds"
NODE_PATH="$root/build-web/npm/node_modules" node "$root/bench/web_reads.js" "$dir/curve.plt" 24 "$rounds"
