#!/bin/bash
# Builds plotview and runs every test: a normal build, then the builds a
# packager makes (Release with g++ and with clang, warnings as errors here as
# in every build of this script; a configure without GoogleTest; plotview as
# a subproject), the suite with the software extended number forced, then
# the whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer,
# and a bounded fuzz run. The first suite builds the engine for aarch64 and
# WebAssembly too and compares their pages with the native ones.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$here"
tools/require-packages.sh cmake make g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev \
  libbenchmark-dev libpng-dev zlib1g-dev libsdl2-dev xvfb xauth xdotool x11-apps openbox ghostscript \
  libcairo2-dev poppler-utils librsvg2-bin hyperfine hp2xx time man-db python3 valgrind cups \
  cups-daemon cups-client cups-core-drivers cups-filters-core-drivers printer-driver-cups-pdf \
  util-linux dpkg-dev lintian file python3-debian bash-completion pkg-config gzip \
  libchafa0 libchafa-dev libsixel-bin tmux screen xterm xfonts-base kitty netpbm openssh-server openssh-client \
  parallel rsync g++-aarch64-linux-gnu qemu-user emscripten chromium nodejs tzdata
# npm (the web page's tests install puppeteer-core with it): Debian's
# package, unless the installed nodejs brings its own.
command -v npm >/dev/null || tools/require-packages.sh npm
# PLOTVIEW_JOBS caps the parallel jobs on a shared machine (default: all cores).
jobs="${PLOTVIEW_JOBS:-$(nproc)}"

# The tests are switched on explicitly: run.sh configures build/ without
# them, and the cache would keep that. Every ctest here fails on no tests.
cmake -S . -B build -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DPLOTVIEW_TESTS=ON -DPLOTVIEW_BENCH=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure --no-tests=error -j"$jobs"

# Release with each compiler: a newer warning or an optimiser's false
# positive shows up here, not in a packager's build. The g++ one is built
# with Debian's flags (dpkg-buildflags, all hardening; CMake reads no
# CPPFLAGS) as a Debian package is, and its package is built and checked.
for cc in gcc clang; do
  if [ "$cc" = gcc ]; then cxx=g++; else cxx=clang++; fi
  flags=()
  if [ "$cc" = gcc ]; then
    debian() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
    flags=("-DCMAKE_C_FLAGS=$(debian CFLAGS) $(debian CPPFLAGS)"
           "-DCMAKE_CXX_FLAGS=$(debian CXXFLAGS) $(debian CPPFLAGS)"
           "-DCMAKE_EXE_LINKER_FLAGS=$(debian LDFLAGS)")
  fi
  CC=$cc CXX=$cxx cmake -S . -B "build-release-$cc" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "${flags[@]}" >/dev/null
  cmake --build "build-release-$cc" -j"$jobs"
done
ctest --test-dir build-release-gcc --output-on-failure --no-tests=error -R '^package_deb$'

# The software extended number forced on x86-64 (PLOTVIEW_SOFT_EXTENDED):
# the whole suite passes with it, but for the other machines' screens, which
# the first ctest compared with the x87 pages already. A fast developer
# build: the suite, not the optimiser, is what it checks.
cmake -S . -B build-soft -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DPLOTVIEW_TESTS=ON -DPLOTVIEW_BENCH=OFF \
  -DPLOTVIEW_SOFT_EXTENDED=ON -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g" \
  "-DCMAKE_C_FLAGS_DEBUG=-O1 -g" -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=OFF >/dev/null
cmake --build build-soft -j"$jobs"
ctest --test-dir build-soft --output-on-failure --no-tests=error -j"$jobs" -E '^(aarch64|wasm)_screens$'

# Without GoogleTest (hidden from find_package): the configure succeeds, says
# once that the tests are off, and plotview builds.
cmake -S . -B build-nogtest -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  >build-nogtest.log 2>&1 || { cat build-nogtest.log >&2; exit 1; }
mv build-nogtest.log build-nogtest/configure.log
[ "$(grep -c 'GoogleTest not found (Debian: libgtest-dev), tests switched off' build-nogtest/configure.log)" = 1 ] \
  || { cat build-nogtest/configure.log >&2; echo "test.sh: no single tests-off message" >&2; exit 1; }
ctest --test-dir build-nogtest -N | grep -q '^Total Tests: 0$'
cmake --build build-nogtest -j"$jobs" --target plotview gcopym

# As a subproject of another project the tests and benchmarks default to off.
mkdir -p build-sub/outer
printf 'cmake_minimum_required(VERSION 3.25)\nproject(outer C CXX)\nadd_subdirectory("%s" plotview)\n' \
  "$here" >build-sub/outer/CMakeLists.txt
cmake -S build-sub/outer -B build-sub/build -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
grep -q '^PLOTVIEW_TESTS:BOOL=OFF$' build-sub/build/CMakeCache.txt
grep -q '^PLOTVIEW_BENCH:BOOL=OFF$' build-sub/build/CMakeCache.txt
cmake --build build-sub/build -j"$jobs" --target plotview gcopym

cmake -S . -B build-asan -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DPLOTVIEW_SANITIZE=ON -DPLOTVIEW_TESTS=ON \
  -DPLOTVIEW_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure --no-tests=error -j"$jobs" \
  -E '^(aarch64|wasm)_screens$'

# A bounded fuzz run of the command-file target (clang, libFuzzer); see the
# script's header for longer runs by hand.
PLOTVIEW_FUZZ_JOBS="${PLOTVIEW_FUZZ_JOBS:-$jobs}" tests/fuzz/run_fuzz.sh 60
