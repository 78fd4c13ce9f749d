// SealPattern: background normalisation of a grey document picture.
#include "colour/blendtables.h"
#include "colour/normalise.h"
#include "colour/regionutil.h"
#include "colour/scratch.h"
#include "colour/sealpattern.h"
#include "colour/stripmedian.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// yes ? a : b, chosen by bits: with both already worked out, the compiler runs a loop of
// these several pixels at a time.
inline float choose(bool yes, float a, float b)
{
    uint32_t ia, ib;
    std::memcpy(&ia, &a, sizeof ia);
    std::memcpy(&ib, &b, sizeof ib);
    const uint32_t mask = 0u - static_cast<uint32_t>(yes);
    const uint32_t bits = (ia & mask) | (ib & ~mask);
    float chosen;
    std::memcpy(&chosen, &bits, sizeof chosen);
    return chosen;
}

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
    std::vector<uchar> lower(static_cast<size_t>(cols));
    for (int r = m0; r < m1; ++r) {
        const uchar *er = source.ptr<uchar>(r - b0);
        const uchar *gr = blurred.ptr<uchar>(r - b0);
        uchar *sr = sharp.ptr<uchar>(r - m0);
        uchar *mr = dark.ptr<uchar>(r - m0);
        // Paper: where the quotient is at least kWhiteQuotient the table gives 255 whatever
        // the blur, so 16 such pixels in a row need no lookups (a plain pass marks the rest).
        for (int k = 0; k < cols; ++k)
            lower[k] = er[k] < kWhiteQuotient ? 1 : 0;
        int c = 0;
        for (; c + 16 <= cols; c += 16) {
            uint64_t marks[2];
            std::memcpy(marks, lower.data() + c, 16);
            if ((marks[0] | marks[1]) == 0) {
                std::memset(sr + c, 255, 16);
                std::memset(mr + c, 0, 16);
                continue;
            }
            for (int k = c; k < c + 16; ++k) {
                const uchar v = table[gr[k] * 256 + er[k]];
                sr[k] = v;
                mr[k] = v <= 30 ? 255 : 0;
            }
        }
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

void quotientRow(const uchar *__restrict g, const uchar *__restrict bg, uchar *__restrict out,
                 int n)
{
    // The grey as a share q of the light on the paper, brightened to 255 q, and darkened
    // further (by 255 q / 128) where that is below 128: what counts as dark is measured
    // against the paper's own level, so paper in dim light comes out as white as paper in
    // bright light.
    for (int c = 0; c < n; ++c) {
        const float q = static_cast<float>(g[c]) / (static_cast<float>(bg[c]) + 0.001f);
        const float level = q * 255.0f;
        const float v = q * choose(level <= 128.0f, level * (255.0f / 128.0f), 255.0f);
        out[c] = static_cast<uchar>(static_cast<int>(choose(v < 255.0f, v, 255.0f)));
    }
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
