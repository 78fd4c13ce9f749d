// Row-parallel pixel loops for the colour modes (OpenCV's thread pool).
#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <cstring>
#include <utility>

namespace colour {

// Calls body(row) for every row of [0, rows) in OpenCV's parallel loop. Rows are
// independent in every use; the results do not depend on the split.
template<typename Body> void forEachRow(int rows, Body &&body)
{
    cv::parallel_for_(cv::Range(0, rows), [&](const cv::Range &range) {
        for (int r = range.start; r < range.end; ++r)
            body(r);
    });
}

// Calls body(c0, c1) for every run [c0, c1) of [0, n) where row[c] == value, in order;
// stretches without value are skipped by memchr.
template<typename Body> void forEachRunOf(const uchar *row, int n, uchar value, Body &&body)
{
    const uchar *p = row;
    const uchar *const end = row + n;
    while (p < end) {
        p = static_cast<const uchar *>(std::memchr(p, value, static_cast<size_t>(end - p)));
        if (!p)
            return;
        const uchar *q = p;
        while (q < end && *q == value)
            ++q;
        body(static_cast<int>(p - row), static_cast<int>(q - row));
        p = q;
    }
}

// Calls body(c) for every c in [0, n) where row[c] != value, in order; stretches of value
// are skipped eight bytes at a time.
template<typename Body> void forEachOther(const uchar *row, int n, uchar value, Body &&body)
{
    const std::uint64_t all = 0x0101010101010101ull * value;
    int c = 0;
    while (c < n) {
        if (c + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, row + c, sizeof word);
            if (word == all) {
                c += 8;
                continue;
            }
        }
        if (row[c] != value)
            body(c);
        ++c;
    }
}

} // namespace colour
