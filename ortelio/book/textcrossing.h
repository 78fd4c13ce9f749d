// Whether text runs across a line where a book is to be split in two: both book paths accept
// a split only where no text line crosses it (the gutter).
#pragma once

#include <opencv2/core.hpp>

#include <algorithm>

namespace textcrossing {

// A narrow run of grey values across the split line holds a dark stroke against its own
// paper: a text line crosses there.
inline bool strokeAcross(const uchar *from, const uchar *to)
{
    const auto [lo, hi] = std::minmax_element(from, to);
    return *hi > 60 && *lo < 0.5 * *hi;
}

// Share of the rows in the middle three fifths of grey (8-bit, one channel) where a text line
// crosses columns [x0, x1); 1 when the band or the rows are empty.
inline double crossedShare(const cv::Mat &grey, int x0, int x1)
{
    x0 = std::max(x0, 0);
    x1 = std::min(x1, grey.cols);
    const int y0 = grey.rows / 5;
    const int y1 = grey.rows - grey.rows / 5;
    if (x1 <= x0 || y1 <= y0)
        return 1.0;
    int crossed = 0;
    for (int y = y0; y < y1; ++y) {
        const uchar *g = grey.ptr<uchar>(y);
        crossed += strokeAcross(g + x0, g + x1);
    }
    return static_cast<double>(crossed) / (y1 - y0);
}

// More than this share of crossed rows: the split runs through text, not a gutter.
constexpr double kMostCrossed = 0.06;

} // namespace textcrossing
