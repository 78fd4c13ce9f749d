#!/bin/sh
# Ortelio writes no files: no call in its sources (comments aside) opens, creates, renames or
# removes a file or folder, or writes a picture, video or data file. Names each one with file
# and line.
#   check_ortelio_writes.sh <source dir>
set -u
cd "${1:?source dir}/ortelio" || exit 2
w='(^|[^A-Za-z0-9_])'
patterns="${w}(fopen|freopen|fdopen|tmpfile|mkstemp|mkostemp|creat|rename|unlink|mkdir|rmdir|truncate)[[:space:]]*\\(
${w}(std::)?(o?fstream|filebuf|filesystem)([^A-Za-z0-9_]|$)
${w}(cv::)?(imwrite|imwritemulti|FileStorage|VideoWriter)([^A-Za-z0-9_]|$)
${w}open[[:space:]]*\\(.*O_(WRONLY|RDWR|CREAT|TRUNC|APPEND)
${w}fwrite[[:space:]]*\\(
#include[[:space:]]*<(fstream|filesystem)>"
found=$(find . -type f \( -name '*.cpp' -o -name '*.cc' -o -name '*.c' -o -name '*.h' \
    -o -name '*.hpp' -o -name '*.inl' \) -print | sort | while read -r file; do
    echo "$patterns" | while read -r pattern; do
        awk -v re="$pattern" '{
            code = $0
            if (code !~ /^[[:space:]]*#include/) sub(/\/\/.*/, "", code)
            if (code ~ re) print FILENAME ":" FNR ": " $0
        }' "$file"
    done
done | sort -u)
if [ -n "$found" ]; then
    echo "Ortelio writes files here:"
    echo "$found"
    exit 1
fi
echo "Ortelio holds no file-writing call"
