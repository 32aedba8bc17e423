#!/bin/bash
# Prepares the browser tests in OUT: the page built with emscripten
# (web/build.sh), puppeteer-core installed from the committed lock (npm ci),
# the seeded corpus with the examples (and tools/corpora/pixel_edge.py's
# files), and the program's PNG of every page; for the saved SVGs, a few of
# the files (the examples, some random and edge files, the long file, and a
# name that needs escaping) in svg-corpus/ and the program's SVG of every
# page of them in native-svg/.
# Usage: setup.sh SOURCE_DIR OUT PLOTVIEW MAKE_CORPUS
# A missing tool is named in OUT/missing, and the tests skip with that line.
set -euo pipefail
source_dir="$1"; out="$2"; plotview="$3"; make_corpus="$4"
mkdir -p "$out"
rm -f "$out/missing"
for tool in emcmake:emscripten chromium:chromium node:nodejs npm:npm; do
  if ! command -v "${tool%%:*}" >/dev/null; then
    echo "${tool%%:*} is missing (Debian: apt-get install ${tool#*:})" | tee "$out/missing"
    exit 0
  fi
done

PLOTVIEW_JOBS="${PLOTVIEW_JOBS:-4}" "$source_dir/web/build.sh" "$out/build" >/dev/null

"$source_dir/tests/web/npm_install.sh" "$out/npm"

rm -rf "$out/corpus.part" "$out/native.part"
mkdir -p "$out/corpus.part" "$out/native.part"
"$make_corpus" "$out/corpus.part" 300 20
cp "$source_dir"/examples/*.plt "$out/corpus.part/"
# The project's pixel-edge generator as well, where this tree has it.
edge_tool="$source_dir/tools/corpora/pixel_edge.py"
if [ -f "$edge_tool" ]; then
  mkdir "$out/corpus.part/tool"
  python3 "$edge_tool" "$out/corpus.part/tool" 20 1 >/dev/null
  for file in "$out/corpus.part/tool"/*.plt; do mv "$file" "$out/corpus.part/edge-tool-${file##*/}"; done
  rmdir "$out/corpus.part/tool"
fi
"$plotview" -T png -o "$out/native.part/" "$out/corpus.part"/*.plt
rm -rf "$out/svg-corpus.part" "$out/native-svg.part"
mkdir -p "$out/svg-corpus.part" "$out/native-svg.part"
for name in graph chart sampler random-0 random-37 random-74 random-111 random-148 random-185 \
            random-222 random-259 random-296 edge-0 edge-7 long-0; do
  cp "$out/corpus.part/$name.plt" "$out/svg-corpus.part/"
done
# A name of XML's special characters, an apostrophe and UTF-8: the title escaped alike.
special="$(printf 'Q&A <"sketch"> \xc3\xa9t\xc3\xa9'"'"'s.plt')"
cp "$source_dir/examples/sampler.plt" "$out/svg-corpus.part/$special"
"$plotview" -T svg -o "$out/native-svg.part/" "$out/svg-corpus.part"/*.plt
rm -rf "$out/corpus" "$out/native" "$out/svg-corpus" "$out/native-svg"
mv "$out/corpus.part" "$out/corpus"
mv "$out/native.part" "$out/native"
mv "$out/svg-corpus.part" "$out/svg-corpus"
mv "$out/native-svg.part" "$out/native-svg"
