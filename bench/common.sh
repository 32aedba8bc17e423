# Shared start of the whole-process benchmarks, sourced by them (POSIX sh):
# the build folder, the tools they need and the drawings in a temporary
# folder that goes at exit (KEEP=1 keeps it).

# bench_build NAME [BUILD_DIR]: sets root, build (absolute, default build/),
# plotview and gen, and fails when either program is not built.
bench_build() {
    root=$(cd "$(dirname "$0")/.." && pwd)
    build=${2:-$root/build}
    case $build in /*) ;; *) build=$(pwd)/$build ;; esac
    plotview=$build/plotview
    gen=$build/gen_plots
    for bin in "$plotview" "$gen"; do
        [ -x "$bin" ] || { echo "$1: $bin is missing; build first" >&2; exit 1; }
    done
}

# bench_need NAME TOOL...: fails when a tool is missing, naming the Debian
# packages (the tools' own names).
bench_need() {
    name=$1
    shift
    packages=
    for tool in "$@"; do packages="$packages ${tool##*/}"; done
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || {
            echo "$name: $tool is missing (apt-get install$packages)" >&2
            exit 1
        }
    done
}

# bench_drawings PREFIX: sets dir, a new temporary folder named after PREFIX,
# and writes the benchmark drawings into it.
bench_drawings() {
    dir=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
    if [ "${KEEP:-0}" = 1 ]; then
        echo "drawings kept in $dir"
    else
        trap 'rm -rf "$dir"' EXIT
    fi
    "$gen" "$dir"
}
