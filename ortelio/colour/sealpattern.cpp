// SealPattern: construction and the seal-preserving colour mode.
#include "colour/sealpattern.h"

#include "colour/blendtables.h"
#include "colour/documentfront.h"
#include "colour/normalise.h"
#include "colour/pixelloops.h"
#include "colour/quotientrow.h"
#include "colour/regionutil.h"
#include "colour/runmorph.h"
#include "colour/scratch.h"
#include "colour/sealcolour.h"
#include "colour/zeroruns.h"
#include "core/freshpicture.h"
#include "core/simd.h"

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/imgproc/hal/hal.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Vibrance of one pixel: every channel moves toward the largest by t = |max - avg| / 127 x k
// of their distance. The largest channel (and so a grey pixel) keeps its value.
inline void vibrancePixel(cv::Vec3b &p, float k)
{
    const int b = p[0], g = p[1], red = p[2];
    const int avg = (b + 2 * g + red) / 4;
    const int mx = std::max(b, std::max(g, red));
    const float t = (static_cast<float>(std::abs(mx - avg)) / 127.0f) * k;
    for (int ch = 0; ch < 3; ++ch) {
        const int v = p[ch];
        const int nv = static_cast<int>(static_cast<float>(v) + static_cast<float>(mx - v) * t);
        p[ch] = static_cast<uchar>(nv < 0 ? 0 : (nv > 255 ? 255 : nv));
    }
}

#if CV_SIMD128
// Four pixels' channel (as int32) moved toward mx by t, truncated as the scalar form.
inline cv::v_int32x4 vibranceLanes(const cv::v_int32x4 &v, const cv::v_int32x4 &mx,
                                   const cv::v_float32x4 &t)
{
    return cv::v_trunc(cv::v_cvt_f32(v) + cv::v_cvt_f32(mx - v) * t);
}

// vibrancePixel on 16 pixels at p: the same single-precision multiply, then add, per lane.
// The largest channel and the average are taken on bytes and words, 16 and 8 at a time.
inline void vibrance16(uchar *p, float k)
{
    cv::v_uint8x16 b8, g8, r8;
    cv::v_load_deinterleave(p, b8, g8, r8);
    const cv::v_uint8x16 mx8 = cv::v_max(b8, cv::v_max(g8, r8));
    cv::v_uint16x8 bh[2], gh[2], rh[2], mh[2];
    cv::v_expand(b8, bh[0], bh[1]);
    cv::v_expand(g8, gh[0], gh[1]);
    cv::v_expand(r8, rh[0], rh[1]);
    cv::v_expand(mx8, mh[0], mh[1]);
    const cv::v_float32x4 scale = cv::v_setall_f32(127.0f), kk = cv::v_setall_f32(k);
    cv::v_int16x8 out[3][2];
    for (int half = 0; half < 2; ++half) {
        // mx >= avg, so the difference stays a whole number of 0..255.
        const cv::v_uint16x8 avg = (bh[half] + gh[half] + gh[half] + rh[half]) >> 2;
        cv::v_uint32x4 dw[2], mw[2], bw[2], gw[2], rw[2];
        cv::v_expand(mh[half] - avg, dw[0], dw[1]);
        cv::v_expand(mh[half], mw[0], mw[1]);
        cv::v_expand(bh[half], bw[0], bw[1]);
        cv::v_expand(gh[half], gw[0], gw[1]);
        cv::v_expand(rh[half], rw[0], rw[1]);
        cv::v_int32x4 moved[3][2];
        for (int q = 0; q < 2; ++q) {
            const cv::v_int32x4 mx = cv::v_reinterpret_as_s32(mw[q]);
            const cv::v_float32x4 t = (cv::v_cvt_f32(cv::v_reinterpret_as_s32(dw[q])) / scale) * kk;
            moved[0][q] = vibranceLanes(cv::v_reinterpret_as_s32(bw[q]), mx, t);
            moved[1][q] = vibranceLanes(cv::v_reinterpret_as_s32(gw[q]), mx, t);
            moved[2][q] = vibranceLanes(cv::v_reinterpret_as_s32(rw[q]), mx, t);
        }
        for (int ch = 0; ch < 3; ++ch)
            out[ch][half] = cv::v_pack(moved[ch][0], moved[ch][1]);
    }
    // Saturating packs clamp to [0, 255] as the scalar form does.
    cv::v_store_interleave(p, cv::v_pack_u(out[0][0], out[0][1]),
                           cv::v_pack_u(out[1][0], out[1][1]), cv::v_pack_u(out[2][0], out[2][1]));
}
#endif

// vibrancePixel on every pixel of a CV_8UC3 row. Where white is given (not null), runs of
// 16 pixels that it marks 255 are known grey and skipped.
void vibranceRow(cv::Vec3b *row, int n, float k, const uchar *white = nullptr)
{
    int c = 0;
#if CV_SIMD128
    const cv::v_uint8x16 all = cv::v_setall_u8(255);
    for (; c + 16 <= n; c += 16)
        if (!white || !cv::v_check_all(cv::v_load(white + c) == all))
            vibrance16(reinterpret_cast<uchar *>(row + c), k);
#endif
    for (; c < n; ++c)
        vibrancePixel(row[c], k);
}

// Pixels [c0, c1) of a CV_8UC3 row copied from src into dst.
void copyPixels(const cv::Vec3b *src, cv::Vec3b *dst, int c0, int c1)
{
    if (c1 > c0)
        std::memcpy(reinterpret_cast<uchar *>(dst + c0), reinterpret_cast<const uchar *>(src + c0),
                    sizeof(cv::Vec3b) * static_cast<size_t>(c1 - c0));
}

// Pixels [c0, c1) of a CV_8UC3 row copied from src into dst but for the stretches skip
// (ascending, apart).
void copyOutside(const cv::Vec3b *src, cv::Vec3b *dst, int c0, int c1,
                 const std::vector<std::pair<int, int>> &skip)
{
    for (const auto &s : skip) {
        if (s.second <= c0)
            continue;
        if (s.first >= c1)
            break;
        copyPixels(src, dst, c0, s.first);
        c0 = std::max(c0, s.second);
    }
    copyPixels(src, dst, c0, c1);
}

// Pixels [c0, c1) of a CV_8UC3 row turn white where the grey g is at most 54.
void whitenDark(cv::Vec3b *row, const uchar *g, int c0, int c1)
{
    int c = c0;
#if CV_SIMD128
    const cv::v_uint8x16 dark = cv::v_setall_u8(54), white = cv::v_setall_u8(255);
    for (; c + 16 <= c1; c += 16) {
        const cv::v_uint8x16 mask = cv::v_load(g + c) <= dark;
        if (!cv::v_check_any(mask))
            continue;
        uchar *p = reinterpret_cast<uchar *>(row + c);
        cv::v_uint8x16 b, gr, r;
        cv::v_load_deinterleave(p, b, gr, r);
        cv::v_store_interleave(p, cv::v_select(mask, white, b), cv::v_select(mask, white, gr),
                               cv::v_select(mask, white, r));
    }
#endif
    for (; c < c1; ++c)
        if (g[c] <= 54)
            row[c] = cv::Vec3b(255, 255, 255);
}

// Pixels [c0, c1) of a CV_8UC3 row turn white.
void whiten(cv::Vec3b *row, int c0, int c1)
{
    if (c1 > c0)
        std::memset(reinterpret_cast<uchar *>(row + c0), 255,
                    sizeof(cv::Vec3b) * static_cast<size_t>(c1 - c0));
}

float vibranceFactor(int amount)
{
    return static_cast<float>(amount * -0.1);
}

// Vibrance of a CV_8UC3 picture in place, in the calling thread.
void vibrance(cv::Mat picture, int amount)
{
    const float k = vibranceFactor(amount);
    for (int r = 0; r < picture.rows; ++r)
        vibranceRow(picture.ptr<cv::Vec3b>(r), picture.cols, k);
}

// Saturation and value of a row of HSV pixels from the normalised grey n: the saturation
// above the noise floor times (255 - n) / 50 (at most 255), value from n and the pixel's own
// value as sealcolour::valueOf gives it. Where n is 255
// that is saturation 0, value 255: white, whatever the hue.
void strengthenRow(cv::Vec3b *hsv, const uchar *n, int cols, int noise)
{
    for (int c = 0; c < cols; ++c) {
        const int level = n[c];
        const int above = sealcolour::saturationAboveNoise(hsv[c][1], hsv[c][2], noise);
        const int s = ((255 - level) * above) / 50;
        hsv[c][1] = static_cast<uchar>(s < 255 ? s : 255);
        hsv[c][2] = static_cast<uchar>(sealcolour::valueOf(hsv[c][2], level, above));
    }
}

// Columns per piece of a row that the re-colouring converts or skips as a whole (paper
// that the normalisation made white).
constexpr int kPart = 32;

// Whether the normalised grey is 255 at every one of columns [c0, c0 + length) within cols.
bool whiteRun(const uchar *n, int c0, int length, int cols)
{
    const int c1 = std::min(cols, c0 + length);
    int c = c0;
    for (; c + 8 <= c1; c += 8) {
        uint64_t word;
        std::memcpy(&word, n + c, 8);
        if (word != ~0ull)
            return false;
    }
    for (; c < c1; ++c)
        if (n[c] != 255)
            return false;
    return true;
}

// Re-colouring of pixels [c0, c1) of a row through OpenCV's conversions: to HSV, saturation
// and value strengthened, back to BGR in one call, then vibrance. hsv is scratch.
void recolourByOpenCv(cv::Vec3b *row, const uchar *n, int c0, int c1, float k, int noise,
                      std::vector<uchar> &hsv)
{
    if (c1 <= c0)
        return;
    const int count = c1 - c0;
    hsv.resize(3 * static_cast<size_t>(count));
    const size_t step = 3 * static_cast<size_t>(count);
    uchar *p = reinterpret_cast<uchar *>(row + c0);
    cv::hal::cvtBGRtoHSV(p, step, hsv.data(), step, count, 1, CV_8U, 3, false, false, true);
    strengthenRow(reinterpret_cast<cv::Vec3b *>(hsv.data()), n + c0, count, noise);
    cv::hal::cvtHSVtoBGR(hsv.data(), step, p, step, count, 1, CV_8U, 3, false, false, true);
    vibranceRow(row + c0, count, k, n + c0);
}

// How this process re-colours. OpenCV converts 8-bit HSV to BGR in a vector loop of `step`
// pixels and a scalar tail that rounds differently, so a whole row's last cols % step pixels
// go through the tail. The one-pass kernel does what the vector loop does; it is used only
// when it gives the same pixels as OpenCV's steps here (the same library version and
// processor paths), else every piece goes through OpenCV.
struct RecolourPlan
{
    int step = 64;
    bool fused = false;
};

RecolourPlan makePlan()
{
    RecolourPlan plan;
    constexpr int width = 4096;
    cv::RNG rng(7);
    std::vector<uchar> hsv(3 * width), whole(3 * width), pieces(3 * width);
    for (int c = 0; c < width; ++c) {
        hsv[3 * c] = static_cast<uchar>(rng.uniform(0, 180));
        hsv[3 * c + 1] = static_cast<uchar>(rng.uniform(0, 256));
        hsv[3 * c + 2] = static_cast<uchar>(rng.uniform(0, 256));
    }
    // The loop's step: the shortest piece length whose pieces convert as the whole row.
    const size_t rowStep = 3 * width;
    cv::hal::cvtHSVtoBGR(hsv.data(), rowStep, whole.data(), rowStep, width, 1, CV_8U, 3, false,
                         false, true);
    bool found = false;
    for (int length = 64; length >= 1; length /= 2) {
        for (int c = 0; c < width; c += length)
            cv::hal::cvtHSVtoBGR(hsv.data() + 3 * c, rowStep, pieces.data() + 3 * c, rowStep,
                                 length, 1, CV_8U, 3, false, false, true);
        if (pieces != whole)
            break;
        plan.step = length;
        found = true;
    }
    // The kernel against OpenCV's steps on random colours and greys, a quarter of the greys
    // white (about 0.3 ms, once).
    constexpr int count = 65536;
    std::vector<uchar> bgr(3 * count), n(count), mine(3 * count);
    rng.fill(bgr, cv::RNG::UNIFORM, 0, 256);
    rng.fill(n, cv::RNG::UNIFORM, 0, 256);
    for (uchar &v : n)
        if (v >= 192)
            v = 255;
    const float k = vibranceFactor(30);
    ORTELIO_SIMD_CALL(sealcolour, recolour, bgr.data(), n.data(), mine.data(), count, k,
                      sealcolour::kNoiseFloor);
    std::vector<uchar> scratch;
    recolourByOpenCv(reinterpret_cast<cv::Vec3b *>(bgr.data()), n.data(), 0, count, k,
                     sealcolour::kNoiseFloor, scratch);
    // Only on x86-64, where the tests check each copy on every colour against OpenCV choosing
    // its code alike. Elsewhere OpenCV's vector code may round differently in a rare pixel,
    // which a check at start could miss.
#if defined(__x86_64__) || defined(_M_X64)
    plan.fused = found && plan.step > 1 && count % plan.step == 0 && mine == bgr;
#else
    plan.fused = false;
#endif
    return plan;
}

// The plan for the kernels that run now (OpenCV and this library choose them alike).
const RecolourPlan &recolourPlan()
{
    if (simd::avx2()) {
        static const RecolourPlan plan = makePlan();
        return plan;
    }
    static const RecolourPlan plan = makePlan();
    return plan;
}

// Re-colouring of one row of the region from its normalised grey n, from src into dst (the
// same or separate rows of cols pixels): through HSV with strengthened saturation and value,
// then vibrance, the same pixels as converting the whole row with OpenCV. Where n is 255 the
// pixel becomes white, so pieces that are all 255 are only whitened. hsv is scratch; plan is
// recolourPlan() (taken outside the threads). With light (not null), src's colours are first
// taken from under it and the paper's gains (channel x gain / light, quotientrows::liftRow),
// by the kernel itself or into
// lifted (cols pixels of scratch) for OpenCV's steps.
void recolourRow(const cv::Vec3b *src, cv::Vec3b *dst, const uchar *n, int cols, float k, int noise,
                 const RecolourPlan &plan, std::vector<uchar> &hsv, const uchar *light = nullptr,
                 const float *gains = nullptr, cv::Vec3b *lifted = nullptr)
{
    // Up to the last whole multiple of plan.step, and the rest as OpenCV's tail.
    const int vectorEnd = cols - cols % plan.step;
    // Where OpenCV's steps take over (at 0 without the kernel).
    const int opencvFrom = plan.fused ? vectorEnd : 0;
    if (light) {
        // The colours that go through OpenCV are taken from under the light first.
        ORTELIO_SIMD_CALL(quotientrows, liftRow, reinterpret_cast<const uchar *>(src + opencvFrom),
                          light + opencvFrom, n + opencvFrom,
                          reinterpret_cast<uchar *>(lifted + opencvFrom), cols - opencvFrom, gains);
        copyPixels(lifted, dst, opencvFrom, cols);
    } else if (src != dst) {
        copyPixels(src, dst, opencvFrom, cols);
    }
    if (plan.fused) {
        // The kernel whitens white stretches itself.
        ORTELIO_SIMD_CALL(sealcolour, recolour, reinterpret_cast<const uchar *>(src), n,
                          reinterpret_cast<uchar *>(dst), vectorEnd, k, noise, light, gains);
    } else {
        // Through OpenCV each piece is a whole number of its steps.
        const int piece = std::max(kPart, plan.step);
        for (int c0 = 0; c0 < vectorEnd; c0 += piece) {
            const int c1 = std::min(vectorEnd, c0 + piece);
            if (whiteRun(n, c0, c1 - c0, cols))
                whiten(dst, c0, c1);
            else
                recolourByOpenCv(dst, n, c0, c1, k, noise, hsv);
        }
    }
    if (whiteRun(n, vectorEnd, cols - vectorEnd, cols))
        whiten(dst, vectorEnd, cols);
    else
        recolourByOpenCv(dst, n, vectorEnd, cols, k, noise, hsv);
}

// The colour of the paper under the light, as gains that turn it grey: each channel's gain is
// the paper's grey level over its mean in that channel. Paper is where the normalised grey n
// (of source's region at x0, y0) is white; every fourth row and column is enough. No paper:
// gains of 1.
cv::Vec3f paperTint(const cv::Mat &source, const cv::Mat &n, int x0, int y0)
{
    double sum[3] = { 0, 0, 0 };
    long count = 0;
    for (int r = 0; r < n.rows; r += 4) {
        const uchar *nr = n.ptr<uchar>(r);
        const cv::Vec3b *s = source.ptr<cv::Vec3b>(r + y0) + x0;
        for (int c = 0; c < n.cols; c += 4)
            if (nr[c] == 255) {
                for (int ch = 0; ch < 3; ++ch)
                    sum[ch] += s[c][ch];
                ++count;
            }
    }
    if (count == 0 || sum[0] < count || sum[1] < count || sum[2] < count)
        return cv::Vec3f(1.0f, 1.0f, 1.0f);
    // The grey of the mean colour, as cvtColor weighs the channels.
    const double grey = 0.114 * sum[0] + 0.587 * sum[1] + 0.299 * sum[2];
    return cv::Vec3f(static_cast<float>(grey / sum[0]), static_cast<float>(grey / sum[1]),
                     static_cast<float>(grey / sum[2]));
}

// The noise floor of colours taken from under a light whose paper has gains tint: a photo's
// JPEG blurs the light's colour into dark print by the stroke, where taking it out leaves up to
// a quarter of the gains' spread over the full range; white light only the base floor.
int noiseFloor(const cv::Vec3f &tint)
{
    const float spread = std::max(tint[0], std::max(tint[1], tint[2]))
        - std::min(tint[0], std::min(tint[1], tint[2]));
    return sealcolour::kNoiseFloor + static_cast<int>(std::lrint(64.0f * spread));
}

// addColor, with the document mask's zeros as runs, from source into picture (both CV_8UC3
// of one size; source may be picture itself). Each block of rows is copied from source just
// before it is re-coloured, so the colour picture is still passed over once.
// With a background (the light on the region's paper, normalised's size), the region's colours
// are first taken out from under that light and the paper's tint.
cv::Mat recolour(const cv::Mat &source, cv::Mat picture, const cv::Mat &grey,
                 const cv::Mat &normalised, const CvRect *rect, const colour::ZeroRuns &outside,
                 const cv::Mat &background = cv::Mat())
{
    const bool copy = source.data != picture.data;
    // Region of the picture that the normalised grey covers. A full-size normalised grey
    // covers the whole picture, wherever the document rectangle lies.
    int x0 = 0, y0 = 0, x1 = picture.cols, y1 = picture.rows;
    if (normalised.size() != picture.size()) {
        x0 = rect->x;
        y0 = rect->y;
        x1 = x0 + normalised.cols;
        y1 = y0 + normalised.rows;
        if (x0 < 0 || y0 < 0 || x1 > picture.cols || y1 > picture.rows) {
            if (copy)
                source.copyTo(picture);
            return picture;
        }
    }
    cv::Mat region = picture(cv::Rect(x0, y0, x1 - x0, y1 - y0));

    // Blocks of rows, each re-coloured through HSV, strengthened and then whitened outside
    // the document; every step is per pixel, so the split does not change the result and
    // the colour picture is passed over once.
    constexpr int kBlockRows = 16;
    const int blocks = (picture.rows + kBlockRows - 1) / kBlockRows;
    const float k = vibranceFactor(30);
    const RecolourPlan &plan = recolourPlan();
    const bool underLight = !background.empty();
    const cv::Vec3f tint
        = underLight ? paperTint(source, normalised, x0, y0) : cv::Vec3f(1.0f, 1.0f, 1.0f);
    const int noise = noiseFloor(tint);
    // Colours are taken from under the light by channel x gain / light.
    const float gains[3] = { 255.0f * tint[0], 255.0f * tint[1], 255.0f * tint[2] };
    cv::parallel_for_(cv::Range(0, blocks), [&](const cv::Range &range) {
        std::vector<uchar> hsv;
        std::vector<cv::Vec3b> lifted(underLight ? static_cast<size_t>(region.cols) : 0);
        // A row's stretches outside the document that turn white, and those where only its
        // dark pixels do.
        std::vector<std::pair<int, int>> white, dark;
        for (int b = range.start; b < range.end; ++b) {
            const int r0 = b * kBlockRows, r1 = std::min(picture.rows, r0 + kBlockRows);
            for (int r = r0; r < r1; ++r) {
                const bool inRegion = r >= y0 && r < y1;
                cv::Vec3b *p = picture.ptr<cv::Vec3b>(r);
                white.clear();
                dark.clear();
                if (!outside.empty()) {
                    // Outside the region every pixel of a run turns white, inside only the
                    // dark ones; the region's far column and row (x1, y1) count as inside.
                    const bool rowOutside = r < y0 || r > y1;
                    outside.forEach(r, [&](int c0, int c1) {
                        const int in0 = rowOutside ? c1 : std::min(std::max(c0, x0), c1);
                        const int in1 = rowOutside ? c1 : std::max(std::min(c1, x1 + 1), in0);
                        if (in0 > c0)
                            white.emplace_back(c0, in0);
                        if (in1 > in0)
                            dark.emplace_back(in0, in1);
                        if (c1 > in1)
                            white.emplace_back(in1, c1);
                    });
                }
                // The pixels that keep the source's colour are copied, those turning white
                // only whitened: the picture is written once.
                if (copy) {
                    const cv::Vec3b *s = source.ptr<cv::Vec3b>(r);
                    if (inRegion) {
                        copyOutside(s, p, 0, x0, white);
                        copyOutside(s, p, x1, picture.cols, white);
                    } else {
                        copyOutside(s, p, 0, picture.cols, white);
                    }
                }
                for (const auto &w : white)
                    whiten(p, w.first, w.second);
                if (inRegion) {
                    // The region's pixels are re-coloured straight from the source.
                    const cv::Vec3b *from = source.ptr<cv::Vec3b>(r) + x0;
                    const uchar *n = normalised.ptr<uchar>(r - y0);
                    recolourRow(from, region.ptr<cv::Vec3b>(r - y0), n, region.cols, k, noise, plan,
                                hsv, underLight ? background.ptr<uchar>(r - y0) : nullptr, gains,
                                lifted.data());
                }
                const uchar *g = grey.ptr<uchar>(r);
                for (const auto &d : dark)
                    whitenDark(p, g, d.first, d.second);
            }
        }
    });
    return picture;
}

} // namespace

SealPattern::SealPattern()
{
    colour::ensureBlendTables();
}

SealPattern::~SealPattern() = default;

cv::Mat SealPattern::detectN(cv::Mat picture, char *)
{
    if (picture.channels() < 3)
        return picture.clone();
    // The result goes into a picture of its own; a BGRA picture's BGR copy is that picture.
    cv::Mat result = freshPicture(picture.rows, picture.cols, CV_8UC3);
    if (picture.channels() == 4) {
        cv::cvtColor(picture, result, cv::COLOR_BGRA2BGR);
        picture = result;
    }

    colour::ScratchLease scratch;
    const cv::Mat greyBuffer = scratch.take(colour::ScratchLease::Grey, picture.size(), CV_8UC1);
    colour::DocumentFront front
        = colour::findDocumentFront(*this, picture, greyBuffer, &scratch, true);
    CvRect rect = front.rect;
    const cv::Rect region = colour::effectRegion(front.grey.size(), &rect);
    const cv::Mat normalised
        = scratch.take(colour::ScratchLease::Normalised, region.size(), CV_8UC1);
    const cv::Mat background = colour::normaliseBackground(front.grey(region), normalised, scratch);

    colour::ZeroRuns outside; // none: the whole picture is document
    if (front.notRectangular) {
        const cv::Mat ellipse = cv::getStructuringElement(cv::MORPH_ELLIPSE, front.element);
        colour::morphByRuns(front.mask, front.mask, ellipse, front.anchor, false);
        outside = colour::ZeroRuns::enlarged(front.mask, picture.size());
    }
    return recolour(picture, result, front.grey, normalised, &rect, outside, background);
}

cv::Mat SealPattern::addColor(cv::Mat picture, cv::Mat grey, cv::Mat normalised, cv::Mat,
                              CvRect *rect, cv::Mat documentMask, bool)
{
    return recolour(picture, picture, grey, normalised, rect, colour::ZeroRuns::of(documentMask));
}

void SealPattern::VibranceAlgorithm_FLOAT(cv::Mat picture, int amount)
{
    constexpr int kBlockRows = 16;
    const int blocks = (picture.rows + kBlockRows - 1) / kBlockRows;
    cv::parallel_for_(cv::Range(0, blocks), [&](const cv::Range &range) {
        const int r0 = range.start * kBlockRows;
        const int r1 = std::min(picture.rows, range.end * kBlockRows);
        vibrance(picture.rowRange(r0, r1), amount);
    });
}
