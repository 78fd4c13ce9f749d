#include "correctfun.h"

#include "uprightorder.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {

// Square pixels: less is a sliver, not a page.
constexpr double kMinPageArea = 64.0;

// Output size for corners P0..P3 (bottom-left, top-left, top-right, bottom-right): the
// bottom side's length as width, the height from the proportion. False when undefined.
bool outputSize(CorrectFun &fun, const cv::Mat &src, cv::Point2f *P, int *W, int *H)
{
    // A page's outline turns the same way at every corner and encloses some area; three
    // corners on a line, or crossed sides, give no proportion.
    double turns[4], area = 0.0;
    for (int i = 0; i < 4; ++i) {
        const cv::Point2d a(P[i]), b(P[(i + 1) % 4]), c(P[(i + 2) % 4]);
        turns[i] = (b - a).cross(c - b);
        area += a.cross(b) / 2.0;
    }
    const bool sameWay = (turns[0] > 0 && turns[1] > 0 && turns[2] > 0 && turns[3] > 0)
        || (turns[0] < 0 && turns[1] < 0 && turns[2] < 0 && turns[3] < 0);
    if (!sameWay || !(std::fabs(area) >= kMinPageArea))
        return false;
    const float r = fun.getWorldPs(src, P);
    if (!std::isfinite(r) || r <= 0.0f)
        return false;
    const float dx = P[0].x - P[3].x;
    const float dy = P[0].y - P[3].y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (!(length < static_cast<float>(INT_MAX)))
        return false;
    const int w = static_cast<int>(length);
    const float h = static_cast<float>(w) / r;
    if (!std::isfinite(h) || h >= static_cast<float>(INT_MAX))
        return false;
    *W = w;
    *H = static_cast<int>(h);
    return true;
}

cv::Mat transformTo(const cv::Point2f *P, int W, int H)
{
    const cv::Point2f target[4]
        = { cv::Point2f(0.0f, static_cast<float>(H)), cv::Point2f(0.0f, 0.0f),
            cv::Point2f(static_cast<float>(W), 0.0f),
            cv::Point2f(static_cast<float>(W), static_cast<float>(H)) };
    return cv::getPerspectiveTransform(P, target, cv::DECOMP_LU);
}

// Each output pixel depends only on its own position, so warping straight to W x H gives the
// same pixels as warping to the source size and cutting W x H from its top-left corner.
cv::Mat warp(const cv::Mat &src, const cv::Mat &M, int W, int H)
{
    cv::Mat out;
    cv::warpPerspective(src, out, M, cv::Size(W, H), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                        cv::Scalar::all(0));
    return out;
}

// A corrected page longer than this many times the source's longer side, or with more than
// this many times its pixels, comes from a degenerate quadrilateral, not from a page.
constexpr int kMaxGrowth = 4;

// A page is no sliver either: its shorter side at least kMinSide, its longer at most kMaxAspect
// times that (the bounds of the document exports' door).
constexpr int kMinSide = 16;
constexpr int kMaxAspect = 16;

bool plausibleSize(const cv::Mat &src, int W, int H)
{
    const int limit = kMaxGrowth * std::max(src.rows, src.cols);
    return std::min(W, H) >= kMinSide && std::max(W, H) <= std::int64_t(kMaxAspect) * std::min(W, H)
        && W <= limit && H <= limit
        && static_cast<double>(W) * H <= static_cast<double>(kMaxGrowth) * src.rows * src.cols;
}

} // namespace

// The page's proportion follows from the two vanishing points of its sides and the camera's
// focal length. With both pairs of sides converging, the focal length comes from the corners
// themselves; with one pair (nearly) parallel, as a page tilted about one axis gives, it
// can't, and the focal length of a usual desk camera stands in: 0.9 times the picture's
// longer side in pixels (about 58 degrees across it). The top side over the left one is off
// by the foreshortening there, 10 to 15 % for an A4 page tilted by 15 to 25 degrees; for a
// page seen square on, both pairs are parallel and the proportion is that ratio whatever the
// focal length.
float CorrectFun::getWorldPs(cv::Mat src, cv::Point_<float> *corners)
{
    const int cx = src.cols / 2;
    const int cy = src.rows / 2;
    double X[4];
    double Y[4];
    for (int i = 0; i < 4; ++i) {
        X[i] = static_cast<double>(corners[i].x) - cx;
        Y[i] = static_cast<double>(corners[i].y) - cy;
    }
    auto D = [&](int k) {
        return X[0] * (Y[k] - Y[3]) - Y[0] * (X[k] - X[3]) + X[k] * Y[3] - X[3] * Y[k];
    };
    auto E = [&](int j) {
        return X[2] * (Y[j] - Y[3]) - Y[2] * (X[j] - X[3]) + X[j] * Y[3] - X[3] * Y[j];
    };
    const double ka = D(1) / D(2);
    const double kb = E(1) / E(0);
    const double nax = ka * X[2] - X[1];
    const double nay = ka * Y[2] - Y[1];
    const double naz = ka - 1.0;
    const double nbx = kb * X[0] - X[1];
    const double nby = kb * Y[0] - Y[1];
    const double nbz = kb - 1.0;
    const double usual = 0.9 * std::max(src.cols, src.rows);
    double f2 = usual * usual;
    const bool bothConverge = !(ka > 0.98 && ka < 1.02) && !(kb > 0.98 && kb < 1.02);
    if (bothConverge) {
        // Taken only where it is a focal length a camera has: corners a pixel off make it
        // wild when a pair of sides is close to parallel.
        const double measured = -(nax * nbx + nay * nby) / (naz * nbz);
        if (measured >= 0.0625 * usual * usual && measured <= 16.0 * usual * usual)
            f2 = measured;
    }
    return static_cast<float>(std::sqrt((nax * nax / f2 + nay * nay / f2 + naz * naz)
                                        / (nbx * nbx / f2 + nby * nby / f2 + nbz * nbz)));
}

cv::Mat CorrectFun::rectCorrect(cv::Mat src, cv::Point *quad)
{
    if (findQuad(src, quad) != 0)
        return cv::Mat();
    cv::Point2f P[4];
    for (int i = 0; i < 4; ++i)
        P[i] = cv::Point2f(static_cast<float>(quad[i].x), static_cast<float>(quad[i].y));
    int W = 0;
    int H = 0;
    if (!outputSize(*this, src, P, &W, &H) || !plausibleSize(src, W, H))
        return cv::Mat();
    // The whole page at its true proportion, even where it is taller than the source.
    return warp(src, transformTo(P, W, H), W, H);
}

cv::Mat CorrectFun::rectCorrectWithPs(cv::Mat src, cv::Point *quad, cv::Point *orderedQuad)
{
    if (src.empty())
        return src;
    cv::Point q[4] = { quad[0], quad[1], quad[2], quad[3] };

    int left = 0;
    int minX = std::min(q[0].x, 10000000);
    for (int k = 1; k < 4; ++k) {
        if (q[k].x < minX) {
            left = k;
            minX = q[k].x;
        }
    }
    std::swap(q[0], q[left]);

    // In double: differences of any two ints square past even 64-bit products.
    double gx[4] = {}, gy[4] = {};
    for (int i = 1; i < 4; ++i) {
        gx[i] = static_cast<double>(q[0].x) - q[i].x;
        gy[i] = static_cast<double>(q[0].y) - q[i].y;
    }
    auto len = [&](int i) { return std::sqrt(gx[i] * gx[i] + gy[i] * gy[i]); };
    auto cosine = [&](int i, int j) {
        const float dot = static_cast<float>(gx[i] * gx[j] + gy[i] * gy[j]);
        return dot / static_cast<float>(len(i) * len(j));
    };
    const float c12 = cosine(1, 2);
    const float c23 = cosine(2, 3);
    const float c13 = cosine(1, 3);
    int w = 0;
    if (std::min(c12, c23) > c13)
        w = 2;
    else if (c12 > c23)
        w = 1;
    static const int kOpposite[3] = { 3, 1, 2 };
    static const int kOther[3] = { 2, 3, 1 };
    const cv::Point opposite = q[kOpposite[w]];
    const cv::Point C = q[w + 1];
    const cv::Point E = q[kOther[w]];
    const cv::Point top = C.y > E.y ? E : C;
    const cv::Point bottom = C.y > E.y ? C : E;
    // Around the page, then stood up as the finder stands the pages it finds.
    std::array<cv::Point2d, 4> around;
    const cv::Point r[4] = { q[0], top, opposite, bottom };
    for (int i = 0; i < 4; ++i)
        around[i] = cv::Point2d(r[i]);
    const std::array<cv::Point2d, 4> upright = uprightOrder(around, src);
    cv::Point ordered[4];
    cv::Point2f P[4];
    for (int i = 0; i < 4; ++i) {
        ordered[i] = cv::Point(cvRound(upright[i].x), cvRound(upright[i].y));
        P[i] = cv::Point2f(static_cast<float>(upright[i].x), static_cast<float>(upright[i].y));
    }

    int W = 0;
    int H = 0;
    const bool sized = outputSize(*this, src, P, &W, &H);
    if (orderedQuad)
        std::copy(ordered, ordered + 4, orderedQuad);
    // A page larger than the picture (a tilted page filling the view) is warped whole, as
    // for corners found; only sizes no page could have are refused.
    if (!sized || !plausibleSize(src, W, H))
        return cv::Mat();
    return warp(src, transformTo(P, W, H), W, H);
}
