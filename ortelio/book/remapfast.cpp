/*
 * Checks the pictures' types and sizes, gathers the source's layout and the fill colour into one
 * Source, then hands each requested canvas row to the row kernel.
 */
#include "book/remapfast.h"

#include <opencv2/core.hpp>

#include <climits>

void remapfast::remapRows(const cv::Mat &source, const Lines &lines, const unsigned char fill[3],
                          cv::Mat &canvas, cv::Mat &value, int r0, int r1)
{
    // The kernels hold byte offsets into the source as 32-bit ints, so its rows times step must
    // fit one.
    CV_Assert(source.type() == CV_8UC3 && canvas.type() == CV_8UC3 && value.type() == CV_8UC1
              && value.size() == canvas.size()
              && static_cast<size_t>(source.rows) * source.step[0] <= static_cast<size_t>(INT_MAX));
    const Source from {
        source.data, source.step[0], source.cols, source.rows, { fill[0], fill[1], fill[2] }
    };
    for (int y = std::max(r0, 0); y < std::min(r1, canvas.rows); ++y)
        ORTELIO_SIMD_CALL(remapfast, remapRow, from, lines, y, canvas.cols, canvas.ptr<uchar>(y),
                          value.ptr<uchar>(y));
}
