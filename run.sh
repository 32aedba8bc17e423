#!/bin/bash
# Builds plotview and shows a plot file (default: the bundled example).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/tools/require-packages.sh" cmake make g++ libpng-dev libsdl2-dev libcairo2-dev libchafa-dev
cmake -S "$here" -B "$here/build" -DPLOTVIEW_TESTS=OFF -DPLOTVIEW_BENCH=OFF >/dev/null
cmake --build "$here/build" -j"$(nproc)" >/dev/null
# build/ on PATH so that the bundled screen copier gcopym is found.
PATH="$here/build:$PATH" exec "$here/build/plotview" "${1:-$here/examples/graph.plt}"
