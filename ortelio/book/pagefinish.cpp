// RoughDetect: blank-page check, two-page combination and page enhancement.
#include "book/roughdetect.h"

#include "core/imagedellfun.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <mutex>

namespace {

// Enhanced value by smoothed value V and high-pass P: hard-light blend, then the contrast
// curve. Filled once, read by any thread.
const std::array<uchar, 256 * 256> &enhanceTable()
{
    static std::array<uchar, 256 * 256> table;
    static std::once_flag once;
    std::call_once(once, [] {
        for (int v = 0; v < 256; ++v) {
            for (int p = 0; p < 256; ++p) {
                const int g = p <= 128 ? (v * p) >> 7 : 255 - (((255 - p) * (255 - v)) >> 7);
                const int out = g <= 128 ? (g * g) >> 7 : 255 - (((255 - g) * (255 - g)) >> 7);
                table[static_cast<size_t>(v * 256 + p)] = static_cast<uchar>(std::clamp(out, 0, 255));
            }
        }
    });
    return table;
}

} // namespace

bool RoughDetect::isWhitePaper(cv::Mat page, int firstColumn, int endColumn)
{
    if (endColumn <= firstColumn)
        return true;
    if (page.empty() || page.rows - 100 < 101)
        return true;
    const int from = std::max(firstColumn, 0);
    const int to = std::min(endColumn, page.cols);
    if (to <= from)
        return true;
    const cv::Mat region = page(cv::Range(100, page.rows - 100), cv::Range(from, to));
    cv::Mat grey;
    if (region.channels() == 3)
        cv::cvtColor(region, grey, cv::COLOR_BGR2GRAY);
    else
        grey = region.clone();
    ImageDellFun().localBinary(grey, grey, 5, 13, 13);
    cv::dilate(grey, grey, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)), cv::Point(3, 3));
    cv::erode(grey, grey, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(7, 7)), cv::Point(4, 4));
    return cv::countNonZero(grey == 255) < 151;
}

cv::Mat RoughDetect::conbineLRImage(cv::Mat leftPage, cv::Mat rightPage)
{
    if (leftPage.empty() && rightPage.empty())
        return cv::Mat();
    const int H = std::max(leftPage.rows, rightPage.rows);
    const int W = leftPage.cols + rightPage.cols;
    cv::Mat out(H, W, CV_8UC3, cv::Scalar(0, 0, 0));
    if (!leftPage.empty())
        leftPage.copyTo(out(cv::Rect(0, (H - leftPage.rows) / 2, leftPage.cols, leftPage.rows)));
    if (!rightPage.empty())
        rightPage.copyTo(out(cv::Rect(leftPage.cols, (H - rightPage.rows) / 2, rightPage.cols,
                                      rightPage.rows)));
    return out;
}

void RoughDetect::lightEnhance(cv::Mat page)
{
    if (page.empty() || page.type() != CV_8UC3)
        return;
    cv::Mat hsv;
    cv::cvtColor(page, hsv, cv::COLOR_BGR2HSV);
    cv::Mat value;
    cv::extractChannel(hsv, value, 2);
    cv::GaussianBlur(value, value, cv::Size(3, 3), 0.7, 0.7, cv::BORDER_REPLICATE);
    cv::Mat background;
    cv::GaussianBlur(value, background, cv::Size(13, 13), 13.0, 13.0, cv::BORDER_REPLICATE);

    const std::array<uchar, 256 * 256> &table = enhanceTable();
    uchar saturation[256];
    for (int s = 0; s < 256; ++s)
        saturation[s] = static_cast<uchar>(std::clamp(static_cast<int>(s * 1.18), 0, 255));
    cv::parallel_for_(cv::Range(0, page.rows), [&](const cv::Range &range) {
        for (int y = range.start; y < range.end; ++y) {
            cv::Vec3b *px = hsv.ptr<cv::Vec3b>(y);
            const uchar *v = value.ptr<uchar>(y);
            const uchar *b = background.ptr<uchar>(y);
            for (int x = 0; x < page.cols; ++x) {
                const int p = std::clamp(v[x] - b[x] + 128, 0, 255);
                px[x][1] = saturation[px[x][1]];
                px[x][2] = table[static_cast<size_t>(v[x] * 256 + p)];
            }
        }
    });
    cv::cvtColor(hsv, page, cv::COLOR_HSV2BGR); // same size and type: into page's pixels
}
