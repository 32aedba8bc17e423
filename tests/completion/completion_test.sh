#!/bin/bash
# The bash completion, loaded with bash-completion's helpers into this
# non-interactive bash: what it offers for a table of partial command lines,
# that its option lists equal plotview --help and the options table, and that
# an interactive bash (on a pseudo-terminal) loads it from the installed tree.
#
#   completion_test.sh SOURCE_DIR PLOTVIEW_BIN CMAKE BUILD_DIR
set -u
source=$1 plotview=$2 cmake=$3 build=$4
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/plotview-completion-XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM
failures=0
fail() { echo "completion_test: $*" >&2; failures=$((failures + 1)); }

# shellcheck disable=SC1091
. /usr/share/bash-completion/bash_completion || { echo "no bash-completion" >&2; exit 1; }
# shellcheck source=../../completion/plotview.bash
. "$source/completion/plotview.bash"

# Sets the COMP_ variables as readline would for LINE with the cursor at its
# end (blanks end a word, "=" is a word of its own), runs the completion and
# prints the sorted offers on one line.
offers() {
    local line=$1
    COMP_LINE=$line
    COMP_POINT=${#line}
    read -ra COMP_WORDS <<<"${line//=/ = }"
    [[ $line == *' ' ]] && COMP_WORDS+=('')
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _plotview plotview "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//'
}

mkdir -p "$tmp/files/out dir" "$tmp/files/pngs"
touch "$tmp/files/chart.plt" "$tmp/files/graph.plt" "$tmp/files/notes.txt"
cd "$tmp/files" || exit 1

# line | what is offered
table=$(cat <<'TABLE'
plotview -|--help --jobs --output --pages --paper --pen --pen-width --scale --version -T -h -j -o
plotview --pa|--pages --paper
plotview --pen|--pen --pen-width
plotview --v|--version
plotview -T |pdf png ps sixel svg
plotview -T p|pdf png ps
plotview -o x.png -T s|sixel svg
plotview -Ts|-Tsixel -Tsvg
plotview --paper |a4 letter
plotview --paper=l|letter
plotview --pap l|letter
plotview --pages |
plotview --scale 2|
plotview -j |
plotview --pen-width=|
plotview -o g|graph.plt
plotview --output=p|pngs
plotview -o ou|out dir
plotview g|graph.plt
plotview |chart.plt graph.plt notes.txt out dir pngs
plotview -o pngs/ -T png c|chart.plt
plotview -o x.pdf -- -|
plotview --pen -o x.svg ch|chart.plt
plotview --bogus=|
TABLE
)
while IFS='|' read -r line want; do
    got=$(offers "$line")
    [[ $got == "$want" ]] || fail "'$line': offered '$got', expected '$want'"
done <<<"$table"

# The lists equal what plotview says it reads: its --help (the options, and
# which take a value: those written with one, -o OUT or --output=OUT) and the
# long options table of the command line reader.
help=$("$plotview" --help) || fail "plotview --help failed"
entries=$(grep -oE '^ +(-[A-Za-z](, --[a-z-]+)?|--[a-z-]+)([= ][A-Z]+)?' <<<"$help")
[ -n "$entries" ] || fail "no options found in plotview --help"
words() { tr ' \n' '\n\n' | grep . | LC_ALL=C sort | tr '\n' ' '; }
help_all=$(grep -oE -- '-{1,2}[A-Za-z][a-z-]*' <<<"$entries" | words)
help_valued=$(grep -E '[= ][A-Z]+$' <<<"$entries" | grep -oE -- '-{1,2}[A-Za-z][a-z-]*' | words)
[[ $(words <<<"$_plotview_options") == "$help_all" ]] ||
    fail "options '$_plotview_options' differ from --help's: $help_all"
[[ $(words <<<"$_plotview_valued") == "$help_valued" ]] ||
    fail "options with values '$_plotview_valued' differ from --help's: $help_valued"

table_src=$(grep -oE '\{"[a-z-]+", (true|false)\}' "$source/src/run/options.cpp")
[ -n "$table_src" ] || fail "no long options table found in src/run/options.cpp"
table_all=$(sed -E 's/\{"([a-z-]+)".*/--\1/' <<<"$table_src" | words)
table_valued=$(grep true <<<"$table_src" | sed -E 's/\{"([a-z-]+)".*/--\1/' | words)
[[ $(grep -oE -- '--[a-z-]+' <<<"$_plotview_options" | words) == "$table_all" ]] ||
    fail "long options differ from the options table: $table_all"
[[ $(grep -oE -- '--[a-z-]+' <<<"$_plotview_valued" | words) == "$table_valued" ]] ||
    fail "long options with values differ from the options table: $table_valued"

# The values: the formats -T reads (its table) and the paper sizes --help names.
formats=$(grep -E 'formats\[\] = ' "$source/src/run/options.cpp" | grep -oE '"[a-z]+"' | tr -d '"' | words)
[ -n "$formats" ] || fail "no formats table found in src/run/options.cpp"
[[ $(words <<<"$_plotview_formats") == "$formats" ]] ||
    fail "formats '$_plotview_formats' differ from the reader's: $formats"
papers=$(grep -E -- '^ +--paper SIZE' <<<"$help" | sed -E 's/.*--paper SIZE +//; s/,.*//; s/\([^)]*\)//g; s/ or / /' |
    tr -d ',' | words)
[[ $(words <<<"$_plotview_papers") == "$papers" ]] ||
    fail "paper sizes '$_plotview_papers' differ from --help's: $papers"

# An interactive bash finds the installed script by itself (bash-completion
# looks under each XDG_DATA_DIRS entry) and completes with it: Tab twice
# lists the formats, Tab once finishes a unique option.
"$cmake" --install "$build" --prefix "$tmp/prefix" >"$tmp/install.log" 2>&1 ||
    { cat "$tmp/install.log" >&2; fail "cmake --install failed"; }
/usr/bin/python3 "$here/tab_keys.py" "$tmp/prefix" \
    'plotview -T p\t\t' 'pdf png ps' 'plotview --pap\t' 'plotview --paper ' ||
    fail "an interactive bash did not complete with the installed script"

[ "$failures" -eq 0 ] || exit 1
echo "completion_test: ok"
