#!/bin/sh
# Configures the whole project (tests and benchmarks on) into a scratch folder where no
# clang-format can be found: configuring succeeds, says the format check is skipped, and
# leaves every other test; QZXing is found by its find module (its include folder the one
# holding QZXing.h), with no folder of it written into the build files.
#   check_configure.sh <source dir>
set -u
source_dir=$(cd "${1:?source dir}" && pwd) || exit 2
tree=$(mktemp -d) || exit 2
trap 'rm -rf "$tree"' EXIT
# Every program of the system's folders but clang-format, and those folders not searched.
# One ln a folder: a process a program took minutes on a busy machine. ln leaves a name that
# is there already (the first folder's program stays) and says so, unheard.
mkdir "$tree/bin" || exit 2
for dir in /usr/local/bin /usr/bin /bin /usr/sbin /sbin; do
    [ -d "$dir" ] || continue
    find "$dir/" -mindepth 1 -maxdepth 1 ! -name 'clang-format*' -exec ln -s -t "$tree/bin" {} + \
        2>/dev/null
done
[ -e "$tree/bin/cmake" ] || { echo "FAIL: no programs linked"; exit 1; }
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
PATH="$tree/bin" cmake -S "$source_dir" -B "$tree/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DPALLARIX_BUILD_TESTS=ON -DPALLARIX_BUILD_BENCHMARKS=ON \
    "-DCMAKE_SYSTEM_IGNORE_PATH=/usr/local/bin;/usr/bin;/bin;/usr/sbin;/sbin" \
    > "$tree/out" 2>&1
status=$?
[ "$status" -eq 0 ] || { fail "configuring ended with $status"; tail -20 "$tree/out"; }
grep -q '^CLANG_FORMAT:FILEPATH=CLANG_FORMAT-NOTFOUND$' "$tree/build/CMakeCache.txt" \
    || fail "clang-format found: $(grep '^CLANG_FORMAT' "$tree/build/CMakeCache.txt")"
grep -q 'clang-format not found: the format check (test check_format) is skipped' "$tree/out" \
    || fail "no notice of the skipped format check"
tests=$(cd "$tree/build" && PATH="$tree/bin" ctest -N)
echo "$tests" | grep -q 'check_format' && fail "check_format registered without clang-format"
echo "$tests" | grep -q 'check_layers' || fail "the other tests are missing"
include=$(sed -n 's/^QZXing_INCLUDE_DIR:PATH=//p' "$tree/build/CMakeCache.txt")
[ -f "$include/QZXing.h" ] || fail "QZXing's headers not found by its find module: '$include'"
grep -rl --include=CMakeLists.txt --include='*.cmake' '/usr/include/qzxing' "$source_dir/src" \
    "$source_dir/CMakeLists.txt" "$source_dir/cmake" && fail "QZXing's folder written by hand"
[ "$failures" -eq 0 ] || exit 1
echo "configured without clang-format; QZXing found by its find module"
