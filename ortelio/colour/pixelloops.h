// Row-parallel pixel loops for the colour modes (OpenCV's thread pool).
#pragma once

#include <opencv2/core.hpp>

#include <utility>

namespace colour {

// Calls body(row) for every row of [0, rows) in OpenCV's parallel loop. Rows are
// independent in every use; the results do not depend on the split.
template <typename Body>
void forEachRow(int rows, Body &&body)
{
    cv::parallel_for_(cv::Range(0, rows), [&](const cv::Range &range) {
        for (int r = range.start; r < range.end; ++r)
            body(r);
    });
}

} // namespace colour
