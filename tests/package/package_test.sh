#!/bin/sh
# The Debian package as a user gets it: cpack -G DEB from the build folder,
# its files, fields and checksums (dpkg-deb), lintian (an error fails, every
# other tag must be explained in cmake/Packaging.cmake), the copyright file
# (python3-debian's DEP-5 reader) and changelog, and the programs unpacked by
# dpkg -x converting an example and making a hard copy together.
#
#   package_test.sh CPACK SOURCE_DIR BUILD_DIR VERSION PLOTVIEW_BIN
set -eu
cpack=$1
source=$2
build=$3
version=$4
built_plotview=$5
tmp=$(mktemp -d "${TMPDIR:-/tmp}/plotview-package-XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM
fail() { echo "package_test: $*" >&2; exit 1; }

arch=$(dpkg --print-architecture)
deb=$tmp/out/plotview_${version}_${arch}.deb
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 ||
    { cat "$tmp/cpack.log" >&2; fail "cpack -G DEB failed"; }
grep -q 'CMake Error' "$tmp/cpack.log" && { cat "$tmp/cpack.log" >&2; fail "cpack reported an error"; }
[ -f "$deb" ] || { ls "$tmp/out" >&2; fail "no $(basename "$deb")"; }

# The files: owned by root, programs 0755, the rest 0644, and nothing else.
dpkg-deb -c "$deb" >"$tmp/contents" || fail "dpkg-deb -c failed"
doc=usr/share/doc/plotview
expected=$({
    printf '%s\n' usr/bin/gcopym usr/bin/plotview usr/share/bash-completion/completions/plotview \
        $doc/LICENSE $doc/LICENSES/Hershey.txt $doc/LICENSES/Spleen.txt $doc/README.md \
        $doc/changelog.gz $doc/copyright $doc/examples/README.md \
        usr/share/man/man1/gcopym.1.gz usr/share/man/man1/plotview.1.gz
    (cd "$source" && ls docs/images/*.png examples/*.plt) | sed "s|^|$doc/|"
} | LC_ALL=C sort)
got=$(awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' "$tmp/contents" | LC_ALL=C sort)
printf '%s\n' "$expected" >"$tmp/expected"
printf '%s\n' "$got" | diff "$tmp/expected" - >&2 || fail "the package holds other files (above)"
awk '$2 != "root/root" { exit 1 }
     $1 ~ /^d/ && $1 != "drwxr-xr-x" { exit 1 }
     $1 ~ /^-/ && $6 ~ /usr\/bin\// && $1 != "-rwxr-xr-x" { exit 1 }
     $1 ~ /^-/ && $6 !~ /usr\/bin\// && $1 != "-rw-r--r--" { exit 1 }' "$tmp/contents" ||
    { cat "$tmp/contents" >&2; fail "owners or modes differ from root/root 0755/0644"; }

# The fields: Depends computed from the programs' libraries, and the ones
# loaded at run time recommended under the names of the packages that own them.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = plotview ] && [ "$(field Version)" = "$version" ] &&
    [ "$(field Architecture)" = "$arch" ] || fail "Package, Version or Architecture wrong"
depends=$(field Depends)
for lib in libc6 libpng16-16; do
    echo "$depends" | grep -Eq "(^|, )$lib( |,|$)" || fail "Depends lacks $lib: $depends"
done
echo "$depends" | grep -Eq 'sdl|cairo|chafa' && fail "a run-time library is a Depends: $depends"
owners=
for soname in libSDL2-2.0.so.0 libcairo.so.2 libchafa.so.0; do
    owner=$(dpkg -S "*/$soname" 2>/dev/null | head -n 1 | sed 's/:.*//')
    [ -n "$owner" ] || fail "no installed package owns $soname"
    owners=${owners:+$owners, }$owner
done
[ "$(field Recommends)" = "$owners" ] || fail "Recommends '$(field Recommends)', owners '$owners'"
# The description names the terminal picture and sixel; Homepage is a web
# address, the one the build was configured with.
description=$(field Description)
for word in terminal sixel window; do
    echo "$description" | grep -qi "$word" || fail "the Description does not mention $word: $description"
done
homepage=$(sed -n 's/^PLOTVIEW_HOMEPAGE:STRING=//p' "$build/CMakeCache.txt")
case "$(field Homepage)" in
    https://?*) [ "$(field Homepage)" = "$homepage" ] || fail "Homepage '$(field Homepage)', configured '$homepage'" ;;
    *) fail "no https Homepage field: '$(field Homepage)'" ;;
esac

# lintian: no error, and each tag it gives is explained beside the rules.
lintian --fail-on error --display-info --pedantic "$deb" >"$tmp/lintian" 2>&1 ||
    { cat "$tmp/lintian" >&2; fail "lintian reports an error"; }
cat "$tmp/lintian"
for tag in $(sed -n 's/^[WIPX]: plotview: \([a-z0-9-]*\).*/\1/p' "$tmp/lintian" | sort -u); do
    grep -Eq "^#   $tag: " "$source/cmake/Packaging.cmake" ||
        fail "lintian tag $tag is not explained in cmake/Packaging.cmake"
done

# The checksums cover the files as finished (after the man pages were
# compressed and the copyright written).
mkdir "$tmp/root" "$tmp/control"
dpkg -x "$deb" "$tmp/root"
dpkg-deb -e "$deb" "$tmp/control"
(cd "$tmp/root" && md5sum --quiet -c "$tmp/control/md5sums") || fail "md5sums do not match"
r=$tmp/root
for program in plotview gcopym; do
    file -b "$r/usr/bin/$program" | grep -q 'ELF.*, stripped' || fail "$program not stripped"
done

# copyright: DEP-5 as Debian's reader parses it; every Files pattern names
# source files and every licence has its text.
/usr/bin/python3 - "$r/$doc/copyright" "$source" <<'PY' || fail "copyright is not sound DEP-5"
import glob, os, sys
from debian.copyright import Copyright
with open(sys.argv[1]) as f:
    c = Copyright(f, strict=True)
texts = {p.license.synopsis for p in c.all_license_paragraphs() if p.license.text.strip()}
for p in c.all_files_paragraphs():
    for pattern in p.files:
        assert glob.glob(os.path.join(sys.argv[2], pattern)), pattern
    assert p.license.synopsis in texts, p.license.synopsis
    assert p.copyright.strip(), p.files
for needed in ("Frederic Cambus", "A. V. Hershey", "James Hurt", "the plotview developers"):
    assert needed in open(sys.argv[1]).read(), needed
PY
gzip -dc "$r/$doc/changelog.gz" >"$tmp/changelog"
[ "$(dpkg-parsechangelog -l "$tmp/changelog" -S Version)" = "$version" ] ||
    fail "the changelog's latest entry is not version $version"
for page in plotview gcopym; do
    MANWIDTH=80 man --warnings -l "$r/usr/share/man/man1/$page.1.gz" >/dev/null 2>"$tmp/man.err" &&
        [ ! -s "$tmp/man.err" ] || { cat "$tmp/man.err" >&2; fail "man cannot render $page.1.gz"; }
done

# The unpacked programs: a PNG identical to the build's own, a two-page PDF
# (cairo loaded at run time), and a hard copy through the unpacked gcopym.
mkdir "$tmp/run"
examples=$r/$doc/examples
"$r/usr/bin/plotview" -o "$tmp/run/chart.png" "$examples/chart.plt" || fail "no PNG"
"$built_plotview" -o "$tmp/run/built.png" "$source/examples/chart.plt" || fail "no PNG from the build"
cmp -s "$tmp/run/chart.png" "$tmp/run/built.png" || fail "the unpacked plotview draws another PNG"
"$r/usr/bin/plotview" -o "$tmp/run/graph.pdf" "$examples/graph.plt" || fail "no PDF"
pdfinfo "$tmp/run/graph.pdf" | grep -Eq '^Pages: +2$' || fail "graph.pdf is not two pages"
(cd "$tmp/run" && printf 'ce' | env -i PATH="$r/usr/bin" PLOTVIEW_PRN="$tmp/run/copy.ps" \
    TMPDIR="$tmp/run" SDL_VIDEODRIVER=dummy "$r/usr/bin/plotview" "$examples/chart.plt" \
    >out 2>err) || { cat "$tmp/run/err" >&2; fail "the hard copy run failed"; }
[ -s "$tmp/run/err" ] && { cat "$tmp/run/err" >&2; fail "the hard copy run wrote on stderr"; }
head -c 15 "$tmp/run/copy.ps" | grep -q '^%!PS-Adobe-3.0$' || fail "copy.ps is no PostScript page"
[ "$(grep -c '^%%Page:' "$tmp/run/copy.ps")" = 1 ] || fail "copy.ps holds not one page"
ps2pdf "$tmp/run/copy.ps" "$tmp/run/copy.pdf" && pdfinfo "$tmp/run/copy.pdf" | grep -Eq '^Pages: +1$' ||
    fail "Ghostscript does not read the hard copy as one page"
echo "package_test: ok"
