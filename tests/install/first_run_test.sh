#!/bin/sh
# The README's first run: ./run.sh, then ./test.sh, in one build folder. The
# configure commands are taken from the two scripts themselves and run in a
# scratch folder in that order; test.sh's configure must leave tests that
# ctest finds, and test.sh's ctest options must fail where there are none.
# Then the README's build by hand: its configure line, after run.sh's, must
# switch the tests on too, and its ctest line must fail where there are none;
# and the README says how to put build/ on PATH after the first commands.
#
#   first_run_test.sh CMAKE CTEST SOURCE_DIR
set -eu
cmake=$1
ctest=$2
source=$3
tmp=$(mktemp -d "${TMPDIR:-/tmp}/plotview-first-run-XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM
fail() { echo "first_run_test: $*" >&2; exit 1; }

# The -D settings of the first line that configures build/ in a script.
settings() {
    grep -m1 -E '^ *cmake -S [^ ]+ -B [^ ]*build[" ]' "$1" | tr ' ' '\n' | grep '^-D' | tr '\n' ' '
}
run_settings=$(settings "$source/run.sh")
test_settings=$(settings "$source/test.sh")
case "$run_settings" in *PLOTVIEW_TESTS*) ;; *) fail "run.sh: no configure line found" ;; esac
[ -n "$test_settings" ] || fail "test.sh: no configure line found"

# shellcheck disable=SC2086  # the settings are words
"$cmake" -S "$source" -B "$tmp/build" $run_settings >"$tmp/run.log" 2>&1 ||
    { cat "$tmp/run.log" >&2; fail "run.sh's configure failed"; }
# What run.sh leaves: no tests, and test.sh's ctest options refuse that.
if "$ctest" --test-dir "$tmp/build" --no-tests=error >/dev/null 2>&1; then
    fail "ctest --no-tests=error passed on a build without tests"
fi
grep -o -- '--no-tests=error' "$source/test.sh" >/dev/null || fail "test.sh: ctest without --no-tests=error"
for line in $(grep -n -E '^[^#]*\bctest --test-dir' "$source/test.sh" | grep -v -- ' -N' | cut -d: -f1); do
    sed -n "${line}p" "$source/test.sh" | grep -q -- '--no-tests=error' ||
        fail "test.sh line $line: ctest runs without --no-tests=error"
done

# shellcheck disable=SC2086
"$cmake" -S "$source" -B "$tmp/build" $test_settings >"$tmp/test.log" 2>&1 ||
    { cat "$tmp/test.log" >&2; fail "test.sh's configure failed"; }
count=$("$ctest" --test-dir "$tmp/build" -N | sed -n 's/^Total Tests: //p')
[ "${count:-0}" -gt 0 ] || fail "after run.sh then test.sh's configure, ctest finds ${count:-no} tests"

# The README's "Building by hand" block: its configure and ctest lines.
readme=$source/README.md
by_hand=$(sed -n '/^## Building by hand/,/^```$/p' "$readme" | sed -n '/^```sh$/,/^```$/p')
configure=$(echo "$by_hand" | grep -m1 -E '^cmake -S \. -B build ')
check=$(echo "$by_hand" | grep -m1 -E '^ctest --test-dir build')
[ -n "$configure" ] && [ -n "$check" ] || fail "README: no by-hand configure or ctest line"
case "$check" in *--no-tests=error*) ;; *) fail "README: the by-hand ctest lacks --no-tests=error: $check" ;; esac
readme_settings=$(echo "$configure" | sed 's/&&.*//' | tr ' ' '\n' | grep '^-D' | tr '\n' ' ')
rm -rf "$tmp/build"
# shellcheck disable=SC2086
"$cmake" -S "$source" -B "$tmp/build" $run_settings >"$tmp/run2.log" 2>&1 || fail "run.sh's configure failed"
# shellcheck disable=SC2086
"$cmake" -S "$source" -B "$tmp/build" $readme_settings >"$tmp/readme.log" 2>&1 ||
    { cat "$tmp/readme.log" >&2; fail "the README's configure failed"; }
count=$("$ctest" --test-dir "$tmp/build" -N | sed -n 's/^Total Tests: //p')
[ "${count:-0}" -gt 0 ] || fail "after run.sh then the README's by-hand configure, ctest finds ${count:-no} tests"

# Right after the first commands: build/ on PATH, or cmake --install.
first=$(sed -n '/^## Try it/,/^## Using it/p' "$readme")
echo "$first" | grep -q 'export PATH="$PWD/build:$PATH"' || fail "README: Try it does not put build/ on PATH"
echo "$first" | grep -q 'cmake --install build' || fail "README: Try it does not name cmake --install"
