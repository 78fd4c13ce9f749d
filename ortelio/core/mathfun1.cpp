/*
 * Does the arithmetic for both geometry classes: vectors and angles, lines and distances, space
 * vectors, and the smoothing of sampled arrays. The methods keep no state and share only two local
 * helpers, for the integer vector length and for the running median. Many results pass through
 * float and are then cut to int, so changing the width or order of an operation can shift a point
 * by a pixel. The smoothing methods overwrite the caller's array but read from a copy, so no
 * window sees values already smoothed. Zero vectors are treated differently from method to method:
 * a marker, a tiny addend or NaN.
 */
#include "core/mathfun.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// The integer-vector length as the geometry code always took it: float root of the
// int sum of squares.
float intLength(cv::Point v)
{
    // The squares are summed as int, so the sum must stay below 2^31; components up to 32767 in
    // size always fit.
    return std::sqrt(static_cast<float>(v.x * v.x + v.y * v.y));
}

template<typename T>
void runningMedian(T *a, int n, int w, std::function<bool(const T &, const T &)> greater)
{
    // The window starts h values before i and holds w values. It needs n > 2h, and w of at least 3
    // so that index h + 1 exists.
    const int h = w / 2;
    // Element h + 1 must lie inside the window.
    if (a == nullptr || w < 3 || h >= n - h)
        return;
    const std::vector<T> in(a, a + n);
    std::vector<T> window(static_cast<size_t>(w));
    for (int i = h; i < n - h; ++i) {
        std::copy(in.begin() + (i - h), in.begin() + (i - h + w), window.begin());
        // A stable sort keeps elements that compare equal in input order, which settles which of
        // several points with the same y is taken.
        std::stable_sort(window.begin(), window.end(), greater);
        // For w = 5 and the values 9, 7, 5, 3, 1 this is index 3, so the result is 3; for w = 3 it
        // is the smallest of the window.
        a[i] = window[static_cast<size_t>(h + 1)];
    }
}

} // namespace

int MathFun1::dataRangeDetect(int v, int lo, int hi)
{
    if (v < lo)
        return lo;
    if (v > hi)
        return hi;
    return v;
}

int MathFun1::legalValue(int v, int lo, int hi, int fallback)
{
    // Out-of-range values are replaced, not clamped, and fallback itself is not checked against
    // the range.
    return (v >= lo && v <= hi) ? v : fallback;
}

double MathFun1::degree2Radian(double degrees)
{
    return degrees * 3.1416 / 180.0;
}

cv::Point MathFun1::twoIntervalMixed(cv::Point a, cv::Point b)
{
    // Intervals that only touch do overlap: [1, 5] and [5, 9] give (5, 5). The marker for disjoint
    // intervals is unambiguous only while intervals start at 0 or above.
    if (a.x <= b.y && a.y >= b.x)
        return { std::max(a.x, b.x), std::min(a.y, b.y) };
    return { -1, 0 };
}

cv::Point MathFun1::getVectorByTwoPt(cv::Point a, cv::Point b)
{
    return b - a;
}

cv::Point2f MathFun1::getVectorByTwoPt2f(cv::Point2f a, cv::Point2f b)
{
    return b - a;
}

cv::Point2f MathFun1::getVectorByTwoPt2f(SPACEPoint a, SPACEPoint b)
{
    return { b.x - a.x, b.y - a.y };
}

cv::Point2f MathFun1::getVecReversePt(cv::Point2f v)
{
    return { -v.x, -v.y };
}

float MathFun1::getTwoVecMult(cv::Point a, cv::Point b)
{
    // This is the dot product, summed as int before the conversion to float.
    return static_cast<float>(a.x * b.x + a.y * b.y);
}

float MathFun1::calVecCos(cv::Point a, cv::Point b)
{
    const int dot = a.x * b.x + a.y * b.y;
    // The small addend keeps a zero vector from dividing by zero; its dot product is 0, so the
    // cosine becomes 0 as well.
    const float la = static_cast<float>(intLength(a) + 0.000001);
    const float lb = static_cast<float>(intLength(b) + 0.000001);
    return static_cast<float>(dot) / (la * lb);
}

float MathFun1::calVecCosf(cv::Point2f a, cv::Point2f b)
{
    const float la = std::sqrt(a.x * a.x + a.y * a.y);
    const float lb = std::sqrt(b.x * b.x + b.y * b.y);
    return (a.x * b.x + a.y * b.y) / (la * lb);
}

float MathFun1::calVecSinValue(cv::Point2f v)
{
    return v.y / std::sqrt(v.x * v.x + v.y * v.y);
}

float MathFun1::getDegreeTwoPt(cv::Point a, cv::Point b)
{
    // With y pointing down, angles grow clockwise on the image: from (0, 0) to (0, 5) is about
    // 89.9998 degrees, to (0, -5) about 270.0002. Two equal points give 0.
    const float rad = std::atan2(static_cast<float>(b.y - a.y), static_cast<float>(b.x - a.x));
    float deg = static_cast<float>(rad / 3.1416 * 180.0);
    if (deg < 0.0f)
        deg += 360.0f;
    return deg;
}

cv::Point2f MathFun1::calVecRotateDegree(cv::Point2f a, cv::Point2f b)
{
    // For a = (1, 0) and b = (0, 1), a clockwise turn on the image, the cross product is -1 and so
    // is the sign. Parallel vectors, with a cross product of 0, give -1 too.
    const float cross = b.x * a.y - b.y * a.x;
    return { cross > 0.0f ? 1.0f : -1.0f, calVecCosf(a, b) };
}

bool MathFun1::isClockWiseByVec(cv::Point a, cv::Point b)
{
    // a turned by +3 degrees.
    const float c = 0.9986295f;
    const float s = 0.052336078f;
    // The turned vector is rounded to whole pixels: (100, 0) becomes (100, 5). Against b = (0,
    // 100) the cosine rises from 0 to about 0.05, so the answer is true; against (0, -100) it
    // falls and the answer is false.
    const cv::Point turned(static_cast<int>(std::nearbyint(a.x * c - a.y * s)),
                           static_cast<int>(std::nearbyint(a.x * s + a.y * c)));
    const float cos1 = calVecCos(a, b);
    const float cos2 = calVecCos(turned, b);
    // Equal cosines count as true. A short a such as (5, 0) rounds back to itself after the turn,
    // so it answers true for any b.
    return !(cos1 > cos2);
}

bool MathFun1::isClockWiseByVecF(cv::Point2f a, cv::Point2f b)
{
    const float c = 0.9986295f;
    const float s = 0.052336078f;
    const cv::Point turned(static_cast<int>(std::nearbyint(a.x * c - a.y * s)),
                           static_cast<int>(std::nearbyint(a.x * s + a.y * c)));
    // The turn uses the full floats, but the cosines use vectors cut to whole numbers, so the
    // inputs should be of pixel size: a b of (0.7, 0.7) becomes zero and always gives true.
    const cv::Point ai(static_cast<int>(a.x), static_cast<int>(a.y));
    const cv::Point bi(static_cast<int>(b.x), static_cast<int>(b.y));
    return !(calVecCos(ai, bi) > calVecCos(turned, bi));
}

cv::Point2f MathFun1::calUnitVec(cv::Point2f v)
{
    // The squares are added in float and only the root is taken in double. The marker for zero
    // length is itself about 1.41 long, so no real unit vector can be mistaken for it.
    const double len = std::sqrt(static_cast<double>(v.x * v.x + v.y * v.y));
    if (len == 0.0)
        return { -1.0f, -1.0f };
    return { static_cast<float>(v.x / len), static_cast<float>(v.y / len) };
}

cv::Point2d MathFun1::calUnitVec_excact(cv::Point2f v)
{
    const double len = std::sqrt(static_cast<double>(v.x * v.x + v.y * v.y));
    if (len == 0.0)
        return { -1.0, -1.0 };
    return { v.x / len, v.y / len };
}

cv::Point2d MathFun1::calNormal_exact(cv::Point2d v)
{
    // A quarter turn, clockwise on the image: (1, 0) becomes (0, 1). The length is kept, not
    // scaled to 1.
    return { -v.y, v.x };
}

cv::Point2f MathFun1::pointReverseRatito(cv::Point2f p, cv::Point2f centre, float radians)
{
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    const float dx = p.x - centre.x;
    const float dy = p.y - centre.y;
    // Positive angles turn clockwise on the image because y points down: a quarter turn about the
    // origin takes (1, 0) to about (0, 1).
    return { c * dx - s * dy + centre.x, s * dx + c * dy + centre.y };
}

SPACEPoint MathFun1::pointReverseRatitoSpace(SPACEPoint p, cv::Point2f centre, float radians)
{
    return pointReverseRatitoByCos(p, centre, std::cos(radians), std::sin(radians));
}

SPACEPoint MathFun1::pointReverseRatitoByCos(SPACEPoint p, cv::Point2f centre, float cosA,
                                             float sinA)
{
    // cosA and sinA must belong to the same angle, or the point is scaled as well as turned.
    const float dx = p.x - centre.x;
    const float dy = p.y - centre.y;
    return { cosA * dx - sinA * dy + centre.x, sinA * dx + cosA * dy + centre.y, p.z };
}

cv::Point MathFun1::pointMoveByDirect(cv::Point p, cv::Point direction, int len)
{
    // A zero direction has no unit vector: the point stays.
    if (direction == cv::Point(0, 0))
        return p;
    const float l = intLength(direction);
    // Only the size of each unit component is kept here; the near-signs below put the direction
    // back along with the bias.
    const float cx = std::fabs(static_cast<float>(direction.x / static_cast<double>(l)));
    const float cy = std::fabs(static_cast<float>(direction.y / static_cast<double>(l)));
    // Near-signs: 0.9999 for +1, -1.0001 for -1, 0 for 0.
    const double sx = direction.x / std::fabs(direction.x + 0.0001);
    const double sy = direction.y / std::fabs(direction.y + 0.0001);
    // From (10, 10) with len 5, direction (1, 0) reaches 14.9995 and gives x = 14, while (-1, 0)
    // reaches 4.9995 and gives x = 4.
    return { static_cast<int>(p.x + cx * sx * len), static_cast<int>(p.y + cy * sy * len) };
}

cv::Point MathFun1::getTowLineConnectPt(cv::Point a1, cv::Point a2, cv::Point b1, cv::Point b2)
{
    // The addend turns a vertical line into a very steep one instead of dividing by zero. The two
    // slopes must differ, because x is divided by their difference.
    const float ka = static_cast<float>((a2.y - a1.y) / (a2.x - a1.x + 0.00001));
    const float kb = static_cast<float>((b2.y - b1.y) / (b2.x - b1.x + 0.00001));
    const float ca = a2.y - a2.x * ka;
    const float x = (b2.y - b2.x * kb - ca) / (ka - kb);
    const float y = ka * x + ca;
    // Cutting to int can land one pixel before the exact crossing: the diagonals of the square
    // from (0, 0) to (10, 10) meet just below x = 5, which gives 4.
    return { static_cast<int>(x), static_cast<int>(y) };
}

cv::Point MathFun1::getConnectPtByVertical_outPt(cv::Point a, cv::Point b, cv::Point p)
{
    const float k = static_cast<float>((a.y - b.y) / (a.x - b.x + 0.0001));
    // The perpendicular's slope stays finite on a horizontal line, where it is -1000. For a = (0,
    // 5), b = (10, 5), p = (3, 20), x is about 3.015 and the result is (3, 5).
    const float kp = static_cast<float>(-1.0 / (k + 0.001));
    const float c = a.y - a.x * k;
    const float x = static_cast<float>((p.y - p.x * kp - c) / (k - kp + 0.0000001));
    const float y = k * x + c;
    return { static_cast<int>(x), static_cast<int>(y) };
}

float MathFun1::calDistanceByPointToLine(cv::Point2f p1, cv::Point2f, cv::Point2f p)
{
    return std::fabs(p.x - p1.x);
}

int MathFun1::getDistanceSquare(cv::Point a, cv::Point b)
{
    const cv::Point d = a - b;
    // The detour through float rounds sums above 2^24: a difference of (4097, 0) gives 16785408,
    // not 16785409.
    return static_cast<int>(static_cast<float>(d.x * d.x + d.y * d.y));
}

int MathFun1::getDistanceTwoPt(cv::Point a, cv::Point b)
{
    // The fraction is dropped, so diagonal neighbours are at distance 1.
    return static_cast<int>(intLength(a - b));
}

float MathFun1::getDistanceFTwoPt(cv::Point2f a, cv::Point2f b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

std::vector<cv::Point> MathFun1::getLineByTowPoint(cv::Point a, cv::Point b)
{
    std::vector<cv::Point> line;
    const int dx = b.x - a.x;
    if (dx == 0)
        return line;
    const int n = std::abs(dx);
    // The slope is per step, not per unit of x, so its divisor is positive and s alone carries the
    // direction. From (0, 0) to (-3, 6) the points are (0, 0), (-1, 2), (-2, 4), (-3, 6). Steep
    // lines skip values of y.
    const float k = static_cast<float>(b.y - a.y) / static_cast<float>(n);
    const int s = dx > 0 ? 1 : -1;
    line.reserve(static_cast<size_t>(n) + 1);
    for (int i = 0; i <= n; ++i)
        line.emplace_back(a.x + s * i, static_cast<int>(i * k + a.y + 0.0001));
    return line;
}

std::vector<float> MathFun1::getLineYByTowPoint(float x1, float y1, float x2, float y2)
{
    std::vector<float> ys;
    const float c = x2 - x1;
    if (c == 0.0f)
        return ys;
    // A fractional length is cut: from x1 = 0 to x2 = 2.5 there are three values, at 0, 1 and 2,
    // and y2 itself is not reached.
    const int count = static_cast<int>(std::fabs(c));
    const float k = (y2 - y1) / std::fabs(c);
    ys.reserve(static_cast<size_t>(count) + 1);
    for (int i = 0; i <= count; ++i)
        ys.push_back(y1 + i * k);
    return ys;
}

void MathFun1::getVectorHBorderPoint(std::vector<cv::Point> pts, int *out)
{
    // These starting values suit x from 0 to 999999. An empty list leaves both indices at 0, so
    // the caller has to check for it.
    int minX = 1000000;
    int maxX = -1;
    out[0] = 0;
    out[1] = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        if (pts[i].x < minX) {
            minX = pts[i].x;
            out[0] = static_cast<int>(i);
        }
        if (pts[i].x > maxX) {
            maxX = pts[i].x;
            out[1] = static_cast<int>(i);
        }
    }
}

SPACEPoint MathFun1::calSpaceVecByTwoPt(SPACEPoint a, SPACEPoint b)
{
    return { b.x - a.x, b.y - a.y, b.z - a.z };
}

float MathFun1::calSpaceDistanceByTwoPt(SPACEPoint a, SPACEPoint b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float MathFun1::calSpaceVecCos(SPACEPoint a, SPACEPoint b)
{
    const float la = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    const float lb = std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z);
    return (a.x * b.x + a.y * b.y + a.z * b.z) / (la * lb);
}

SPACEPoint MathFun1::calUnitSpaceVec(SPACEPoint v)
{
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (len == 0.0f)
        return { -1.0f, -1.0f, 0.0f };
    return { v.x / len, v.y / len, v.z / len };
}

SPACEPoint MathFun1::getNormalSpacePtByVec(SPACEPoint a, SPACEPoint b)
{
    // The cross product, flipped if needed so that z is not negative: (0, 1, 0) and (1, 0, 0) give
    // (0, 0, 1). If z is 0, the order of a and b still decides the sign. Parallel vectors give
    // zero and so the marker of calUnitSpaceVec.
    SPACEPoint n { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
    if (n.z < 0.0f)
        n = { -n.x, -n.y, -n.z };
    return calUnitSpaceVec(n);
}

void MathFun1::smoothArray_Median(int *a, int n, int w)
{
    // Whole numbers have no order among equals: the window kept sorted as it slides holds the
    // element each window's own sort would give.
    const int h = w / 2;
    if (a == nullptr || w < 3 || h >= n - h)
        return;
    const std::vector<int> in(a, a + n);
    std::vector<int> window(in.begin(), in.begin() + w);
    std::sort(window.begin(), window.end());
    for (int i = h;; ++i) {
        // The window is in ascending order, so w - 2 - h is the same element as h + 1 in
        // descending order; for w = 5 that is index 1.
        a[i] = window[static_cast<size_t>(w - 2 - h)]; // the (h + 2)-th largest
        if (i + 1 >= n - h)
            break;
        // The leaving value is sure to be in the window, and among equals it does not matter which
        // copy goes. Removing it by binary search keeps the rest sorted.
        window.erase(
            std::lower_bound(window.begin(), window.end(), in[static_cast<size_t>(i - h)]));
        const int next = in[static_cast<size_t>(i - h + w)];
        window.insert(std::upper_bound(window.begin(), window.end(), next), next);
    }
}

void MathFun1::smoothArray_Median(float *a, int n, int w)
{
    runningMedian<float>(a, n, w, std::greater<float>());
}

void MathFun1::smoothFloatArray_Median(float *a, int n, int w)
{
    smoothArray_Median(a, n, w);
}

void MathFun1::smoothArray_MedianPt(cv::Point *a, int n, int w)
{
    // Whole points are picked, so x travels with its y and the x values may end up out of order.
    runningMedian<cv::Point>(a, n, w,
                             [](const cv::Point &p, const cv::Point &q) { return p.y > q.y; });
}

void MathFun1::GaussianSmooth(float *a, int n, float sigma)
{
    // A kernel needs a positive width; anything else leaves the values as they are.
    if (a == nullptr || n <= 0 || !(sigma > 0.0f))
        return;
    // sigma = 1 gives r = 3 and seven taps. A sigma of 0.1 gives r = 0, a single tap that leaves
    // the values unchanged.
    const int r = static_cast<int>(std::nearbyint(3.0 * sigma));
    std::vector<double> taps(static_cast<size_t>(2 * r + 1));
    double total = 0.0;
    for (int k = 0; k <= 2 * r; ++k) {
        const double d = k - r;
        taps[static_cast<size_t>(k)] = std::exp(-d * d / (2.0 * sigma * sigma));
        total += taps[static_cast<size_t>(k)];
    }
    for (double &t : taps)
        t /= total;
    const std::vector<float> in(a, a + n);
    for (int i = 0; i < n; ++i) {
        double sum = 0.0;
        double weight = 0.0;
        for (int k = 0; k <= 2 * r; ++k) {
            const int j = i - r + k;
            if (j < 0 || j >= n)
                continue;
            sum += in[static_cast<size_t>(j)] * taps[static_cast<size_t>(k)];
            weight += taps[static_cast<size_t>(k)];
        }
        // Near the ends part of the kernel falls outside the array; dividing by the weight
        // actually used keeps a constant array constant. The centre tap is always inside, so
        // weight is never 0.
        a[i] = static_cast<float>(sum / weight);
    }
}
