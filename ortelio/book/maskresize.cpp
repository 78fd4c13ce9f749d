#include "book/maskresize.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <vector>

namespace {

// The resize's fixed point: weights in 11 bits, sums of two in 22.
constexpr int kOne = 2048;

// The first and last rows of src holding a pixel that is not 0; first > last when none does.
cv::Range markedRows(const cv::Mat &src)
{
    int first = src.rows;
    int last = -1;
    for (int y = 0; y < src.rows; ++y) {
        const uchar *s = src.ptr<uchar>(y);
        if (std::any_of(s, s + src.cols, [](uchar v) { return v != 0; })) {
            first = std::min(first, y);
            last = y;
        }
    }
    return cv::Range(first, last);
}

// Source position and its two weights along one side, as the resize takes them: the centre
// of the destination pixel mapped back, its whole part the first of the two pixels.
struct Tap
{
    int at;
    short w0;
    short w1;
};

Tap tap(int d, double scale)
{
    float f = static_cast<float>((d + 0.5) * scale - 0.5);
    const int at = cvFloor(f);
    f -= static_cast<float>(at);
    return { at, cv::saturate_cast<short>((1.0f - f) * kOne), cv::saturate_cast<short>(f * kOne) };
}

} // namespace

cv::Range maskresize::linear(const cv::Mat &src, cv::Mat &dst, cv::Size size)
{
    CV_Assert(src.type() == CV_8UC1 && !src.empty() && size.width > 0 && size.height > 0);
    if (size.width < src.cols || size.height < src.rows) {
        cv::resize(src, dst, size, 0, 0, cv::INTER_LINEAR);
        return cv::Range(0, size.height);
    }
    const int sw = src.cols;
    const int sh = src.rows;
    const double scaleX = 1.0 / (static_cast<double>(size.width) / sw);
    const double scaleY = 1.0 / (static_cast<double>(size.height) / sh);
    const cv::Range marked = markedRows(src);
    dst.create(size, CV_8UC1);

    // The rows of dst taken (in part) from a marked source row.
    std::vector<Tap> rowTaps(static_cast<size_t>(size.height));
    int made0 = size.height;
    int made1 = 0;
    for (int dy = 0; dy < size.height; ++dy) {
        const Tap t = tap(dy, scaleY);
        rowTaps[static_cast<size_t>(dy)] = t;
        const int r0 = std::clamp(t.at, 0, sh - 1);
        const int r1 = std::clamp(t.at + 1, 0, sh - 1);
        if (r1 >= marked.start && r0 <= marked.end) {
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

    // Along the rows: each marked source row (and the 0 rows beside it that the made rows
    // read) once, in 22-bit fixed point before the vertical pass.
    std::vector<int> xofs(static_cast<size_t>(size.width));
    std::vector<short> alpha(2 * static_cast<size_t>(size.width));
    for (int dx = 0; dx < size.width; ++dx) {
        Tap t = tap(dx, scaleX);
        if (t.at < 0)
            t = { 0, kOne, 0 };
        if (t.at >= sw - 1)
            t = { sw - 1, kOne, 0 };
        xofs[static_cast<size_t>(dx)] = t.at;
        alpha[2 * static_cast<size_t>(dx)] = t.w0;
        alpha[2 * static_cast<size_t>(dx) + 1] = t.w1;
    }
    const int first = std::clamp(rowTaps[static_cast<size_t>(made0)].at, 0, sh - 1);
    const int last = std::clamp(rowTaps[static_cast<size_t>(made1 - 1)].at + 1, 0, sh - 1);
    const size_t width = static_cast<size_t>(size.width);
    std::vector<int> across(static_cast<size_t>(last - first + 1) * width);
    for (int y = first; y <= last; ++y) {
        int *h = across.data() + static_cast<size_t>(y - first) * width;
        const uchar *s = src.ptr<uchar>(y);
        for (size_t dx = 0; dx < width; ++dx) {
            const int sx = xofs[dx];
            const int next = std::min(sx + 1, sw - 1);
            h[dx] = s[sx] * alpha[2 * dx] + s[next] * alpha[2 * dx + 1];
        }
    }
    // Down the columns, as the resize's vector loop does it: each sum shifted to 16 bits, the
    // high half of its product with the weight, the two added and rounded off by 4.
    for (int dy = made0; dy < made1; ++dy) {
        const Tap t = rowTaps[static_cast<size_t>(dy)];
        const int *h0
            = across.data() + static_cast<size_t>(std::clamp(t.at, 0, sh - 1) - first) * width;
        const int *h1
            = across.data() + static_cast<size_t>(std::clamp(t.at + 1, 0, sh - 1) - first) * width;
        uchar *d = dst.ptr<uchar>(dy);
        const int b0 = t.w0;
        const int b1 = t.w1;
        for (size_t x = 0; x < width; ++x) {
            const int v = ((((h0[x] >> 4) * b0) >> 16) + (((h1[x] >> 4) * b1) >> 16) + 2) >> 2;
            d[x] = static_cast<uchar>(std::min(v, 255));
        }
    }
    return cv::Range(made0, made1);
}
