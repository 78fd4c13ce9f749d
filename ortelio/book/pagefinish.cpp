// RoughDetect: blank-page check, two-page combination and page enhancement.
#include "book/roughdetect.h"

#include "core/imagedellfun.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cstring>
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
    cv::Mat grey = scratch(kBlankGrey, region.rows, region.cols, CV_8UC1);
    if (region.channels() == 3)
        cv::cvtColor(region, grey, cv::COLOR_BGR2GRAY);
    else
        region.copyTo(grey);
    ImageDellFun().localBinary(grey, grey, 5, 13, 13);
    cv::dilate(grey, grey, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)), cv::Point(3, 3));
    cv::erode(grey, grey, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(7, 7)), cv::Point(4, 4));
    return cv::countNonZero(grey) < 151; // the mask holds 0 and 255 only
}

cv::Mat RoughDetect::conbineLRImage(cv::Mat leftPage, cv::Mat rightPage)
{
    if (leftPage.empty() && rightPage.empty())
        return cv::Mat();
    const int H = std::max(leftPage.rows, rightPage.rows);
    const int W = leftPage.cols + rightPage.cols;
    cv::Mat out(H, W, CV_8UC3);
    const int leftTop = (H - leftPage.rows) / 2;
    const int rightTop = (H - rightPage.rows) / 2;
    // Each row written once, in parallel: the picture is fresh memory, and faulting it in
    // is most of the cost.
    cv::parallel_for_(cv::Range(0, H), [&](const cv::Range &rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            uchar *row = out.ptr<uchar>(y);
            const size_t leftBytes = static_cast<size_t>(leftPage.cols) * 3;
            const size_t rightBytes = static_cast<size_t>(rightPage.cols) * 3;
            if (y >= leftTop && y < leftTop + leftPage.rows)
                std::memcpy(row, leftPage.ptr<uchar>(y - leftTop), leftBytes);
            else
                std::memset(row, 0, leftBytes);
            if (y >= rightTop && y < rightTop + rightPage.rows)
                std::memcpy(row + leftBytes, rightPage.ptr<uchar>(y - rightTop), rightBytes);
            else
                std::memset(row + leftBytes, 0, rightBytes);
        }
    });
    return out;
}

void RoughDetect::lightEnhance(cv::Mat page)
{
    if (page.empty() || page.type() != CV_8UC3)
        return;
    // HSV value is the largest channel; it is smoothed twice over the whole page, and the
    // rows then go to HSV and back a few at a time (no page-sized HSV copy).
    cv::Mat value = scratch(kValue, page.rows, page.cols, CV_8UC1);
    cv::parallel_for_(cv::Range(0, page.rows), [&](const cv::Range &range) {
        for (int y = range.start; y < range.end; ++y) {
            const cv::Vec3b *px = page.ptr<cv::Vec3b>(y);
            uchar *v = value.ptr<uchar>(y);
            for (int x = 0; x < page.cols; ++x)
                v[x] = std::max(px[x][0], std::max(px[x][1], px[x][2]));
        }
    });
    cv::GaussianBlur(value, value, cv::Size(3, 3), 0.7, 0.7, cv::BORDER_REPLICATE);
    cv::Mat background = scratch(kBackground, page.rows, page.cols, CV_8UC1);
    cv::GaussianBlur(value, background, cv::Size(13, 13), 13.0, 13.0, cv::BORDER_REPLICATE);

    const std::array<uchar, 256 * 256> &table = enhanceTable();
    uchar saturation[256];
    for (int s = 0; s < 256; ++s)
        saturation[s] = static_cast<uchar>(std::clamp(static_cast<int>(s * 1.18), 0, 255));
    constexpr int kChunk = 32; // rows converted to HSV and back at a time
    cv::parallel_for_(cv::Range(0, (page.rows + kChunk - 1) / kChunk), [&](const cv::Range &range) {
        cv::Mat hsv;
        for (int chunk = range.start; chunk < range.end; ++chunk) {
            const int y0 = chunk * kChunk;
            const int y1 = std::min(page.rows, y0 + kChunk);
            cv::Mat rows = page.rowRange(y0, y1);
            cv::cvtColor(rows, hsv, cv::COLOR_BGR2HSV);
            for (int y = y0; y < y1; ++y) {
                cv::Vec3b *px = hsv.ptr<cv::Vec3b>(y - y0);
                const uchar *v = value.ptr<uchar>(y);
                const uchar *b = background.ptr<uchar>(y);
                for (int x = 0; x < page.cols; ++x) {
                    const int p = std::clamp(v[x] - b[x] + 128, 0, 255);
                    px[x][1] = saturation[px[x][1]];
                    px[x][2] = table[static_cast<size_t>(v[x] * 256 + p)];
                }
            }
            cv::cvtColor(hsv, rows, cv::COLOR_HSV2BGR); // into the page's own rows
        }
    });
}
