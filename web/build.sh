#!/bin/bash
# Builds the web page with Debian's emscripten, offline: build-web/page/
# (index.html and its files for a static host, plotview.html for file://).
# Usage: web/build.sh [BUILD_DIR]   (default: build-web beside web/)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/build-web}"
command -v emcmake >/dev/null \
  || { echo "build.sh: emscripten is missing (Debian: apt-get install emscripten)" >&2; exit 1; }
# Debian's emscripten finds its JavaScript modules (acorn...) only here.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
emcmake cmake -S "$root" -B "$out" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >"$out.configure.log" 2>&1 \
  || { cat "$out.configure.log" >&2; exit 1; }
rm -f "$out.configure.log"
cmake --build "$out" -j"${PLOTVIEW_JOBS:-$(nproc)}"
echo "build.sh: the page is $out/page/index.html (one file: $out/page/plotview.html)"
