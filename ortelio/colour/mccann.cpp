// SealPattern: background normalisation of a grey document picture.
#include "colour/blendtables.h"
#include "colour/normalise.h"
#include "colour/pixelloops.h"
#include "colour/regionutil.h"
#include "colour/scratch.h"
#include "colour/sealpattern.h"
#include "colour/stripmedian.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>

namespace {

// trunc(0.6 v), in double precision.
std::array<uchar, 256> sixTenthsTable()
{
    std::array<uchar, 256> t{};
    for (int v = 0; v < 256; ++v)
        t[v] = static_cast<uchar>(static_cast<int>(0.6 * v));
    return t;
}

// S-shaped contrast curve: 0 at 0, 128 at 128, 255 at 255.
std::array<uchar, 256> contrastTable()
{
    std::array<uchar, 256> t{};
    for (int v = 0; v < 256; ++v) {
        int s;
        if (v <= 128)
            s = static_cast<int>(v * v * 0.0078125);
        else
            s = 255 - static_cast<int>((255 - v) * (255 - v) * 0.0078125);
        t[v] = static_cast<uchar>(s < 0 ? 0 : (s > 255 ? 255 : s));
    }
    return t;
}

// Rows per band of the sharpening pass, and the rows of real neighbours each band reads:
// 7 for the 15 x 15 blur, then 2 above and 1 below for the 4 x 4 widening of the dark mask.
constexpr int kBandRows = 64;
constexpr int kBlurHalo = 7;
constexpr int kMaskAbove = 2;
constexpr int kMaskBelow = 1;

// Sharpening of the quotient e into out, rows [r0, r1): high pass against the blur, colour
// burn and contrast curve, except on dark strokes (the curve's <= 30, widened by a 4 x 4
// square), which keep their plain quotient. Same pixels as running each step over the
// whole picture: the band is worked on with enough real neighbour rows that only the
// picture's own top and bottom rows are replicated.
void sharpenBand(const cv::Mat &e, cv::Mat &out, int r0, int r1)
{
    static const std::array<uchar, 256> sixTenths = sixTenthsTable();
    static const std::array<uchar, 256> contrast = contrastTable();
    const uchar *highPass = g_HightGKMat0.ptr<uchar>();
    const uchar *burn = g_HightGKMat1.ptr<uchar>();

    // Mask rows [m0, m1) need blurred rows of the same range, which need e rows [b0, b1).
    const int m0 = std::max(0, r0 - kMaskAbove), m1 = std::min(e.rows, r1 + kMaskBelow);
    const int b0 = std::max(0, m0 - kBlurHalo), b1 = std::min(e.rows, m1 + kBlurHalo);
    // A copy, not a view: OpenCV's exact 8-bit Gaussian runs only on whole pictures.
    const cv::Mat source = e.rowRange(b0, b1).clone();
    cv::Mat blurred;
    cv::GaussianBlur(source, blurred, cv::Size(15, 15), 0.7, 0.7, cv::BORDER_REPLICATE);

    cv::Mat sharp(m1 - m0, e.cols, CV_8UC1);
    cv::Mat dark(m1 - m0, e.cols, CV_8UC1);
    for (int r = m0; r < m1; ++r) {
        const uchar *er = e.ptr<uchar>(r);
        const uchar *gr = blurred.ptr<uchar>(r - b0);
        uchar *sr = sharp.ptr<uchar>(r - m0);
        uchar *mr = dark.ptr<uchar>(r - m0);
        for (int c = 0; c < e.cols; ++c) {
            const int h0 = highPass[sixTenths[gr[c]] * 256 + er[c]];
            const int h1 = burn[h0 * 256 + er[c]];
            const uchar v = contrast[h1];
            sr[c] = v;
            mr[c] = v <= 30 ? 255 : 0;
        }
    }
    const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(4, 4), cv::Point(2, 2));
    cv::dilate(dark, dark, square, cv::Point(2, 2), 1, cv::BORDER_REPLICATE);

    for (int r = r0; r < r1; ++r) {
        const uchar *er = e.ptr<uchar>(r);
        const uchar *sr = sharp.ptr<uchar>(r - m0);
        const uchar *mr = dark.ptr<uchar>(r - m0);
        uchar *o = out.ptr<uchar>(r);
        for (int c = 0; c < e.cols; ++c)
            o[c] = mr[c] ? er[c] : sr[c];
    }
}

} // namespace

namespace colour {

void normaliseBackground(const cv::Mat &grey, cv::Mat out, ScratchLease &scratch)
{
    // The source is copied first: out may share its pixels.
    cv::Mat e = scratch.take(ScratchLease::Copy, grey.size(), CV_8UC1);
    grey.copyTo(e);
    cv::Mat background = scratch.take(ScratchLease::Background, grey.size(), CV_8UC1);
    medianBlurStrips(e, background, 151);

    // Division by the background: E = g_EnhanceMat[E][B].
    const uchar *enhance = g_EnhanceMat.ptr<uchar>();
    forEachRow(e.rows, [&](int r) {
        uchar *er = e.ptr<uchar>(r);
        const uchar *br = background.ptr<uchar>(r);
        for (int c = 0; c < e.cols; ++c)
            er[c] = enhance[er[c] * 256 + br[c]];
    });

    const int bands = (e.rows + kBandRows - 1) / kBandRows;
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range &range) {
        for (int b = range.start; b < range.end; ++b)
            sharpenBand(e, out, b * kBandRows, std::min(e.rows, (b + 1) * kBandRows));
    });
}

} // namespace colour

cv::Mat SealPattern::mccann(cv::Mat grey, cv::Mat, cv::Mat, CvRect *rect)
{
    const cv::Rect region = colour::effectRegion(grey.size(), rect);
    cv::Mat normalised(region.size(), CV_8UC1);
    colour::ScratchLease scratch;
    colour::normaliseBackground(grey(region), normalised, scratch);
    return normalised;
}
