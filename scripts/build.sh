#!/usr/bin/env bash
# Installs what is missing, then configures and builds into build/.
#   (no option)  everything: the program, the tests and the benchmarks
#   --program    only the program, with only the packages it needs (scripts/run.sh); a build
#                folder configured before keeps its options
set -euo pipefail
cd "$(dirname "$0")/.."
program_only=0
for arg in "$@"; do
    case "$arg" in
        --program) program_only=1 ;;
        *) echo "usage: $0 [--program]" >&2; exit 2 ;;
    esac
done
# Compiler-cache entries keyed on paths relative to the source root: a clean clone at another
# path (as CI makes) reuses them.
export CCACHE_BASEDIR="$PWD"
# On a miss the compiler's own dependency list (-MD) keys the entry: no second preprocessor run
# per source, about a tenth of each compile.
export CCACHE_DEPEND=1
if [ "$program_only" = 1 ]; then
    scripts/install-deps.sh --program
    if [ ! -f build/CMakeCache.txt ]; then
        cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
              -DPALLARIX_BUILD_TESTS=OFF -DPALLARIX_BUILD_BENCHMARKS=OFF >/dev/null
    fi
    cmake --build build --target pallarix
    exit
fi
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DPALLARIX_BUILD_TESTS=ON -DPALLARIX_BUILD_BENCHMARKS=ON >/dev/null
cmake --build build
