// SealPattern: construction and the seal-preserving colour mode.
#include "colour/sealpattern.h"

#include "colour/blendtables.h"
#include "colour/documentfront.h"
#include "colour/normalise.h"
#include "colour/regionutil.h"
#include "colour/runmorph.h"
#include "colour/scratch.h"
#include "colour/sealcolour.h"
#include "colour/sealrecolour.h"
#include "colour/zeroruns.h"
#include "core/freshpicture.h"
#include "core/simd.h"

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
    for (int c = c0; c < c1; ++c)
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

// How this process re-colours. OpenCV converts 8-bit HSV to BGR in a vector loop of `step`
// pixels and a scalar tail that rounds differently, so a row's last cols % step pixels go
// through the tail. The one-pass kernel does what the vector loop does; it is used only when
// it gives the same pixels as OpenCV's steps here (the same library version and processor
// paths), else the region goes through OpenCV's conversions (sealcolour::Recolourer).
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
    // The kernel against OpenCV's steps on random colours, lights and greys, a quarter of the
    // greys white (about a millisecond, once).
    constexpr int count = 65536;
    cv::Mat bgr(1, count, CV_8UC3), n(1, count, CV_8UC1), light(1, count, CV_8UC1);
    rng.fill(bgr, cv::RNG::UNIFORM, 0, 256);
    rng.fill(n, cv::RNG::UNIFORM, 0, 256);
    rng.fill(light, cv::RNG::UNIFORM, 0, 256);
    n.setTo(255, n >= 192);
    const float k = sealcolour::vibranceFactor(30);
    const cv::Vec3f gains(300.0f, 255.0f, 210.0f);
    bool same = true;
    for (const bool lit : { false, true }) {
        cv::Mat mine(bgr.size(), CV_8UC3), theirs(bgr.size(), CV_8UC3);
        ORTELIO_SIMD_CALL(sealcolour, recolour, bgr.data, n.data, mine.data, count, k,
                          sealcolour::kNoiseFloor, lit ? light.data : nullptr,
                          lit ? gains.val : nullptr);
        sealcolour::Recolourer(sealcolour::kNoiseFloor, gains)
            .run(bgr, n, theirs, lit ? light : cv::Mat());
        same = same && cv::norm(mine, theirs, cv::NORM_INF) == 0;
    }
    // Only on x86-64, where the tests check each copy on every colour against OpenCV choosing
    // its code alike. Elsewhere OpenCV's vector code may round differently in a rare pixel,
    // which a check at start could miss.
#if defined(__x86_64__) || defined(_M_X64)
    plan.fused = found && plan.step > 1 && count % plan.step == 0 && same;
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

    // Blocks of rows, each re-coloured through HSV, strengthened and then whitened outside
    // the document; every step is per pixel, so the split does not change the result and
    // the colour picture is passed over once.
    constexpr int kBlockRows = 64;
    const int blocks = (picture.rows + kBlockRows - 1) / kBlockRows;
    const bool underLight = !background.empty();
    const cv::Vec3f tint
        = underLight ? paperTint(source, normalised, x0, y0) : cv::Vec3f(1.0f, 1.0f, 1.0f);
    const int noise = noiseFloor(tint);
    const float k = sealcolour::vibranceFactor(30);
    const RecolourPlan &plan = recolourPlan();
    // Colours are taken from under the light by channel x gain / light.
    const float gains[3] = { 255.0f * tint[0], 255.0f * tint[1], 255.0f * tint[2] };
    cv::parallel_for_(cv::Range(0, blocks), [&](const cv::Range &range) {
        sealcolour::Recolourer recolourer(noise, 255.0f * tint);
        // A row's stretches outside the document that turn white, and those where only its
        // dark pixels do, for each row of a block.
        std::vector<std::pair<int, int>> white;
        std::vector<std::vector<std::pair<int, int>>> dark(kBlockRows);
        for (int b = range.start; b < range.end; ++b) {
            const int r0 = b * kBlockRows, r1 = std::min(picture.rows, r0 + kBlockRows);
            for (int r = r0; r < r1; ++r) {
                const bool inRegion = r >= y0 && r < y1;
                cv::Vec3b *p = picture.ptr<cv::Vec3b>(r);
                white.clear();
                dark[static_cast<size_t>(r - r0)].clear();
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
                            dark[static_cast<size_t>(r - r0)].emplace_back(in0, in1);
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
            }
            // The region's rows of the block, re-coloured straight from the source: by the
            // kernel up to the last whole step of OpenCV's loop, the rest through OpenCV.
            const int a = std::max(r0, y0), z = std::min(r1, y1);
            if (a < z) {
                const int width = x1 - x0;
                const int vectorEnd = plan.fused ? width - width % plan.step : 0;
                for (int r = a; r < z && vectorEnd > 0; ++r)
                    ORTELIO_SIMD_CALL(sealcolour, recolour, source.ptr<uchar>(r) + 3 * x0,
                                      normalised.ptr<uchar>(r - y0), picture.ptr<uchar>(r) + 3 * x0,
                                      vectorEnd, k, noise,
                                      underLight ? background.ptr<uchar>(r - y0) : nullptr, gains);
                if (vectorEnd < width) {
                    const cv::Rect rest(vectorEnd, a - y0, width - vectorEnd, z - a);
                    const cv::Rect at = rest + cv::Point(x0, y0);
                    recolourer.run(source(at), normalised(rest), picture(at),
                                   underLight ? background(rest) : cv::Mat());
                }
            }
            for (int r = r0; r < r1; ++r) {
                const uchar *g = grey.ptr<uchar>(r);
                for (const auto &d : dark[static_cast<size_t>(r - r0)])
                    whitenDark(picture.ptr<cv::Vec3b>(r), g, d.first, d.second);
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
    const float k = sealcolour::vibranceFactor(amount);
    cv::parallel_for_(cv::Range(0, blocks), [&](const cv::Range &range) {
        const int r1 = std::min(picture.rows, range.end * kBlockRows);
        for (int r = range.start * kBlockRows; r < r1; ++r)
            sealcolour::vibrance(picture.ptr<uchar>(r), picture.cols, k);
    });
}
