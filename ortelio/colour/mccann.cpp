// SealPattern: background normalisation of a grey document picture.
#include "colour/blendtables.h"
#include "colour/normalise.h"
#include "colour/quotientrow.h"
#include "colour/regionutil.h"
#include "colour/scratch.h"
#include "colour/sealpattern.h"
#include "colour/stripmedian.h"

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <vector>

namespace {

// trunc(0.6 v), in double precision.
int sixTenths(int v)
{
    return static_cast<int>(0.6 * v);
}

// S-shaped contrast curve: 0 at 0, 128 at 128, 255 at 255.
int contrast(int v)
{
    const int s = v <= 128 ? static_cast<int>(v * v * 0.0078125)
                           : 255 - static_cast<int>((255 - v) * (255 - v) * 0.0078125);
    return s < 0 ? 0 : (s > 255 ? 255 : s);
}

// Every quotient from this up is sharpened to 255, whatever the blur (checked where the
// table is built).
constexpr int kWhiteQuotient = 245;

// The sharpening of one pixel as one lookup, entry [blurred * 256 + quotient]: high pass
// against six tenths of the blur, colour burn by the quotient, contrast curve. 64 KiB,
// built once from the blend tables (filled before any mode runs).
const uchar *sharpenTable()
{
    static const std::vector<uchar> table = [] {
        const uchar *highPass = g_HightGKMat0.ptr<uchar>();
        const uchar *burn = g_HightGKMat1.ptr<uchar>();
        std::vector<uchar> t(256 * 256);
        for (int g = 0; g < 256; ++g)
            for (int e = 0; e < 256; ++e) {
                const int h0 = highPass[sixTenths(g) * 256 + e];
                t[g * 256 + e] = static_cast<uchar>(contrast(burn[h0 * 256 + e]));
                CV_Assert(e < kWhiteQuotient || t[g * 256 + e] == 255);
            }
        return t;
    }();
    return table.data();
}

// Rows per band of the sharpening pass, and the rows of real neighbours each band reads:
// 2 for the blur, then 2 above and 1 below for the 4 x 4 widening of the dark mask.
constexpr int kBandRows = 128;
constexpr int kBlurHalo = 2;
constexpr int kMaskAbove = 2;
constexpr int kMaskBelow = 1;

// Sharpening of the quotient of grey by its background into out, rows [r0, r1): high pass against
// the blur, colour burn and contrast curve, except on dark strokes (the curve's <= 30, widened by a
// 4 x 4 square), which keep their plain quotient. Same pixels as running each step over the whole
// picture: the band is worked on with enough real neighbour rows that only the picture's own top
// and bottom rows are replicated.
void sharpenBand(const cv::Mat &grey, const cv::Mat &background, cv::Mat &out, int r0, int r1)
{
    const uchar *table = sharpenTable();
    const int rows = grey.rows, cols = grey.cols;

    // Mask rows [m0, m1) need blurred rows of the same range, which need quotient rows
    // [b0, b1): the division by the background, g_EnhanceMat[grey][background].
    const int m0 = std::max(0, r0 - kMaskAbove), m1 = std::min(rows, r1 + kMaskBelow);
    const int b0 = std::max(0, m0 - kBlurHalo), b1 = std::min(rows, m1 + kBlurHalo);
    cv::Mat source(b1 - b0, cols, CV_8UC1);
    for (int r = b0; r < b1; ++r)
        colour::quotientRow(grey.ptr<uchar>(r), background.ptr<uchar>(r), source.ptr<uchar>(r - b0),
                            cols);
    // OpenCV's exact 8-bit 15 x 15 Gaussian at sigma 0.7 has fixed-point taps only within
    // 2 pixels of the centre: the 5 x 5 one has the same taps and gives the same pixels.
    cv::Mat blurred;
    cv::GaussianBlur(source, blurred, cv::Size(5, 5), 0.7, 0.7, cv::BORDER_REPLICATE);

    cv::Mat sharp(m1 - m0, cols, CV_8UC1);
    cv::Mat dark(m1 - m0, cols, CV_8UC1);
    for (int r = m0; r < m1; ++r) {
        const uchar *er = source.ptr<uchar>(r - b0);
        const uchar *gr = blurred.ptr<uchar>(r - b0);
        uchar *sr = sharp.ptr<uchar>(r - m0);
        uchar *mr = dark.ptr<uchar>(r - m0);
        int c = 0;
#if CV_SIMD128
        // Paper: where the quotient is at least kWhiteQuotient the table gives 255 whatever
        // the blur, so 16 such pixels in a row need no lookups.
        const cv::v_uint8x16 light = cv::v_setall_u8(kWhiteQuotient - 1);
        for (; c + 16 <= cols; c += 16) {
            if (cv::v_check_all(cv::v_load(er + c) > light)) {
                cv::v_store(sr + c, cv::v_setall_u8(255));
                cv::v_store(mr + c, cv::v_setzero_u8());
                continue;
            }
            for (int k = c; k < c + 16; ++k) {
                const uchar v = table[gr[k] * 256 + er[k]];
                sr[k] = v;
                mr[k] = v <= 30 ? 255 : 0;
            }
        }
#endif
        for (; c < cols; ++c) {
            const uchar v = table[gr[c] * 256 + er[c]];
            sr[c] = v;
            mr[c] = v <= 30 ? 255 : 0;
        }
    }
    const cv::Mat square
        = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(4, 4), cv::Point(2, 2));
    cv::dilate(dark, dark, square, cv::Point(2, 2), 1, cv::BORDER_REPLICATE);

    for (int r = r0; r < r1; ++r) {
        const uchar *er = source.ptr<uchar>(r - b0);
        const uchar *sr = sharp.ptr<uchar>(r - m0);
        const uchar *mr = dark.ptr<uchar>(r - m0);
        uchar *o = out.ptr<uchar>(r);
        // The mask is 0 or 255: a blend by bits, which the compiler vectorises.
        for (int c = 0; c < cols; ++c)
            o[c] = static_cast<uchar>((mr[c] & er[c]) | (~mr[c] & sr[c]));
    }
}

} // namespace

namespace colour {

void quotientRow(const uchar *g, const uchar *bg, uchar *out, int n)
{
    ORTELIO_SIMD_CALL(quotientrows, quotientRow, g, bg, out, n);
}

cv::Mat normaliseBackground(const cv::Mat &grey, cv::Mat out, ScratchLease &scratch)
{
    // The source is copied first when out shares its pixels.
    const uchar *greyEnd = grey.ptr<uchar>(grey.rows - 1) + grey.cols;
    const uchar *outEnd = out.ptr<uchar>(out.rows - 1) + out.cols;
    const bool shared = out.data < greyEnd && grey.data < outEnd;
    cv::Mat e = grey;
    if (shared) {
        e = scratch.take(ScratchLease::Copy, grey.size(), CV_8UC1);
        grey.copyTo(e);
    }
    cv::Mat background = scratch.take(ScratchLease::Background, grey.size(), CV_8UC1);
    medianBlurStrips(e, background, 151);

    const int bands = (e.rows + kBandRows - 1) / kBandRows;
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range &range) {
        for (int b = range.start; b < range.end; ++b)
            sharpenBand(e, background, out, b * kBandRows, std::min(e.rows, (b + 1) * kBandRows));
    });
    return background;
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
