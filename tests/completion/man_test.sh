#!/bin/bash
# The man pages as man(1) shows them (Debian package man-db): no warning from
# man --warnings, no font escape showing literally, a SYNOPSIS that lists
# every option of plotview --help, every option's entry a paragraph of its
# own, and the --pages entry saying what the program does when no page is
# selected.
#
#   man_test.sh SOURCE_DIR PLOTVIEW_BIN
set -u
source=$1 plotview=$2
tmp=$(mktemp -d "${TMPDIR:-/tmp}/plotview-man-XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM
failures=0
fail() { echo "man_test: $*" >&2; failures=$((failures + 1)); }
export MANWIDTH=80 LC_ALL=C.UTF-8

for page in plotview gcopym; do
    src=$source/man/$page.1
    man --warnings -l "$src" >"$tmp/$page.txt" 2>"$tmp/$page.warnings" || fail "$page.1: man failed"
    [ -s "$tmp/$page.warnings" ] && fail "$page.1: man --warnings says: $(cat "$tmp/$page.warnings")"
    col -bx <"$tmp/$page.txt" >"$tmp/$page.plain"
    # Control bytes in the source (a form feed where \f was meant), and
    # font escapes that reach the reader.
    LC_ALL=C grep -n '[[:cntrl:]]' "$src" | grep -v $'^[0-9]*:\t' | head -3 | while read -r line; do
        fail "$page.1: a control byte: $line"
    done
    grep -n -e '\\f' -e '\bI[A-Z]\{2,\}P\b' "$tmp/$page.plain" | head -3 | while read -r line; do
        fail "$page.1: a font escape shows literally: $line"
    done
done

# The options --help lists: the lines that begin with an option.
"$plotview" --help >"$tmp/help" || fail "plotview --help failed"
options=$(grep -E '^  +-' "$tmp/help" |
    sed -E 's/^ +((-[A-Za-z])(, )?)?(--[a-z][a-z-]*)?.*/\2 \4/' | tr ' ' '\n' | grep -E '^-' | sort -u)
[ "$(echo "$options" | wc -l)" -ge 10 ] || fail "too few options found in --help: $options"
synopsis=$(sed -n '/^SYNOPSIS/,/^DESCRIPTION/p' "$tmp/plotview.plain")
entries=$(sed -n '/^OPTIONS/,/^CONVERT MODE/p' "$tmp/plotview.plain" | grep -E '^       -')
for o in $options; do
    echo "$synopsis" | grep -qE -- "(^|[^a-z-])$o([^a-z-]|$)" || fail "SYNOPSIS lacks $o"
    # Each an entry of its own: a tag line at the paragraph's indent.
    echo "$entries" | grep -qE -- "(^       |, )$o([^a-z-]|$)" || fail "OPTIONS has no entry for $o"
done

# --pages naming no page of the file: nothing is written, as the entry says.
cd "$tmp" || exit 1
"$plotview" --pages 9 -o - -T pdf "$source/examples/graph.plt" >out.pdf 2>/dev/null
[ -s out.pdf ] && fail "--pages 9 of two pages wrote $(wc -c <out.pdf) bytes to standard output"
"$plotview" --pages 9 -o none.pdf "$source/examples/graph.plt" 2>/dev/null
[ -e none.pdf ] && fail "--pages 9 of two pages made none.pdf"
pages=$(sed -n '/^       --pages LIST/,/^       --/p' "$tmp/plotview.plain" | tr -s '[:space:]' ' ')
case "$pages" in
    *"nothing is written"*"standard output gets no bytes"*) ;;
    *) fail "the --pages entry does not say that nothing is written: $pages" ;;
esac

[ "$failures" -eq 0 ] || { echo "man_test: $failures failures" >&2; exit 1; }
echo "man_test: ok"
