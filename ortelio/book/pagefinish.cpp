// RoughDetect: blank-page check, two-page combination and page enhancement.
#include "book/roughdetect.h"

#include "book/enhancefast.h"

#include "core/freshpicture.h"
#include "core/imagedellfun.h"

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

namespace {

// Entries past the last that a four-byte read of the last entry reaches.
constexpr size_t kReadPast = 3;

// Enhanced value by smoothed value V and high-pass P: hard-light blend, then the contrast
// curve. Filled once, read by any thread.
const std::array<uchar, 256 * 256 + kReadPast> &enhanceTable()
{
    static std::array<uchar, 256 * 256 + kReadPast> table {};
    static std::once_flag once;
    std::call_once(once, [] {
        for (int v = 0; v < 256; ++v) {
            for (int p = 0; p < 256; ++p) {
                const int g = p <= 128 ? (v * p) >> 7 : 255 - (((255 - p) * (255 - v)) >> 7);
                const int out = g <= 128 ? (g * g) >> 7 : 255 - (((255 - g) * (255 - g)) >> 7);
                table[static_cast<size_t>(v * 256 + p)]
                    = static_cast<uchar>(std::clamp(out, 0, 255));
            }
        }
    });
    return table;
}

// For lightEnhance, by largest channel V and chroma C (largest minus smallest channel): the
// HSV saturation round(255 C / V) times 1.18 (at most 255), and 1 / (255 C).
struct ChromaTables
{
    std::array<uchar, 256 * 256 + kReadPast> saturation;
    std::array<float, 256> inverse;
};

const ChromaTables &chromaTables()
{
    static ChromaTables t;
    static std::once_flag once;
    std::call_once(once, [] {
        t.saturation.fill(0); // the padding too
        t.inverse.fill(0.0f);
        for (int v = 1; v < 256; ++v)
            for (int c = 1; c <= v; ++c) {
                const int s = (c * 255 + v / 2) / v;
                t.saturation[static_cast<size_t>(v * 256 + c)]
                    = static_cast<uchar>(std::clamp(static_cast<int>(s * 1.18), 0, 255));
            }
        for (int c = 1; c < 256; ++c)
            t.inverse[static_cast<size_t>(c)] = 1.0f / (255.0f * static_cast<float>(c));
    });
    return t;
}

} // namespace

bool RoughDetect::isWhitePaper(cv::Mat page, int firstColumn, int endColumn)
{
    return whitePaper(page, firstColumn, endColumn, false);
}

bool RoughDetect::whitePaper(cv::Mat page, int firstColumn, int endColumn, bool rightSide)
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
    // Judged in bands of rows, each made with enough rows about it for the filters to see
    // what they see on the whole region; a page with ink is known after its first bands.
    constexpr int kBandRows = 256;
    constexpr int kReach = 16; // rows the blur, the threshold's window and the morphology read
    constexpr int kMostInk = 150;
    const int rows = region.rows;
    cv::Mat work = scratch(rightSide ? kBlankGreyRight : kBlankGrey,
                           std::min(rows, kBandRows + 2 * kReach), region.cols, CV_8UC1);
    const cv::Mat dilateElement = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5));
    const cv::Mat erodeElement = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(7, 7));
    int ink = 0;
    for (int y0 = 0; y0 < rows && ink <= kMostInk; y0 += kBandRows) {
        const int y1 = std::min(rows, y0 + kBandRows);
        const int rowFrom = std::max(0, y0 - kReach);
        const int rowTo = std::min(rows, y1 + kReach);
        // A picture of its own rows: the filters read no rows of the buffer beyond it.
        cv::Mat grey(rowTo - rowFrom, region.cols, CV_8UC1, work.data);
        if (region.channels() == 3)
            cv::cvtColor(region.rowRange(rowFrom, rowTo), grey, cv::COLOR_BGR2GRAY);
        else
            region.rowRange(rowFrom, rowTo).copyTo(grey);
        ImageDellFun().localBinary(grey, grey, 5, 13, 13);
        cv::dilate(grey, grey, dilateElement, cv::Point(3, 3));
        cv::erode(grey, grey, erodeElement, cv::Point(4, 4));
        ink += cv::countNonZero(grey.rowRange(y0 - rowFrom, y1 - rowFrom)); // 0 and 255 only
    }
    return ink <= kMostInk;
}

cv::Mat RoughDetect::conbineLRImage(cv::Mat leftPage, cv::Mat rightPage)
{
    if (leftPage.empty() && rightPage.empty())
        return cv::Mat();
    const int H = std::max(leftPage.rows, rightPage.rows);
    const int W = leftPage.cols + rightPage.cols;
    cv::Mat out = freshPicture(H, W, CV_8UC3);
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
    enhancePage(page, false);
}

void RoughDetect::largestChannel(const cv::Mat &colour, cv::Mat value)
{
    for (int y = 0; y < colour.rows; ++y) {
        const uchar *px = colour.ptr<uchar>(y);
        uchar *v = value.ptr<uchar>(y);
        int x = 0;
#if CV_SIMD128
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
        cv::parallel_for_(cv::Range(0, page.rows), [&](const cv::Range &range) {
            largestChannel(page.rowRange(range.start, range.end),
                           value.rowRange(range.start, range.end));
        });
    }
    constexpr int kRows = 128;
    cv::parallel_for_(cv::Range(0, (page.rows + kRows - 1) / kRows), [&](const cv::Range &bands) {
        for (int band = bands.start; band < bands.end; ++band)
            enhanceRows(page, value, grey, band * kRows, std::min(page.rows, (band + 1) * kRows));
    });
}

void RoughDetect::enhanceRows(cv::Mat page, const cv::Mat &value, cv::Mat grey, int r0, int r1)
{
    if (r1 <= r0)
        return;
    // The value is smoothed (3 x 3) and its background taken (13 x 13), both with the page's
    // edges replicated, over the rows these rows' filters reach: the rows of the page about
    // them, and beyond the page's top and bottom its edge rows (a filter on a view of rows
    // treats the view's ends as the page's).
    constexpr int kBackReach = 6;
    const int R = page.rows;
    const int smoothFrom = std::max(0, r0 - kBackReach);
    const int smoothTo = std::min(R, r1 + kBackReach);
    const int valueFrom = std::max(0, smoothFrom - 1);
    const int valueTo = std::min(R, smoothTo + 1);
    thread_local cv::Mat smoothBuffer;
    thread_local cv::Mat backBuffer;
    const auto kept = [](cv::Mat &buffer, int rows, int cols) {
        if (buffer.empty() || buffer.total() < static_cast<size_t>(rows) * cols)
            buffer.create(1, rows * cols, CV_8UC1);
        return cv::Mat(rows, cols, CV_8UC1, buffer.data);
    };
    const int border = cv::BORDER_REPLICATE | cv::BORDER_ISOLATED;
    cv::Mat smoothed = kept(smoothBuffer, valueTo - valueFrom, page.cols);
    cv::GaussianBlur(value.rowRange(valueFrom, valueTo), smoothed, cv::Size(3, 3), 0.7, 0.7,
                     border);
    const cv::Mat smooth = smoothed.rowRange(smoothFrom - valueFrom, smoothTo - valueFrom);
    cv::Mat background = kept(backBuffer, smoothTo - smoothFrom, page.cols);
    cv::GaussianBlur(smooth, background, cv::Size(13, 13), 13.0, 13.0, border);

    // Per pixel, in HSV terms: hue kept, saturation times 1.18, value from the table. Done
    // on the channels directly: the largest becomes the new value V', the smallest
    // V' - C' with the new chroma C' = V' S' / 255, the middle one keeps its place between
    // them (its hue), so no page goes to HSV and back.
    const std::array<uchar, 256 * 256 + kReadPast> &table = enhanceTable();
    const ChromaTables &chroma = chromaTables();
    const bool toGrey = grey.size() == page.size() && grey.type() == CV_8UC1;
#ifdef ORTELIO_ENHANCE_AVX2
    static const bool avx2 = cv::checkHardwareSupport(CV_CPU_AVX2);
#endif
    // The grey is taken with the pixels.
    for (int y = r0; y < r1; ++y) {
        cv::Vec3b *px = page.ptr<cv::Vec3b>(y);
        const uchar *v = smooth.ptr<uchar>(y - smoothFrom);
        const uchar *b = background.ptr<uchar>(y - smoothFrom);
        uchar *g = toGrey ? grey.ptr<uchar>(y) : nullptr;
        int x = 0;
#ifdef ORTELIO_ENHANCE_AVX2
        if (avx2)
            x = enhancefast::enhanceRowAvx2(page.ptr<uchar>(y), v, b, g, page.cols,
                                            { table.data(), chroma.saturation.data() });
#endif
        for (; x < page.cols; ++x) {
            const int p = std::clamp(v[x] - b[x] + 128, 0, 255);
            const int out = table[static_cast<size_t>(v[x] * 256 + p)];
            cv::Vec3b &c = px[x];
            const int hi = std::max(c[0], std::max(c[1], c[2]));
            const int lo = std::min(c[0], std::min(c[1], c[2]));
            const int c0 = hi - lo;
            if (c0 == 0) {
                c = cv::Vec3b(static_cast<uchar>(out), static_cast<uchar>(out),
                              static_cast<uchar>(out));
            } else {
                const float k = static_cast<float>(
                                    out * chroma.saturation[static_cast<size_t>(hi * 256 + c0)])
                    * chroma.inverse[static_cast<size_t>(c0)];
                for (int ch = 0; ch < 3; ++ch) {
                    const float n = static_cast<float>(out) - static_cast<float>(hi - c[ch]) * k;
                    c[ch] = cv::saturate_cast<uchar>(n);
                }
            }
            if (g != nullptr)
                g[x] = static_cast<uchar>(
                    (c[0] * enhancefast::kGreyBlue + c[1] * enhancefast::kGreyGreen
                     + c[2] * enhancefast::kGreyRed + (1 << (enhancefast::kGreyBits - 1)))
                    >> enhancefast::kGreyBits);
        }
    }
}
