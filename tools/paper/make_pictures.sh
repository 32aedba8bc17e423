#!/bin/sh
# Writes the paper pictures of the README and the examples gallery: a printed
# page (the bundled copier's PostScript job for examples/chart.plt, key c,
# rendered by Ghostscript), the pen view of the same file (the convert mode's
# PDF, rendered alike), the pen view of graph.plt's second page alone
# (--pages 2) and the chart's pen view with pens of two widths (--pen-width),
# all at 120 dpi, two device pixels a screen pixel. The convert tests check
# that they are still current.
#
#   tools/paper/make_pictures.sh [BUILD_DIR [OUT_DIR]]   (default: build, docs/images)
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
out=${2:-$root/docs/images}
for p in plotview gcopym; do
    [ -x "$build/$p" ] || { echo "make_pictures.sh: no $build/$p (build first)" >&2; exit 1; }
done
command -v gs >/dev/null || { echo "make_pictures.sh: no gs (apt-get install ghostscript)" >&2; exit 1; }
tmp=$(mktemp -d "${TMPDIR:-/tmp}/plotview-paper-XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM
mkdir "$tmp/bin"
ln -s "$build/gcopym" "$tmp/bin/gcopym"

# render FILE NAME: the first page of a PostScript or PDF file as OUT_DIR/NAME.
render() {
    gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r120 -dFirstPage=1 -dLastPage=1 \
        -sOutputFile="$tmp/$2" "$1"
    mv "$tmp/$2" "$out/$2.tmp" && mv "$out/$2.tmp" "$out/$2"
    echo "$out/$2"
}

(cd "$tmp" && printf 'ce' | env -u PLOTVIEW_INKS PATH="$tmp/bin:/usr/bin:/bin" \
    PLOTVIEW_PRN="$tmp/job.ps" SDL_VIDEODRIVER=dummy "$build/plotview" "$root/examples/chart.plt" >/dev/null)
render "$tmp/job.ps" printed-chart.png
env -u PLOTVIEW_INKS "$build/plotview" --pen -o "$tmp/pen.pdf" "$root/examples/chart.plt"
render "$tmp/pen.pdf" pen-chart.png
env -u PLOTVIEW_INKS "$build/plotview" --pen --pages 2 -o "$tmp/graph.pdf" "$root/examples/graph.plt"
render "$tmp/graph.pdf" pen-graph-page-2.png
env -u PLOTVIEW_INKS "$build/plotview" --pen --pen-width 0.25,1.2,0.35,0.35,0.35,0.35,0.35,0.35 \
    -o "$tmp/widths.pdf" "$root/examples/chart.plt"
render "$tmp/widths.pdf" pen-widths-chart.png
