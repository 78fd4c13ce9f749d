#!/usr/bin/env bash
# Installs what is missing, then configures and builds everything into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
# Compiler-cache entries keyed on paths relative to the source root: a clean clone at another
# path (as CI makes) reuses them.
export CCACHE_BASEDIR="$PWD"
# On a miss the compiler's own dependency list (-MD) keys the entry: no second preprocessor run
# per source, about a tenth of each compile.
export CCACHE_DEPEND=1
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build
