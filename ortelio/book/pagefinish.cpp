// RoughDetect: blank-page check, two-page combination and page enhancement.
#include "book/roughdetect.h"

#include "book/flatpage.h"
#include "book/pageenhance.h"

#include "core/freshpicture.h"
#include "core/imagedellfun.h"

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstring>

bool RoughDetect::isWhitePaper(cv::Mat page, int firstColumn, int endColumn)
{
    return whitePaper(page, firstColumn, endColumn, false);
}

// True means blank. An empty column range or a page too short to judge also counts as blank, so a
// caller cannot tell those cases from a page without ink.
bool RoughDetect::whitePaper(cv::Mat page, int firstColumn, int endColumn, bool rightSide)
{
    if (endColumn <= firstColumn)
        return true;
    // At least 201 rows are needed: dropping 100 at the top and 100 at the bottom then leaves one
    // row to judge.
    if (page.empty() || page.rows - 100 < 101)
        return true;
    const int from = std::max(firstColumn, 0);
    const int to = std::min(endColumn, page.cols);
    if (to <= from)
        return true;
    const cv::Mat region = page(cv::Range(100, page.rows - 100), cv::Range(from, to));
    // Judged in bands of rows; a page with ink is known after its first bands.
    constexpr int kBandRows = 256;
    const int rows = region.rows;
    // One buffer serves all bands, tall enough for a band plus the reach above and below it. Each
    // side has its own, so judging one page leaves the other's buffer alone.
    cv::Mat work
        = scratch(rightSide ? kBlankGreyRight : kBlankGrey,
                  std::min(rows, kBandRows + 2 * flatpage::kBlankReach), region.cols, CV_8UC1);
    int ink = 0;
    // Once the limit is passed the sum is only partial, which is enough for the comparison below.
    // A region of 600 rows is read as 0-256, 256-512 and 512-600.
    for (int y0 = 0; y0 < rows && ink <= flatpage::kMostBlankInk; y0 += kBandRows)
        ink += flatpage::blankInk(region, y0, std::min(rows, y0 + kBandRows), work);
    return ink <= flatpage::kMostBlankInk;
}

cv::Mat RoughDetect::conbineLRImage(cv::Mat leftPage, cv::Mat rightPage)
{
    if (leftPage.empty() && rightPage.empty())
        return cv::Mat();
    const int H = std::max(leftPage.rows, rightPage.rows);
    const int W = leftPage.cols + rightPage.cols;
    cv::Mat out = freshPicture(H, W, CV_8UC3);
    // The shorter page is centred vertically: heights 1000 and 901 give it an offset of 49, with
    // 49 black rows above and 50 below.
    const int leftTop = (H - leftPage.rows) / 2;
    const int rightTop = (H - rightPage.rows) / 2;
    // Each row written once, in parallel: the picture is fresh memory, and faulting it in
    // is most of the cost.
    cv::parallel_for_(cv::Range(0, H), [&](const cv::Range &rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            uchar *row = out.ptr<uchar>(y);
            // Both pages must hold three bytes a pixel, as the copies count on it. An empty page
            // has zero width and adds nothing to the row.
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
    enhancePage(page, false);
}

void RoughDetect::largestChannel(const cv::Mat &colour, cv::Mat value)
{
    for (int y = 0; y < colour.rows; ++y) {
        const uchar *px = colour.ptr<uchar>(y);
        uchar *v = value.ptr<uchar>(y);
        int x = 0;
#if CV_SIMD128
        // Sixteen pixels a step; the loop after it takes the remainder, so a width of 100 leaves 4
        // pixels to it.
        for (; x + 16 <= colour.cols; x += 16) {
            cv::v_uint8x16 b, g, r;
            cv::v_load_deinterleave(px + 3 * x, b, g, r);
            cv::v_store(v + x, cv::v_max(b, cv::v_max(g, r)));
        }
#endif
        for (; x < colour.cols; ++x)
            v[x] = std::max(px[3 * x], std::max(px[3 * x + 1], px[3 * x + 2]));
    }
}

void RoughDetect::enhancePage(cv::Mat page, bool rightSide, cv::Mat value, cv::Mat grey)
{
    if (page.empty() || page.type() != CV_8UC3)
        return;
    // HSV value is the largest channel.
    if (value.size() != page.size() || value.type() != CV_8UC1) {
        value = scratch(rightSide ? kValueRight : kValue, page.rows, page.cols, CV_8UC1);
        // The plane must be complete before any row is enhanced: the page is overwritten in place,
        // while the blurs read value up to 7 rows outside their band.
        cv::parallel_for_(cv::Range(0, page.rows), [&](const cv::Range &range) {
            largestChannel(page.rowRange(range.start, range.end),
                           value.rowRange(range.start, range.end));
        });
    }
    constexpr int kRows = 128;
    // Rounded up so the last band may be short: 300 rows give 3 bands, the last being 256-300.
    // Bands write only their own rows and share value read-only, so their order does not matter.
    cv::parallel_for_(cv::Range(0, (page.rows + kRows - 1) / kRows), [&](const cv::Range &bands) {
        for (int band = bands.start; band < bands.end; ++band)
            enhanceRows(page, value, grey, band * kRows, std::min(page.rows, (band + 1) * kRows));
    });
}

void RoughDetect::enhanceRows(cv::Mat page, const cv::Mat &value, cv::Mat grey, int r0, int r1)
{
    pageenhance::enhanceRows(page, value, grey, r0, r1);
}
