#include "book/maskresize.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <vector>

namespace {

// The first and last rows of src holding a pixel that is not 0; first > last when none does.
cv::Range markedRows(const cv::Mat &src)
{
    int first = src.rows;
    int last = -1;
    for (int y = 0; y < src.rows; ++y) {
        if (cv::countNonZero(src.row(y)) > 0) {
            first = std::min(first, y);
            last = y;
        }
    }
    return cv::Range(first, last);
}

// The two source rows a destination row is taken from and the second one's weight: the centre
// of the destination row mapped back, as a linear resize maps it, clamped to the picture.
struct RowTap
{
    int r0;
    int r1;
    double w1;
};

RowTap rowTap(int d, double scale, int rows)
{
    const double f = (d + 0.5) * scale - 0.5;
    const int at = cvFloor(f);
    if (at < 0)
        return { 0, 0, 0.0 };
    if (at >= rows - 1)
        return { rows - 1, rows - 1, 0.0 };
    return { at, at + 1, f - at };
}

} // namespace

cv::Range maskresize::linear(const cv::Mat &src, cv::Mat &dst, cv::Size size)
{
    CV_Assert(src.type() == CV_8UC1 && !src.empty() && size.width > 0 && size.height > 0);
    if (size.width < src.cols || size.height < src.rows) {
        cv::resize(src, dst, size, 0, 0, cv::INTER_LINEAR);
        return cv::Range(0, size.height);
    }
    const int sh = src.rows;
    const double scaleY = static_cast<double>(sh) / size.height;
    const cv::Range marked = markedRows(src);
    dst.create(size, CV_8UC1);

    // The rows of dst taken (in part) from a marked source row.
    std::vector<RowTap> taps(static_cast<size_t>(size.height));
    int made0 = size.height;
    int made1 = 0;
    for (int dy = 0; dy < size.height; ++dy) {
        const RowTap t = rowTap(dy, scaleY, sh);
        taps[static_cast<size_t>(dy)] = t;
        if (t.r1 >= marked.start && t.r0 <= marked.end) {
            made0 = std::min(made0, dy);
            made1 = dy + 1;
        }
    }
    if (made1 <= made0) {
        dst.setTo(0);
        return cv::Range(0, 0);
    }
    dst.rowRange(0, made0).setTo(0);
    dst.rowRange(made1, size.height).setTo(0);

    // Along the rows by the resize itself, only for the source rows the made rows read; then
    // down the columns, each made row a weighted sum of two of them.
    const int first = taps[static_cast<size_t>(made0)].r0;
    const int last = taps[static_cast<size_t>(made1 - 1)].r1;
    cv::Mat across;
    cv::resize(src.rowRange(first, last + 1), across, cv::Size(size.width, last - first + 1), 0, 0,
               cv::INTER_LINEAR);
    for (int dy = made0; dy < made1; ++dy) {
        const RowTap &t = taps[static_cast<size_t>(dy)];
        cv::Mat row = dst.row(dy);
        if (t.w1 == 0.0)
            across.row(t.r0 - first).copyTo(row);
        else
            cv::addWeighted(across.row(t.r0 - first), 1.0 - t.w1, across.row(t.r1 - first), t.w1,
                            0.0, row);
    }
    return cv::Range(made0, made1);
}
