// ImageDellFun: the ID-card background mode (one tone curve from the card's brightness).
#include "core/imagedellfun.h"

#include "colour/cardlight.h"
#include "colour/paperlight.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Tone curve v + x v (v - 255) through (0, 0), (128, u) and (255, 255); u is 128 at
// level 108. Arithmetic in single precision as the curve has always been computed.
cv::Mat toneCurve(int level)
{
    const float k = static_cast<float>(128.0 / level * 0.85);
    const int u = static_cast<int>(k * 128.0f);
    const float x = static_cast<float>((u - 128) / -16256.0);
    const float a = -255.0f * x + 1.0f;
    cv::Mat table(1, 256, CV_8UC1);
    for (int v = 0; v < 256; ++v) {
        const float fv = static_cast<float>(v);
        const float y = a * fv + (x * fv) * fv;
        const int e = static_cast<int>(y);
        table.at<uchar>(0, v) = static_cast<uchar>(e < 0 ? 0 : (e > 255 ? 255 : e));
    }
    return table;
}

// The curve for two bytes at once: 65536 entries (128 KiB, held in cache), index
// hi * 256 + lo, entry t[hi] << 8 | t[lo]. A byte pair read and written as one 16-bit word
// keeps its order on either byte order. On one thread the mode runs 1.4 to 1.6 times as
// fast with it as with cv::LUT (bench_colour).
class PairCurve
{
public:
    explicit PairCurve(const cv::Mat &curve)
        : single_(curve.ptr<uchar>())
        , pairs_(65536)
    {
        for (int hi = 0; hi < 256; ++hi) {
            std::uint16_t *p = pairs_.data() + hi * 256;
            const std::uint16_t h = static_cast<std::uint16_t>(single_[hi] << 8);
            for (int lo = 0; lo < 256; ++lo)
                p[lo] = static_cast<std::uint16_t>(h | single_[lo]);
        }
    }

    // d = the curve applied to every byte of s (may be d).
    void applyRow(const uchar *s, uchar *d, std::size_t bytes) const
    {
        const std::uint16_t *pair = pairs_.data();
        std::size_t i = 0;
        for (; i + 8 <= bytes; i += 8) {
            std::uint16_t w[4];
            std::memcpy(w, s + i, 8);
            for (std::uint16_t &x : w)
                x = pair[x];
            std::memcpy(d + i, w, 8);
        }
        for (; i < bytes; ++i)
            d[i] = single_[s[i]];
    }

    // Rows [r0, r1) of result = the curve applied to every byte of picture's rows.
    void apply(const cv::Mat &picture, cv::Mat &result, int r0, int r1) const
    {
        const std::size_t bytes = static_cast<std::size_t>(picture.cols) * picture.elemSize();
        for (int r = r0; r < r1; ++r)
            applyRow(picture.ptr<uchar>(r), result.ptr<uchar>(r), bytes);
    }

    // The same for rows [r0, r1) in parallel blocks.
    void applyParallel(const cv::Mat &picture, cv::Mat &result, int r0, int r1) const
    {
        const int n = r1 - r0;
        const int blocks = std::max(1, std::min(n, 4 * cv::getNumThreads()));
        cv::parallel_for_(cv::Range(0, blocks), [&](const cv::Range &range) {
            apply(picture, result, r0 + n * range.start / blocks, r0 + n * range.end / blocks);
        });
    }

private:
    const uchar *single_; // the curve's own 256 entries (not owned)
    std::vector<std::uint16_t> pairs_;
};

// result = the curve applied to every byte of picture times its gain (at most 255); blocks of
// rows in parallel, each row brought up to the paper's level and then curved while in cache.
void applyUnderLight(const cv::Mat &picture, const colour::GainRows &gains, const PairCurve &curve,
                     cv::Mat &result)
{
    const int n = picture.rows;
    const std::size_t bytes = static_cast<std::size_t>(picture.cols) * picture.elemSize();
    const int blocks = std::max(1, std::min(n, 4 * cv::getNumThreads()));
    cv::parallel_for_(cv::Range(0, blocks), [&](const cv::Range &range) {
        colour::GainRows::Spread spread;
        for (int r = n * range.start / blocks; r < n * range.end / blocks; ++r) {
            uchar *d = result.ptr<uchar>(r);
            gains.apply(r, picture.ptr<uchar>(r), d, spread);
            curve.applyRow(d, d, bytes);
        }
    });
}

// The card's level on the small grey copy under even light: the mean over its lit pixels
// (above 25) and the inside of the outer outline with the most points, if more than
// minPoints (the first of equals in the order cv::findContours lists them). 0 when there is
// no such outline.
int cardLevel(const cv::Mat &grey, std::size_t minPoints)
{
    cv::Mat lit;
    cv::threshold(grey, lit, 25, 255, cv::THRESH_BINARY);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(lit, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    int card = -1;
    std::size_t most = minPoints;
    for (std::size_t i = 0; i < contours.size(); ++i)
        if (contours[i].size() > most) {
            most = contours[i].size();
            card = static_cast<int>(i);
        }
    if (card < 0)
        return 0;
    cv::drawContours(lit, contours, card, cv::Scalar(255), cv::FILLED, cv::LINE_8);
    std::int64_t sum = 0, count = 0;
    for (int r = 0; r < grey.rows; ++r) {
        const uchar *g = grey.ptr<uchar>(r);
        const uchar *m = lit.ptr<uchar>(r);
        for (int c = 0; c < grey.cols; ++c) {
            sum += g[c] & m[c];
            count += m[c] & 1;
        }
    }
    return static_cast<int>(sum / count);
}

// Results of at least this size are mapped anew by the C library on every allocation (its
// largest threshold on 64-bit systems) and faulted in page by page: for a 12-megapixel photo
// that costs several times the tone curve itself.
constexpr std::size_t kLargeResult = std::size_t(32) << 20;
constexpr double kMostKeptPixels = 24e6;

// The most the mode raises the paper's level before it smooths the photo's grain, and the
// smoothing's width.
constexpr double kMostRaised = 2.0;
constexpr double kGrainSigma = 0.6;

// A buffer for the result. A large one is the last large result again when its caller has
// let go of it (only the reference kept here is left), so repeated calls at one camera size
// take no page faults; otherwise a new buffer, which is then the one kept. Process
// lifetime; any thread.
cv::Mat resultBuffer(cv::Size size, int type)
{
    // Nor one above a camera's size: kept for good it would hold up to 480 MB besides the
    // next call's own pictures.
    if (static_cast<std::size_t>(size.area()) * CV_ELEM_SIZE(type) < kLargeResult
        || static_cast<double>(size.area()) > kMostKeptPixels)
        return cv::Mat(size, type);
    static std::mutex mutex;
    static cv::Mat kept;
    std::lock_guard<std::mutex> lock(mutex);
    const bool free = kept.u && CV_XADD(&kept.u->refcount, 0) == 1;
    if (!free || kept.size() != size || kept.type() != type)
        kept = cv::Mat(size, type);
    return kept;
}

} // namespace

cv::Mat ImageDellFun::enhanceBackGround(cv::Mat picture)
{
    // Everything is measured on a small copy: the light on the paper (a lamp's gradient is
    // taken out, as the curve is one for the whole card) and the card's level under it.
    const int factor = colour::sampleFactor(picture.size(), colour::kCardSide);
    cv::Mat grey = colour::sampledGrey(picture, factor);
    int paper = 0;
    const cv::Mat light = colour::paperLightOfCopy(grey, &paper);
    // Even already: the paper's light nowhere below 0.85 of its level.
    double lowest = 0.0;
    cv::minMaxLoc(light, &lowest);
    const bool even = lowest >= 0.85 * paper;
    const cv::Mat gains = even ? cv::Mat() : colour::lightGains(light, paper);
    if (!even)
        for (int r = 0; r < grey.rows; ++r) {
            uchar *g = grey.ptr<uchar>(r);
            const std::uint16_t *k = gains.ptr<std::uint16_t>(r);
            for (int c = 0; c < grey.cols; ++c)
                g[c] = static_cast<uchar>(std::min(255u, (g[c] * unsigned(k[c])) >> 8));
        }
    // An outline of more than 300 photo pixels.
    const int level = cardLevel(grey, static_cast<std::size_t>(colour::kOutlinePoints / factor));

    cv::Mat curve(1, 256, CV_8UC1);
    if (level > 0)
        curve = toneCurve(level);
    else if (even)
        return picture; // no card, or all black: the tones stay
    else
        for (int v = 0; v < 256; ++v)
            curve.at<uchar>(0, v) = static_cast<uchar>(v);

    cv::Mat result = resultBuffer(picture.size(), picture.type());
    const PairCurve pairs(curve);
    if (even)
        pairs.applyParallel(picture, result, 0, picture.rows);
    else
        applyUnderLight(picture,
                        colour::GainRows(gains, factor, picture.size(), picture.channels()), pairs,
                        result);
    // A dim photo's grain is raised with its levels: where the paper comes out more than
    // twice as bright as it was taken, that grain breaks a small picture's thin strokes and
    // scatters a portrait's edge into specks. A 3x3 Gaussian of sigma 0.6 takes the grain's
    // spread to about 0.6 and keeps three quarters of a one-pixel stroke.
    if (curve.at<uchar>(0, paper) > kMostRaised * paper)
        cv::GaussianBlur(result, result, cv::Size(3, 3), kGrainSigma, kGrainSigma,
                         cv::BORDER_REPLICATE);
    return result;
}

void ImageDellFun::imageEnhance_HP(cv::Mat picture, int level)
{
    if (level <= 0)
        return; // no curve for a black level
    cv::LUT(picture, toneCurve(level), picture);
}
