#include "book/pageenhance.h"

#include "book/enhancefast.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <vector>

namespace {

constexpr int kSmoothTaps = 3;
constexpr double kSmoothSigma = 0.7;
constexpr int kBackgroundTaps = 13;
constexpr double kBackgroundSigma = 13.0;

void stepRow(const uchar *bgr, uchar *out, const uchar *smooth, const uchar *background,
             uchar *grey, int cols)
{
    ORTELIO_SIMD_CALL(enhancefast, enhanceRow, bgr, out, smooth, background, grey, cols);
}

} // namespace

namespace pageenhance {

void blurRows(const cv::Mat &value, int r0, int r1, const BlurredRow &row)
{
    r0 = std::max(r0, 0);
    r1 = std::min(r1, value.rows);
    if (r1 <= r0 || value.cols <= 0)
        return;
    // The rows the two blurs reach about [r0, r1), as a picture of their own: cv::GaussianBlur
    // takes its exact fixed-point path on 8-bit pictures that are not part of another. Their
    // outer rows are blurred with the band's edges replicated and not used, except where the
    // band's edges are the plane's.
    constexpr int kReach = kSmoothTaps / 2 + kBackgroundTaps / 2;
    const int b0 = std::max(0, r0 - kReach);
    const int b1 = std::min(value.rows, r1 + kReach);
    // Buffers kept by the thread, only ever grown: fresh memory is slow to come by.
    thread_local std::vector<uchar> buffer;
    const size_t plane = static_cast<size_t>(b1 - b0) * value.cols;
    if (buffer.size() < 3 * plane)
        buffer.resize(3 * plane);
    cv::Mat band(b1 - b0, value.cols, CV_8UC1, buffer.data());
    cv::Mat smooth(b1 - b0, value.cols, CV_8UC1, buffer.data() + plane);
    cv::Mat background(b1 - b0, value.cols, CV_8UC1, buffer.data() + 2 * plane);
    value.rowRange(b0, b1).copyTo(band);
    cv::GaussianBlur(band, smooth, cv::Size(kSmoothTaps, kSmoothTaps), kSmoothSigma, kSmoothSigma,
                     cv::BORDER_REPLICATE);
    cv::GaussianBlur(smooth, background, cv::Size(kBackgroundTaps, kBackgroundTaps),
                     kBackgroundSigma, kBackgroundSigma, cv::BORDER_REPLICATE);
    for (int y = r0; y < r1; ++y)
        row(y, smooth.ptr<uchar>(y - b0), background.ptr<uchar>(y - b0));
}

void enhancePixels(cv::Mat page, const cv::Mat &smooth, const cv::Mat &background, cv::Mat grey,
                   int r0, int r1)
{
    const bool toGrey = grey.size() == page.size() && grey.type() == CV_8UC1;
    for (int y = std::max(r0, 0); y < std::min(r1, page.rows); ++y)
        stepRow(page.ptr<uchar>(y), page.ptr<uchar>(y), smooth.ptr<uchar>(y),
                background.ptr<uchar>(y), toGrey ? grey.ptr<uchar>(y) : nullptr, page.cols);
}

void enhanceRows(cv::Mat page, const cv::Mat &value, cv::Mat grey, int r0, int r1)
{
    enhanceRows(page, value, page, grey, r0, r1);
}

void enhanceRows(const cv::Mat &page, const cv::Mat &value, cv::Mat out, cv::Mat grey, int r0,
                 int r1)
{
    CV_Assert(out.size() == page.size() && out.type() == page.type());
    const bool toGrey = grey.size() == page.size() && grey.type() == CV_8UC1;
    blurRows(value, r0, r1, [&](int y, const uchar *smooth, const uchar *background) {
        stepRow(page.ptr<uchar>(y), out.ptr<uchar>(y), smooth, background,
                toGrey ? grey.ptr<uchar>(y) : nullptr, page.cols);
    });
}

} // namespace pageenhance
