#!/bin/sh
# The README's first run: ./run.sh, then ./test.sh, in one build folder. The
# configure commands are taken from the two scripts themselves and run in a
# scratch folder in that order; test.sh's configure must leave tests that
# ctest finds, and test.sh's ctest options must fail where there are none.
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
