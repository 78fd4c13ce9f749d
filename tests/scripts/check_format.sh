#!/bin/sh
# Checks every tracked C++ source and header (.cpp, .h, .hpp) of the source tree against the
# committed .clang-format; fails naming the files that differ.
# check_format.sh <source dir> [clang-format]
set -u
cd "$1" || exit 2
format=${2:-clang-format}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
git ls-files -z -- '*.cpp' '*.h' '*.hpp' | xargs -0 -r -n 50 "$format" --dry-run --Werror 2>"$log"
files=$(sed -n 's/^\([^ :][^:]*\.\(cpp\|h\|hpp\)\):[0-9]*:[0-9]*: .*/\1/p' "$log" | sort -u)
if [ -n "$files" ]; then
    echo "Not formatted as .clang-format says (run clang-format -i on them):"
    echo "$files"
    exit 1
fi
if [ -s "$log" ]; then
    cat "$log"
    exit 1
fi
echo "every C++ file is formatted"
