#!/bin/sh
# check_ortelio_writes.sh on a small tree with one file writer of each kind it must name, and
# on the same tree mended: each writer is named with its file and line, words in comments and
# reading calls are not, and the mended tree passes.
#   check_ortelio_writes_faults.sh CHECK_ORTELIO_WRITES_SCRIPT
check=$(cd "$(dirname "${1:?check_ortelio_writes.sh}")" && pwd)/$(basename "$1")
tree=$(mktemp -d) || exit 2
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/ortelio/document" "$tree/ortelio/book" || exit 2
cat > "$tree/ortelio/document/clogfile.cpp" <<'END'
// Nothing here may fopen a log: the caller logs.
#include <cstdio>
void logLine(const char *text)
{
    std::FILE *file = std::fopen("D:/log.txt", "a");
    std::fputs(text, file);
}
END
cat > "$tree/ortelio/book/detect.cpp" <<'END'
#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
static void keep(const cv::Mat &cut)
{
    cv::imwrite("/tmp/cut.png", cut); // a diagnostic
    std::ofstream out("cut.txt");
    std::filesystem::rename("a", "b");
    const int fd = open("x", O_WRONLY | O_CREAT, 0600);
    fwrite(cut.data, 1, 1, stdout);
    cv::FileStorage storage("p.yml", cv::FileStorage::WRITE);
    std::ifstream in("read.txt"); // reading is allowed
    const cv::Mat m = cv::imread("in.png");
    std::remove(v.begin(), v.end(), 0);
}
END
expected="./document/clogfile.cpp:5:
./book/detect.cpp:1:
./book/detect.cpp:2:
./book/detect.cpp:6:
./book/detect.cpp:7:
./book/detect.cpp:8:
./book/detect.cpp:9:
./book/detect.cpp:10:
./book/detect.cpp:11:"
out=$(sh "$check" "$tree")
status=$?
failures=0
[ "$status" -eq 1 ] || { echo "FAIL: the check ended with $status on the faulty tree"; failures=1; }
named=$(echo "$out" | grep -o '^\./[^:]*:[0-9]*:' | sort)
if [ "$named" != "$(echo "$expected" | sort)" ]; then
    echo "FAIL: named"
    echo "$named"
    echo "instead of"
    echo "$expected"
    failures=1
fi
# Mended: only reading calls and comments are left.
cat > "$tree/ortelio/document/clogfile.cpp" <<'END'
// Nothing here may fopen a log: the caller logs.
END
cat > "$tree/ortelio/book/detect.cpp" <<'END'
#include <opencv2/imgcodecs.hpp>
static cv::Mat load() { return cv::imread("in.png"); } // never imwrite
END
sh "$check" "$tree" > /dev/null || { echo "FAIL: the mended tree is refused"; failures=1; }
[ "$failures" -eq 0 ] || exit 1
echo "every writer named, the mended tree passes"
