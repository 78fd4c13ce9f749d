#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
#   --sanitize  the same suite built in build-asan/ with AddressSanitizer and
#               UndefinedBehaviorSanitizer: undefined behaviour fails a test, leaks are
#               checked (only third-party leaks suppressed, tests/sanitizer/lsan.supp).
#               Four compile and four test jobs; slow.
set -euo pipefail
cd "$(dirname "$0")/.."
sanitize=0
for arg in "$@"; do
    case "$arg" in
        --sanitize) sanitize=1 ;;
        *) echo "usage: $0 [--sanitize]" >&2; exit 2 ;;
    esac
done
# The compiler cache stays where it is: the scratch folders below are for the tests only.
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ccache}"
# Qt tests run without a display and keep their files out of the real home.
export QT_QPA_PLATFORM=offscreen
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache"
if [ "$sanitize" = 0 ]; then
    scripts/build.sh
    # Three tests a core: much of the suite waits on cameras, timers and helper processes
    # rather than computing.
    ctest --test-dir build --output-on-failure -j "$((3 * $(nproc)))" --timeout 600
    exit
fi
export CCACHE_BASEDIR="$PWD" CCACHE_DEPEND=1
scripts/install-deps.sh
# With debug information ccache keys each object on the build folder's path too, unless the
# debug paths are mapped below the base directory: then a clone at another path reuses it.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS="-fdebug-prefix-map=$PWD=." \
      -DPALLARIX_SANITIZE=address,undefined -DPALLARIX_BUILD_BENCHMARKS=OFF >/dev/null
# The Qt tests set these themselves; helper programs, Ortelio's tests and the test listings
# made while building inherit them from here. Suppressions match a leak by the libraries on
# its allocation stack, which only full stacks show.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:fast_unwind_on_malloc=0"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cmake --build build-asan -j 4
ctest --test-dir build-asan --output-on-failure -j 4 --timeout 1800
