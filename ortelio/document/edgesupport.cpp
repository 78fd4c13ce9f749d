#include "edgesupport.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Grey at the nearest pixel, or -1 outside the picture.
int at(const cv::Mat &grey, cv::Point2f p)
{
    const int x = cvRound(p.x);
    const int y = cvRound(p.y);
    if (x < 0 || y < 0 || x >= grey.cols || y >= grey.rows)
        return -1;
    return grey.at<uchar>(y, x);
}

// Mean grey 3 to 6 pixels outside the side at p (outward normal n), or -1 when that leaves
// the picture.
int outsideMean(const cv::Mat &grey, cv::Point2f p, cv::Point2f n)
{
    int outside = 0;
    for (int d = 3; d <= 6; ++d) {
        const int g = at(grey, p + n * static_cast<float>(d));
        if (g < 0)
            return -1;
        outside += g;
    }
    return outside / 4;
}

// Step across the side at p, or 0 when the outside leaves the picture.
int step(const cv::Mat &grey, cv::Point2f p, cv::Point2f n)
{
    const int outside = outsideMean(grey, p, n);
    if (outside < 0)
        return 0;
    int inside = 0;
    for (int d = 2; d <= 24; ++d)
        inside = std::max(inside, at(grey, p - n * static_cast<float>(d)));
    return inside - outside;
}

// The outside's mean, 255 when it leaves the picture.
int outsideLevel(const cv::Mat &grey, cv::Point2f p, cv::Point2f n)
{
    const int outside = outsideMean(grey, p, n);
    return outside < 0 ? 255 : outside;
}

// Side i of the box P: from corner i to corner i + 1, its outward normal and the points
// where it is sampled (the middle 80 %, about one per 4 pixels). False when shorter than a
// pixel.
struct Side
{
    cv::Point2f a, d, n;
    int count = 0;
    cv::Point2f sample(int k) const { return a + d * (0.1f + 0.8f * (k + 0.5f) / count); }
};

bool sideOf(const cv::Point2f *P, int i, Side &side)
{
    const cv::Point2f centre = (P[0] + P[1] + P[2] + P[3]) * 0.25f;
    const cv::Point2f a = P[i];
    const cv::Point2f b = P[(i + 1) % 4];
    const cv::Point2f d = b - a;
    const float length = std::sqrt(d.dot(d));
    if (!(length >= 1.0f))
        return false;
    cv::Point2f n(d.y / length, -d.x / length);
    if (n.dot((a + b) * 0.5f - centre) < 0.0f)
        n = -n;
    side = { a, d, n, std::clamp(static_cast<int>(length / 4.0f), 8, 64) };
    return true;
}

template<typename Measure>
int medianOver(const cv::Mat &grey, const cv::Point2f *P, int i, Measure measure)
{
    Side side;
    if (!sideOf(P, i, side))
        return INT_MIN;
    std::vector<int> values(side.count);
    for (int k = 0; k < side.count; ++k)
        values[k] = measure(grey, side.sample(k), side.n);
    std::nth_element(values.begin(), values.begin() + side.count / 2, values.end());
    return values[side.count / 2];
}

} // namespace

int sideStep(const cv::Mat &grey, const cv::Point2f *P, int i)
{
    return medianOver(grey, P, i, step);
}

int sideOutside(const cv::Mat &grey, const cv::Point2f *P, int i)
{
    return medianOver(grey, P, i, outsideLevel);
}

namespace {

// The sharpness of the step at p (outward normal n), in percent; 0 where it can't be told.
// The step is looked for from reach pixels inside to 4 outside: a box's side lies off a page
// seen in perspective by up to that much.
int sharpness(const cv::Mat &grey, cv::Point2f p, cv::Point2f n, int reach)
{
    // The grey profile across the side, from reach + 8 pixels inside to 12 outside, read once.
    constexpr int kMaxReach = 32;
    reach = std::min(reach, kMaxReach);
    int profile[kMaxReach + 21];
    const int first = -reach - 8, last = 12;
    for (int t = first; t <= last; ++t)
        profile[t - first] = at(grey, p + n * static_cast<float>(t));
    auto g = [&](int t) { return profile[t - first]; };
    int best = INT_MIN, where = 0;
    for (int o = -reach; o <= 4; ++o) {
        const int a = g(o - 1), b = g(o + 2);
        if (a >= 0 && b >= 0 && a - b > best) {
            best = a - b;
            where = o;
        }
    }
    const int inside = g(where - 7), outside = g(where + 8);
    if (best == INT_MIN || inside < 0 || outside < 0 || inside - outside < 20)
        return 0;
    return 100 * best / (inside - outside);
}

} // namespace

int sideContrast(const cv::Mat &grey, const cv::Point2f *P, int i)
{
    return medianOver(grey, P, i, [](const cv::Mat &g, cv::Point2f p, cv::Point2f n) {
        int inside = 0, outside = 0;
        for (int d = 1; d <= 3; ++d) {
            const int a = at(g, p - n * static_cast<float>(d));
            const int b = at(g, p + n * static_cast<float>(d));
            if (a < 0 || b < 0)
                return 0;
            inside += a;
            outside += b;
        }
        return (inside - outside) / 3;
    });
}

int sideSharpness(const cv::Mat &grey, const cv::Point2f *P, int i, int reach)
{
    Side side;
    if (!sideOf(P, i, side))
        return INT_MIN;
    side.count = std::min(side.count, 16); // a median of 16 tells a soft rim from a cut edge
    std::vector<int> values(side.count);
    for (int k = 0; k < side.count; ++k)
        values[k] = sharpness(grey, side.sample(k), side.n, reach);
    std::nth_element(values.begin(), values.begin() + side.count / 2, values.end());
    return values[side.count / 2];
}

int sharpSides(const cv::Mat &grey, const cv::Point2f *P, int reach)
{
    int sharp = 0;
    for (int i = 0; i < 4; ++i)
        sharp += sideSharpness(grey, P, i, reach) >= kSharpEdge ? 1 : 0;
    return sharp;
}

namespace {

// Mean grey from near to far pixels from p along n, or -1 when that leaves the picture.
int meanAlong(const cv::Mat &grey, cv::Point2f p, cv::Point2f n, int near, int far)
{
    int sum = 0;
    for (int d = near; d <= far; ++d) {
        const int g = at(grey, p + n * static_cast<float>(d));
        if (g < 0)
            return -1;
        sum += g;
    }
    return sum / (far - near + 1);
}

// (Mean grey 2 to 8 pixels inside a side's line at p) - (mean 3 to 8 pixels outside), n
// the outward normal; INT_MIN when that leaves the picture.
int edgeContrast(const cv::Mat &grey, cv::Point2f p, cv::Point2f n)
{
    const int inside = meanAlong(grey, p, -n, 2, 8);
    const int outside = meanAlong(grey, p, n, 3, 8);
    return inside >= 0 && outside >= 0 ? inside - outside : INT_MIN;
}

// How clearly side j's edge goes on past the corner c it shares with side i, in the
// direction e: the median over samples beyond c of (mean grey just inside side j's line) -
// (mean just outside). INT_MIN when too few samples lie in the picture.
int continuation(const cv::Mat &grey, const cv::Point2f *P, int j, cv::Point2f c, cv::Point2f e)
{
    Side side;
    if (!sideOf(P, j, side))
        return INT_MIN;
    const float length = std::sqrt(side.d.dot(side.d));
    const float reach = std::clamp(0.15f * length, 8.0f, 40.0f);
    std::vector<int> values;
    for (int k = 0; k < 8; ++k) {
        const int contrast = edgeContrast(grey, c + e * (6.0f + reach * (k + 0.5f) / 8.0f), side.n);
        if (contrast != INT_MIN)
            values.push_back(contrast);
    }
    if (values.size() < 4)
        return INT_MIN;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

} // namespace

int sideContinued(const cv::Mat &grey, const cv::Point2f *P, int i)
{
    const int before = (i + 3) % 4, after = (i + 1) % 4;
    const cv::Point2f a = P[i], b = P[after];
    cv::Point2f e1 = a - P[before], e2 = b - P[(i + 2) % 4];
    const float l1 = std::sqrt(e1.dot(e1)), l2 = std::sqrt(e2.dot(e2));
    if (!(l1 >= 1.0f && l2 >= 1.0f))
        return INT_MIN;
    return std::max(continuation(grey, P, before, a, e1 / l1),
                    continuation(grey, P, after, b, e2 / l2));
}

namespace {

constexpr int kEdgeDrift = 8;

// Where side j's edge ends past its corner c (direction e): the distance at which the edge's
// contrast (as in continuation, in a running median of five) first falls below
// kContinuedStep. -1 when it does not before the picture's border.
float edgeEnd(const cv::Mat &grey, const cv::Point2f *P, int j, cv::Point2f c, cv::Point2f e)
{
    Side side;
    if (!sideOf(P, j, side))
        return -1.0f;
    std::vector<int> window;
    for (int t = 2;; ++t) {
        // The page's edge may drift off the box's side in perspective: the best across a
        // few pixels either way.
        int best = INT_MIN;
        for (int o = -kEdgeDrift; o <= kEdgeDrift; ++o) {
            const int contrast = edgeContrast(
                grey, c + e * static_cast<float>(t) + side.n * static_cast<float>(o), side.n);
            if (contrast == INT_MIN)
                return -1.0f;
            best = std::max(best, contrast);
        }
        window.push_back(best);
        if (window.size() < 5)
            continue;
        std::vector<int> last(window.end() - 5, window.end());
        std::nth_element(last.begin(), last.begin() + 2, last.end());
        if (last[2] < kContinuedStep)
            return static_cast<float>(t - 2);
    }
}

} // namespace

float sideEnd(const cv::Mat &grey, const cv::Point2f *P, int i)
{
    const int before = (i + 3) % 4, after = (i + 1) % 4;
    cv::Point2f e1 = P[i] - P[before], e2 = P[after] - P[(i + 2) % 4];
    const float l1 = std::sqrt(e1.dot(e1)), l2 = std::sqrt(e2.dot(e2));
    if (!(l1 >= 1.0f && l2 >= 1.0f))
        return -1.0f;
    const float t1 = edgeEnd(grey, P, before, P[i], e1 / l1);
    const float t2 = edgeEnd(grey, P, after, P[after], e2 / l2);
    // Both sides end about as far out, or the end is no page's.
    if (t1 < 0.0f || t2 < 0.0f || std::fabs(t1 - t2) > 0.05f * (l1 + l2) / 2.0f)
        return -1.0f;
    return (t1 + t2) / 2.0f;
}

int supportedSides(const cv::Mat &grey, const cv::Point2f *P, int *unsupported)
{
    int supported = 0;
    for (int i = 0; i < 4; ++i) {
        if (sideStep(grey, P, i) >= kEdgeStep && sideContinued(grey, P, i) < kContinuedStep)
            ++supported;
        else if (unsupported)
            *unsupported = i;
    }
    return supported;
}
