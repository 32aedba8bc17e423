#!/bin/sh
# Writes the pictures in docs/images from the examples: plotview's own screen
# snapshot at the end-of-run prompt (key c), taken by a stand-in copier on
# PATH. graph.plt gives two, its first page (the part before the first page
# break) and its last. The text tests check that they are still current.
#
#   tools/examples/make_pictures.sh [BUILD_DIR]     (default: build)
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
plotview=${1:-$root/build}/plotview
[ -x "$plotview" ] || { echo "make_pictures.sh: no $plotview (build first)" >&2; exit 1; }
tmp=$(mktemp -d "${TMPDIR:-/tmp}/plotview-pictures-XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM
mkdir "$tmp/bin"
cat >"$tmp/bin/gcopym" <<'COPIER'
#!/bin/sh
cp "$PLOTVIEW_SCREEN" "$PICTURE.tmp" && mv "$PICTURE.tmp" "$PICTURE"
COPIER
chmod +x "$tmp/bin/gcopym"

# picture FILE KEYS NAME: runs FILE with the keys, keeping the snapshot as NAME.
picture() {
    (cd "$tmp" && printf "$2" | env PATH="$tmp/bin:/usr/bin:/bin" PLOTVIEW_PRN="$tmp/PRN" \
        SDL_VIDEODRIVER=dummy PICTURE="$root/docs/images/$3" "$plotview" "$1" >/dev/null)
    echo "docs/images/$3"
}

picture "$root/examples/chart.plt" 'ce' chart.png
picture "$root/examples/sampler.plt" 'ce' sampler.png
sed '/^\//,$d' "$root/examples/graph.plt" >"$tmp/graph-1.plt"
picture "$tmp/graph-1.plt" 'ce' graph-1.png
picture "$root/examples/graph.plt" '\nce' graph-2.png
