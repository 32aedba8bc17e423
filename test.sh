#!/bin/bash
# Builds plotview and runs every test: a normal build, then the whole suite
# again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$here"
tools/require-packages.sh cmake make g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev \
  libbenchmark-dev libpng-dev libsdl2-dev xvfb xauth xdotool x11-apps ghostscript \
  hyperfine hp2xx time
jobs="$(nproc)"

cmake -S . -B build -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-asan -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DPLOTVIEW_SANITIZE=ON -DPLOTVIEW_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

# A bounded fuzz run of the command-file target (clang, libFuzzer); see the
# script's header for longer runs by hand.
tests/fuzz/run_fuzz.sh 60
