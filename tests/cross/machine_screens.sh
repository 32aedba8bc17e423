#!/bin/bash
# The engine built for another machine draws every page as the native build
# does: the examples, the fuzz seeds, a seeded random corpus and the
# pixel-edge corpus (tools/corpora/pixel_edge.py). Machines:
#   aarch64  Debian's g++-aarch64-linux-gnu, static, run under qemu-aarch64;
#   wasm     Debian's emscripten, run in Node.
# Both have a binary128 long double, so the software extended number is what
# makes them exact; a second build with plain long double
# (PLOTVIEW_PLAIN_LONG_DOUBLE) must draw every pixel-edge file differently,
# or the corpus proves nothing. Pages are compared as api_pages writes them
# (raw colour codes); each page's pen view as SVG (api_pages svg) must be the
# native bytes too.
# Usage: machine_screens.sh aarch64|wasm SOURCE_DIR WORK_DIR NATIVE_API_PAGES
# Exit 77 (skipped) when the machine's compiler or runner, or python3, is missing.
set -euo pipefail
machine=$1 src=$2 builds=$3 native=$4
case $machine in
  aarch64) needs="aarch64-linux-gnu-gcc:gcc-aarch64-linux-gnu aarch64-linux-gnu-g++:g++-aarch64-linux-gnu
                  qemu-aarch64:qemu-user" ;;
  wasm) needs="emcmake:emscripten em++:emscripten node:nodejs"
        export NODE_PATH=/usr/share/nodejs ;;  # Debian's emscripten finds its modules there
  *) echo "usage: $0 aarch64|wasm SOURCE_DIR WORK_DIR NATIVE_API_PAGES" >&2; exit 2 ;;
esac
for need in $needs python3:python3; do
  command -v "${need%%:*}" >/dev/null ||
    { echo "skipped: ${need%%:*} not found (Debian: ${need#*:})"; exit 77; }
done

# One build for the machine: DIR, then its extra settings.
machine_build() {
  local dir=$1
  shift
  mkdir -p "$dir"
  local configure=(cmake -S "$src" -B "$dir" -DPLOTVIEW_ENGINE_ONLY=ON -DPLOTVIEW_WEB=OFF -DCMAKE_BUILD_TYPE=Release
                   -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "$@")
  if [ "$machine" = aarch64 ]; then
    configure+=(--toolchain "$src/cmake/aarch64-linux-gnu.cmake")
  else
    # The page driver reads and writes the real files from Node.
    configure=(emcmake "${configure[@]}" "-DCMAKE_EXE_LINKER_FLAGS=-sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1")
  fi
  if ! { "${configure[@]}" && cmake --build "$dir" -j4; } >"$dir/build.log" 2>&1; then
    cat "$dir/build.log"
    echo "machine_screens: the $machine build in $dir failed" >&2
    exit 1
  fi
}
machine_build "$builds/$machine" -DPLOTVIEW_PLAIN_LONG_DOUBLE=OFF
machine_build "$builds/$machine-plain" -DPLOTVIEW_PLAIN_LONG_DOUBLE=ON
# How a build's api_pages runs.
if [ "$machine" = aarch64 ]; then
  file "$builds/aarch64/api_pages" | grep -q 'ARM aarch64' || { echo "not an aarch64 program" >&2; exit 1; }
  run_soft=(qemu-aarch64 "$builds/aarch64/api_pages")
  run_plain=(qemu-aarch64 "$builds/aarch64-plain/api_pages")
else
  # Node's fetch would take the glue's path of the module for a URL.
  run_soft=(node --no-experimental-fetch "$builds/wasm/api_pages.js")
  run_plain=(node --no-experimental-fetch "$builds/wasm-plain/api_pages.js")
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in/examples" "$work/in/fuzz" "$work/in/random" "$work/in/edge"
cp "$src"/examples/*.plt "$work/in/examples/"
cp "$src"/tests/fuzz/corpus/* "$work/in/fuzz/"
python3 "$src/tools/corpora/random_plots.py" "$work/in/random" 300 20270104
python3 "$src/tools/corpora/pixel_edge.py" "$work/in/edge" 20 1 >/dev/null

# Pages of a corpus by one program: OUTDIR, then the program and its runner.
pages() {
  local set=$1 out=$2
  shift 2
  mkdir -p "$out"
  "$@" bytes "$out" "$work/in/$set"/* || { echo "machine_screens: $* failed on $set" >&2; exit 1; }
}

# Files of a corpus whose pages differ between two outputs (a page missing
# on one side counts), and the differing pixels.
differing() {
  python3 - "$1" "$2" <<'COUNT'
import os, sys
a, b = sys.argv[1:]
names = set(os.listdir(a)) | set(os.listdir(b))
files, pixels = set(), 0
for n in names:
    pa, pb = os.path.join(a, n), os.path.join(b, n)
    if not (os.path.exists(pa) and os.path.exists(pb)):
        files.add(n.split("-")[0]); continue
    da, db = open(pa, "rb").read(), open(pb, "rb").read()
    if da == db:
        continue
    d = sum(x != y for x, y in zip(da, db)) + abs(len(da) - len(db))
    if d:
        files.add(n.split("-")[0]); pixels += d
print(len(files), pixels, len(names))
COUNT
}

fail=0
for set in examples fuzz random edge; do
  pages "$set" "$work/out/$set/native" "$native"
  pages "$set" "$work/out/$set/soft" "${run_soft[@]}"
  pages "$set" "$work/out/$set/plain" "${run_plain[@]}"
  n_files=$(ls "$work/in/$set" | wc -l)
  read -r soft_files soft_pixels n_pages < <(differing "$work/out/$set/native" "$work/out/$set/soft")
  read -r plain_files plain_pixels _ < <(differing "$work/out/$set/native" "$work/out/$set/plain")
  echo "$set: $n_files files, $n_pages pages; $machine differs in $soft_files files ($soft_pixels pixels);" \
       "$machine with plain long double in $plain_files files ($plain_pixels pixels)"
  [ "$soft_files" = 0 ] || { echo "FAIL: $machine screens differ in $set" >&2; fail=1; }
  [ "$n_pages" -ge "$n_files" ] || { echo "FAIL: fewer pages than files in $set" >&2; fail=1; }
done
# The pen view's SVG of every page, byte for byte (the lines cut at the
# sheet's edge in the extended number, the transform's digits made exactly).
for set in examples random edge; do
  for side in native soft; do
    mkdir -p "$work/out/$set/$side-svg"
    if [ $side = native ]; then run=("$native"); else run=("${run_soft[@]}"); fi
    "${run[@]}" svg "$work/out/$set/$side-svg" "$work/in/$set"/* ||
      { echo "machine_screens: ${run[*]} svg failed on $set" >&2; exit 1; }
  done
  read -r svg_files _ svg_pages < <(differing "$work/out/$set/native-svg" "$work/out/$set/soft-svg")
  echo "$set: $svg_pages pages as SVG; $machine differs in $svg_files files"
  [ "$svg_files" = 0 ] || { echo "FAIL: $machine SVG pages differ in $set" >&2; fail=1; }
  [ "$svg_pages" -ge "$(ls "$work/in/$set" | wc -l)" ] || { echo "FAIL: fewer SVG pages than files in $set" >&2; fail=1; }
done
# The pixel-edge files must catch a plain binary128 evaluation, every one.
[ "$plain_files" = "$(ls "$work/in/edge" | wc -l)" ] ||
  { echo "FAIL: plain long double drew only $plain_files pixel-edge files differently" >&2; fail=1; }
exit $fail
