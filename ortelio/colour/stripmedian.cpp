#include "colour/stripmedian.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace colour {

void medianBlurStrips(const cv::Mat &src, cv::Mat &dst, int ksize)
{
    const int half = ksize / 2;
    // A strip computes at least 2 * ksize rows, so the overlap costs at most half again.
    const int strips = std::min(cv::getNumThreads(), src.rows / (2 * ksize));
    if (strips < 2) {
        cv::medianBlur(src, dst, ksize);
        return;
    }
    // Into dst's own buffer when it has one of the right size (not src's).
    if (dst.data == src.data)
        dst.release();
    dst.create(src.size(), src.type());
    cv::Mat out = dst;
    cv::parallel_for_(cv::Range(0, strips), [&](const cv::Range &range) {
        for (int s = range.start; s < range.end; ++s) {
            const int y0 = src.rows * s / strips, y1 = src.rows * (s + 1) / strips;
            const int top = std::max(0, y0 - half), bottom = std::min(src.rows, y1 + half);
            cv::Mat part;
            cv::medianBlur(src.rowRange(top, bottom), part, ksize);
            part.rowRange(y0 - top, y1 - top).copyTo(out.rowRange(y0, y1));
        }
    });
}

} // namespace colour
