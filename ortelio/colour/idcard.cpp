// ImageDellFun: the ID-card background mode (one tone curve from the card's brightness).
#include "core/imagedellfun.h"

#include "colour/cardlit.h"
#include "colour/paperlight.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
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

    // Rows [r0, r1) of result = the curve applied to every byte of picture's rows.
    void apply(const cv::Mat &picture, cv::Mat &result, int r0, int r1) const
    {
        const std::size_t bytes = static_cast<std::size_t>(picture.cols) * picture.elemSize();
        const std::uint16_t *pair = pairs_.data();
        for (int r = r0; r < r1; ++r) {
            const uchar *s = picture.ptr<uchar>(r);
            uchar *d = result.ptr<uchar>(r);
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

// The outer contour with the most points, if more than 300 (the first of equals in the
// order cv::findContours lists them), every boundary pixel kept; scanned on the lit box and
// its zero ring in frame.
std::vector<cv::Point> cardOutline(const cv::Mat &frame, const cv::Rect &box)
{
    const cv::Mat scan = frame(cv::Rect(box.x, box.y, box.width + 2, box.height + 2));
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(scan, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE,
                     cv::Point(box.x - 1, box.y - 1));
    std::size_t card = contours.size();
    std::size_t most = 300;
    for (std::size_t i = 0; i < contours.size(); ++i) {
        if (contours[i].size() > most) {
            most = contours[i].size();
            card = i;
        }
    }
    if (card == contours.size())
        return {};
    return std::move(contours[card]);
}

// Rows of box with unlit pixels (perhaps) between its columns.
std::vector<int> unlitRows(const colour::CardLit &lights, const cv::Rect &box)
{
    std::vector<int> found;
    for (int r = box.y; r < box.y + box.height; ++r)
        if (lights.unlitFirst[r] < box.x + box.width && lights.unlitLast[r] >= box.x
            && lights.unlitFirst[r] <= lights.unlitLast[r])
            found.push_back(r);
    return found;
}

struct HoleSum
{
    std::int64_t sum = 0, count = 0;
};

// Grey summed over the pixels of the given rows (ascending) that inside (box's size) marks
// and lit does not; blocks of rows in parallel, each converting its span of rows at once.
HoleSum sumHoles(const cv::Mat &picture, const cv::Mat &lit, const cv::Mat &inside,
                 const cv::Rect &box, const std::vector<int> &rows)
{
    const int n = static_cast<int>(rows.size());
    const int blocks = std::max(1, std::min(n, 4 * cv::getNumThreads()));
    std::vector<HoleSum> found(blocks);
    cv::parallel_for_(cv::Range(0, blocks), [&](const cv::Range &range) {
        cv::Mat grey;
        for (int b = range.start; b < range.end; ++b) {
            const int i0 = n * b / blocks, i1 = n * (b + 1) / blocks;
            if (i0 == i1)
                continue;
            const int top = rows[i0];
            const cv::Rect span(box.x, top, box.width, rows[i1 - 1] - top + 1);
            if (picture.channels() == 1)
                grey = picture(span);
            else
                cv::cvtColor(picture(span), grey, cv::COLOR_BGR2GRAY);
            for (int i = i0; i < i1; ++i) {
                const int r = rows[i];
                const uchar *f = inside.ptr<uchar>(r - box.y);
                const uchar *z = lit.ptr<uchar>(r) + box.x;
                const uchar *g = grey.ptr<uchar>(r - top);
                unsigned rowSum = 0, rowCount = 0;
                for (int c = 0; c < box.width; ++c) {
                    const unsigned m = (f[c] != 0) & (z[c] == 0);
                    rowSum += g[c] * m;
                    rowCount += m;
                }
                found[b].sum += rowSum;
                found[b].count += rowCount;
            }
        }
    });
    HoleSum all;
    for (const HoleSum &h : found) {
        all.sum += h.sum;
        all.count += h.count;
    }
    return all;
}

// Results of at least this size are mapped anew by the C library on every allocation (its
// largest threshold on 64-bit systems) and faulted in page by page: for a 12-megapixel photo
// that costs several times the tone curve itself.
constexpr std::size_t kLargeResult = std::size_t(32) << 20;
constexpr double kMostKeptPixels = 24e6;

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
    // A lamp's gradient is taken out first: the curve below is one for the whole card.
    picture = colour::evenLight(picture);
    const int rows = picture.rows, cols = picture.cols;
    cv::Mat frame(rows + 2, cols + 2, CV_8UC1); // the lit mask in a zero ring, for contours
    cv::Mat lit = frame(cv::Rect(1, 1, cols, rows));
    const colour::CardLit lights = colour::markCardLit(picture, lit, true);
    if (lights.count == 0)
        return picture; // nothing lit, no outline

    // The mean grey over the lit pixels and the inside of the card outline.
    std::int64_t sum = lights.sum, count = lights.count;
    if (unlitRows(lights, lights.box).empty()) {
        // The lit pixels fill their box: its border, 2 (w - 1) + 2 (h - 1) points, is the only
        // outline, and it holds no unlit pixel.
        const cv::Rect &box = lights.box;
        if (2 * (box.width - 1) + 2 * (box.height - 1) <= 300)
            return picture; // no card outline
    } else {
        std::vector<cv::Point> outline = cardOutline(frame, lights.box);
        if (outline.empty())
            return picture; // no card outline
        // Only rows of the outline's box with unlit pixels between its columns can add any.
        const cv::Rect box = cv::boundingRect(outline);
        const std::vector<int> holeRows = unlitRows(lights, box);
        if (!holeRows.empty()) {
            cv::Mat inside = cv::Mat::zeros(box.size(), CV_8UC1);
            colour::mergeStraightRuns(outline);
            const std::vector<std::vector<cv::Point>> outlines { std::move(outline) };
            cv::drawContours(inside, outlines, 0, cv::Scalar(255), cv::FILLED, cv::LINE_8,
                             cv::noArray(), INT_MAX, -box.tl());
            const HoleSum holes = sumHoles(picture, lit, inside, box, holeRows);
            sum += holes.sum;
            count += holes.count;
        }
    }

    cv::Mat result = resultBuffer(picture.size(), picture.type());
    const int level = static_cast<int>(sum / count);
    if (level == 0) {
        picture.copyTo(result); // all black: the curve is undefined, keep the tones
        return result;
    }
    const cv::Mat table = toneCurve(level);
    PairCurve(table).applyParallel(picture, result, 0, rows);
    return result;
}

void ImageDellFun::imageEnhance_HP(cv::Mat picture, int level)
{
    if (level <= 0)
        return; // no curve for a black level
    cv::LUT(picture, toneCurve(level), picture);
}
