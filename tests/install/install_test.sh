#!/bin/sh
# The install as a packager makes it: cmake --install into a temporary prefix
# and into a DESTDIR stage. Checks the installed files (and nothing more),
# the licence notices, the pictures the installed READMEs show, that the
# installed programs run and make a hard copy, and that man renders both
# pages without a warning.
#
#   install_test.sh CMAKE SOURCE_DIR BUILD_DIR VERSION
set -eu
cmake=$1
source=$2
build=$3
version=$4
tmp=$(mktemp -d "${TMPDIR:-/tmp}/plotview-install-XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM
fail() { echo "install_test: $*" >&2; exit 1; }

# The fixed files, the source's pictures and examples under the doc folder.
expected=$({
    printf '%s\n' bin/gcopym bin/plotview share/bash-completion/completions/plotview \
        share/doc/plotview/LICENSE \
        share/doc/plotview/LICENSES/Hershey.txt share/doc/plotview/LICENSES/Spleen.txt \
        share/doc/plotview/README.md share/doc/plotview/examples/README.md \
        share/man/man1/gcopym.1 share/man/man1/plotview.1
    (cd "$source" && ls docs/images/*.png examples/*.plt) | sed 's|^|share/doc/plotview/|'
} | LC_ALL=C sort)

"$cmake" --install "$build" --prefix "$tmp/prefix" >"$tmp/install.log" 2>&1 ||
    { cat "$tmp/install.log" >&2; fail "cmake --install --prefix failed"; }
got=$(cd "$tmp/prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$got" = "$expected" ] || fail "installed files differ:
$got"

# A packager's staged install: the same files under DESTDIR and the prefix.
DESTDIR="$tmp/stage" "$cmake" --install "$build" --prefix /usr >"$tmp/stage.log" 2>&1 ||
    { cat "$tmp/stage.log" >&2; fail "DESTDIR install failed"; }
got=$(cd "$tmp/stage/usr" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$got" = "$expected" ] || fail "staged files differ:
$got"

p=$tmp/prefix
[ -x "$p/bin/plotview" ] && [ -x "$p/bin/gcopym" ] || fail "programs not executable"
grep -q 'Copyright (c) 2026 the plotview developers' "$p/share/doc/plotview/LICENSE" ||
    fail "LICENSE lacks the copyright line"
grep -q 'Frederic Cambus' "$p/share/doc/plotview/LICENSES/Spleen.txt" ||
    fail "Spleen notice missing"
grep -q 'originally created by Dr. A. V. Hershey' "$p/share/doc/plotview/LICENSES/Hershey.txt" ||
    fail "Hershey acknowledgement missing"

# Every picture the installed READMEs show is installed where its link points.
for readme in "$p/share/doc/plotview/README.md" "$p/share/doc/plotview/examples/README.md"; do
    links=$(grep -o '!\[[^]]*\]([^)]*)' "$readme" | sed 's/.*(\(.*\))/\1/')
    [ -n "$links" ] || fail "$readme shows no picture"
    for link in $links; do
        [ -f "$(dirname "$readme")/$link" ] || fail "$readme: $link is not installed"
    done
done

# The version: the programs and both pages carry the project's.
[ "$("$p/bin/plotview" --version)" = "plotview $version" ] || fail "plotview --version"
[ "$("$p/bin/gcopym" --version)" = "gcopym (plotview) $version" ] || fail "gcopym --version"
for page in plotview gcopym; do
    th=$(grep '^\.TH ' "$p/share/man/man1/$page.1")
    echo "$th" | grep -Eq "^\.TH [A-Z]+ 1 \"[0-9]{4}-[0-9]{2}-[0-9]{2}\" \"plotview $version\"" ||
        fail "$page.1: .TH without a date or with another version: $th"
    MANWIDTH=80 man --warnings -l "$p/share/man/man1/$page.1" >"$tmp/$page.txt" 2>"$tmp/$page.err" ||
        fail "man cannot render $page.1 (Debian package man-db)"
    [ -s "$tmp/$page.err" ] && { cat "$tmp/$page.err" >&2; fail "man warns about $page.1"; }
    grep -q '^NAME' "$tmp/$page.txt" || fail "$page.1 renders without a NAME section"
done

# The installed programs work together: one hard copy through the installed
# copier found on PATH lands in the printer file as a PostScript page.
mkdir "$tmp/run"
printf 'M100,100\nD2000,1500\n' >"$tmp/run/plot.plt"
(cd "$tmp/run" && printf 'ce' | env -i PATH="$p/bin:/usr/bin:/bin" TMPDIR="$tmp/run" \
    SDL_VIDEODRIVER=dummy "$p/bin/plotview" plot.plt >out 2>err) || fail "installed plotview failed"
[ -s "$tmp/run/err" ] && { cat "$tmp/run/err" >&2; fail "installed plotview wrote on stderr"; }
head -c 4 "$tmp/run/PRN" | grep -q '^%!PS' || fail "no PostScript page from the installed copier"
echo "install_test: ok"
