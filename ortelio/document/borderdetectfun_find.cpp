#include "borderdetectfun.h"
#include "edgesupport.h"
#include "largestbox.h"
#include "linequad.h"
#include "workgrey.h"

#include "core/halfgrey.h"
#include "core/imagedellfun.h"
#include "core/rotatedbox.h"

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

using Contours = std::vector<std::vector<cv::Point>>;

cv::Mat rectElement(int size, int anchor)
{
    return cv::getStructuringElement(cv::MORPH_RECT, cv::Size(size, size),
                                     cv::Point(anchor, anchor));
}

// Writes one border in the reported corner order (P0, P1, P3, P2), every coordinate
// multiplied by fx (x) and fy (y).
void writeBorder(const cv::Point2f *P, float boxAngle, float fx, float fy, float *angle, float *x0,
                 float *y0, float *x1, float *y1, float *x2, float *y2, float *x3, float *y3)
{
    *angle = -boxAngle;
    *x0 = P[0].x * fx;
    *y0 = P[0].y * fy;
    *x1 = P[1].x * fx;
    *y1 = P[1].y * fy;
    *x2 = P[3].x * fx;
    *y2 = P[3].y * fy;
    *x3 = P[2].x * fx;
    *y3 = P[2].y * fy;
}

} // namespace

// The grey work picture: src shrunk to size by nearest neighbours, then converted to grey; at
// half size both in one pass.
cv::Mat workGrey(const cv::Mat &src, cv::Size size)
{
    const int cn = src.channels();
    if (size.width == src.cols / 2 && size.height == src.rows / 2 && size.area() > 0
        && (cn == 3 || cn == 4) && src.depth() == CV_8U) {
        cv::Mat grey(size, CV_8UC1);
        for (int y = 0; y < size.height; ++y)
            halfgrey::picked(src.ptr<uchar>(2 * y), grey.ptr<uchar>(y), size.width, cn);
        return grey;
    }
    cv::Mat small;
    cv::resize(src, small, size, 0, 0, cv::INTER_NEAREST);
    cv::Mat grey;
    cv::cvtColor(small, grey, src.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
    return grey;
}

namespace {

// out[i] = in[i] + in[i + step] + in[i + 2 step] for every i of out.
void sumsOfThree(const ushort *in, int step, std::vector<ushort> &out)
{
    const int n = static_cast<int>(out.size());
    int i = 0;
#if CV_SIMD128
    for (; i + 8 <= n; i += 8)
        cv::v_store(out.data() + i,
                    cv::v_load(in + i) + cv::v_load(in + i + step) + cv::v_load(in + i + 2 * step));
#endif
    for (; i < n; ++i)
        out[i] = static_cast<ushort>(in[i] + in[i + step] + in[i + 2 * step]);
}

} // namespace

// The local mean is the box filter the adaptive threshold takes, rows replicated past the
// edges: 27-row column sums kept up to date row by row, summed across 27 columns in three
// steps of three, rounded as the box filter rounds (exact: a sum / 729 is never within
// 1/1458 of a half). The comparisons and the join are one pass (grey > min(level, mean)).
void thresholdUnion(const cv::Mat &grey, cv::Mat &out)
{
    constexpr int kRadius = 13, kBlock = 2 * kRadius + 1;
    const double level = cv::threshold(grey, out, 70, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    const int W = grey.cols, H = grey.rows;
    if (W == 0 || H == 0)
        return;
    const uchar t = cv::saturate_cast<uchar>(cvFloor(level));
    // cols[kRadius + x]: the sum of column x over the block's rows, kRadius replicated
    // columns on each side; threes and nines: sums of 3 and 9 neighbours in a row.
    std::vector<ushort> cols(W + 2 * kRadius), threes(W + 2 * kRadius - 2),
        nines(W + 2 * kRadius - 8);
    ushort *c = cols.data() + kRadius;
    auto row = [&](int y) { return grey.ptr<uchar>(std::clamp(y, 0, H - 1)); };
    for (int dy = -kRadius; dy <= kRadius; ++dy) {
        const uchar *r = row(dy);
        for (int x = 0; x < W; ++x)
            c[x] = static_cast<ushort>(c[x] + r[x]);
    }
    for (int y = 0; y < H; ++y) {
        if (y > 0) {
            const uchar *in = row(y + kRadius), *gone = row(y - kRadius - 1);
            int x = 0;
#if CV_SIMD128
            for (; x + 16 <= W; x += 16) {
                cv::v_uint16x8 inLo, inHi, goneLo, goneHi;
                cv::v_expand(cv::v_load(in + x), inLo, inHi);
                cv::v_expand(cv::v_load(gone + x), goneLo, goneHi);
                cv::v_store(c + x, cv::v_load(c + x) + inLo - goneLo);
                cv::v_store(c + x + 8, cv::v_load(c + x + 8) + inHi - goneHi);
            }
#endif
            for (; x < W; ++x)
                c[x] = static_cast<ushort>(c[x] + in[x] - gone[x]);
        }
        std::fill(cols.begin(), cols.begin() + kRadius, c[0]);
        std::fill(cols.end() - kRadius, cols.end(), c[W - 1]);
        sumsOfThree(cols.data(), 1, threes);
        sumsOfThree(threes.data(), 3, nines);
        const ushort *t9 = nines.data();

        const uchar *g = grey.ptr<uchar>(y);
        uchar *o = out.ptr<uchar>(y);
        int x = 0;
#if CV_SIMD128
        const cv::v_uint8x16 level16 = cv::v_setall_u8(t);
        const cv::v_float32x4 scale4 = cv::v_setall_f32(1.0f / (kBlock * kBlock));
        auto means = [&](int at) { // 8 rounded means from x = at
            cv::v_uint32x4 a0, a1, b0, b1, c0, c1;
            cv::v_expand(cv::v_load(t9 + at), a0, a1);
            cv::v_expand(cv::v_load(t9 + at + 9), b0, b1);
            cv::v_expand(cv::v_load(t9 + at + 18), c0, c1);
            const cv::v_int32x4 m0
                = cv::v_round(cv::v_cvt_f32(cv::v_reinterpret_as_s32(a0 + b0 + c0)) * scale4);
            const cv::v_int32x4 m1
                = cv::v_round(cv::v_cvt_f32(cv::v_reinterpret_as_s32(a1 + b1 + c1)) * scale4);
            return cv::v_pack(m0, m1);
        };
        for (; x + 16 <= W; x += 16) {
            const cv::v_uint8x16 m = cv::v_pack_u(means(x), means(x + 8));
            cv::v_store(o + x, cv::v_load(g + x) > cv::v_min(m, level16));
        }
#endif
        for (; x < W; ++x) {
            const int sum = t9[x] + t9[x + 9] + t9[x + 18];
            const uchar m = static_cast<uchar>((2 * sum + kBlock * kBlock) / (2 * kBlock * kBlock));
            o[x] = g[x] > std::min(m, t) ? 255 : 0;
        }
    }
}

// Counts of 255 among three (0 and 255 only, edges replicated) are added up in bytes: a
// column's three rows, then three columns.
void majority3(const cv::Mat &mask, cv::Mat &out)
{
    const int W = mask.cols, H = mask.rows;
    out.create(mask.size(), CV_8UC1);
    if (W == 0 || H == 0)
        return;
    // counts[1 + x]: 255s in column x of the three rows, one replicated column on each side.
    std::vector<uchar> counts(W + 2);
    uchar *v = counts.data() + 1;
    for (int y = 0; y < H; ++y) {
        const uchar *a = mask.ptr<uchar>(std::max(y - 1, 0));
        const uchar *b = mask.ptr<uchar>(y);
        const uchar *c = mask.ptr<uchar>(std::min(y + 1, H - 1));
        int x = 0;
#if CV_SIMD128
        const cv::v_uint8x16 one = cv::v_setall_u8(1), four = cv::v_setall_u8(4);
        for (; x + 16 <= W; x += 16)
            cv::v_store(v + x,
                        (cv::v_load(a + x) & one) + (cv::v_load(b + x) & one)
                            + (cv::v_load(c + x) & one));
#endif
        for (; x < W; ++x)
            v[x] = static_cast<uchar>((a[x] & 1) + (b[x] & 1) + (c[x] & 1));
        counts[0] = v[0];
        counts[W + 1] = v[W - 1];
        const uchar *n = counts.data();
        uchar *o = out.ptr<uchar>(y);
        x = 0;
#if CV_SIMD128
        for (; x + 16 <= W; x += 16)
            cv::v_store(o + x,
                        (cv::v_load(n + x) + cv::v_load(n + x + 1) + cv::v_load(n + x + 2)) > four);
#endif
        for (; x < W; ++x)
            o[x] = n[x] + n[x + 1] + n[x + 2] > 4 ? 255 : 0;
    }
}

// Same choice as walking the contours in order with "a box area strictly greater than the
// best so far (an int) replaces it", without a box for every speck of a textured desk:
// the walk ends on a contour whose truncated area F is the largest of all; it is the last
// contour with truncated area F whose area exceeds F, or else the first with F (for F = 0
// that first one is contour 0). A box is never larger than the axis-aligned box of the same
// points, so contours whose axis-aligned box is clearly below F need no box of their own.
int largestBoxContour(ContourBoxes &boxes)
{
    const int n = boxes.size();
    std::vector<double> bound(n);
    std::vector<int> order(n);
    for (int i = 0; i < n; ++i) {
        const cv::Rect &r = boxes.bound(i);
        bound[i] = static_cast<double>(r.width - 1) * (r.height - 1);
        order[i] = i;
    }
    std::sort(order.begin(), order.end(), [&](int a, int b) { return bound[a] > bound[b]; });

    std::vector<float> area(n, -1.0f); // -1: no box computed (truncated area below F)
    long long F = -1;
    for (int i : order) {
        // Margin for the float arithmetic of the box.
        if (F >= 0 && bound[i] * (1.0 + 1e-5) + 2.0 < static_cast<double>(F))
            break;
        const cv::RotatedRect &box = boxes.box(i);
        area[i] = box.size.width * box.size.height;
        F = std::max(F, static_cast<long long>(static_cast<int>(area[i])));
    }
    int chosen = -1;
    for (int i = 0; i < n; ++i) {
        if (area[i] < 0.0f || static_cast<int>(area[i]) != F)
            continue;
        if (chosen < 0 || area[i] > static_cast<float>(F))
            chosen = i;
    }
    return chosen < 0 ? 0 : chosen;
}

int largestBoxContour(const Contours &contours)
{
    ContourBoxes boxes(contours);
    return largestBoxContour(boxes);
}

ContourBoxes::ContourBoxes(const Contours &contours)
    : m_contours(contours)
    , m_bounds(contours.size())
    , m_boxes(contours.size())
    , m_haveBox(contours.size(), false)
{
    for (std::size_t i = 0; i < contours.size(); ++i)
        m_bounds[i] = cv::boundingRect(contours[i]);
}

const cv::RotatedRect &ContourBoxes::box(int i)
{
    if (!m_haveBox[i]) {
        m_boxes[i] = RotatedBox::minAreaRect(m_contours[i]);
        m_haveBox[i] = true;
    }
    return m_boxes[i];
}

namespace {

// first, then the other contours whose box area is at least half of first's, largest box
// first (at most kMaxCandidates in all).
std::vector<int> boxCandidates(ContourBoxes &boxes, int first)
{
    constexpr std::size_t kMaxCandidates = 6;
    const cv::RotatedRect top = boxes.box(first);
    const double floor = 0.5 * static_cast<double>(top.size.width) * top.size.height;
    std::vector<std::pair<double, int>> others;
    for (int i = 0; i < boxes.size(); ++i) {
        if (i == first)
            continue;
        // The axis-aligned box bounds the rotated one from above: most specks stop here.
        const cv::Rect &r = boxes.bound(i);
        if (static_cast<double>(r.width) * r.height < floor)
            continue;
        const cv::RotatedRect &b = boxes.box(i);
        const double area = static_cast<double>(b.size.width) * b.size.height;
        if (area >= floor)
            others.emplace_back(area, i);
    }
    std::stable_sort(others.begin(), others.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    std::vector<int> out { first };
    for (const auto &o : others) {
        if (out.size() >= kMaxCandidates)
            break;
        out.push_back(o.second);
    }
    return out;
}

// Whether the outline fills at least fill of its hull. A page's fills 0.95 and more on the
// desks measured, crumpled sheets included; where a patch of desk joined the page, or a
// crumpled page's shade cut into it, the outline has bays and its box is not the page's. A
// page with one side in shade loses a strip of its outline there, which the side mended
// makes up for (0.9 on a shaded grey desk).
constexpr double kPageFill = 0.94;
constexpr double kShadedPageFill = 0.9;

bool fillsHull(const std::vector<cv::Point> &outline, double fill)
{
    std::vector<cv::Point> hull;
    cv::convexHull(outline, hull);
    const double hullArea = cv::contourArea(hull);
    return hullArea > 0.0 && cv::contourArea(outline) >= fill * hullArea;
}

// Grey levels for a page side in shade: its step still clear of a desk's texture, and the
// most its outside may be brighter than the desk beyond the page's other sides (more is
// paper: the box ends at a shadow's edge across the page).
constexpr int kShadedStep = 25;
constexpr int kDeskMargin = 12;

// A box whose sides other than weak lie on page edges (P, corners in order around it).
// True when side weak is the page's edge too: with a clear step up from the desk's level
// (the page's side in shade), or, moved inwards in parallel, with a page edge's full step
// and the desk's level beyond it (the page's own corners, when a patch of desk joined the
// page's outline), or, where the page's sides go on past it (a shadow's edge across the
// page), moved out to where they end, with such a step there; P then holds the box.
bool mendWeakSide(const cv::Mat &grey, cv::Point2f *P, int weak)
{
    int desk = 0, darkestDesk = 255;
    for (int i = 0; i < 4; ++i) {
        if (i != weak) {
            desk = std::max(desk, sideOutside(grey, P, i));
            darkestDesk = std::min(darkestDesk, sideOutside(grey, P, i));
        }
    }
    const int a = weak, b = (weak + 1) % 4, c = (weak + 2) % 4;
    if (sideStep(grey, P, weak) >= kShadedStep && sideOutside(grey, P, weak) <= desk + kDeskMargin
        && sideContinued(grey, P, weak) < kContinuedStep)
        return true;
    const cv::Point2f along = P[b] - P[a];
    const float length = std::sqrt(along.dot(along));
    if (!(length >= 1.0f))
        return false;
    cv::Point2f inward(-along.y / length, along.x / length);
    float extent = inward.dot(P[c] - P[a]);
    if (extent < 0.0f) {
        inward = -inward;
        extent = -extent;
    }
    cv::Point2f Q[4];
    if (sideContinued(grey, P, weak) >= kContinuedStep) {
        // The page goes on past a shadow's edge across it: its end is where its sides' edges
        // end, with the desk's level beyond.
        const float out = sideEnd(grey, P, weak);
        if (!(out > 0.0f))
            return false;
        std::copy(P, P + 4, Q);
        Q[a] -= inward * out;
        Q[b] -= inward * out;
        if (!(sideStep(grey, Q, weak) >= kShadedStep
              && sideOutside(grey, Q, weak) <= desk + kDeskMargin
              && sideContinued(grey, Q, weak) < kContinuedStep))
            return false;
        for (int i = 0; i < 4; ++i)
            if (i != weak && sideStep(grey, Q, i) < kShadedStep)
                return false;
        std::copy(Q, Q + 4, P);
        return true;
    }
    // At most a quarter of the box's depth: beyond that it is no longer this page's box.
    for (int offset = 1; offset <= static_cast<int>(extent / 4.0f); ++offset) {
        std::copy(P, P + 4, Q);
        Q[a] += inward * static_cast<float>(offset);
        Q[b] += inward * static_cast<float>(offset);
        if (supportedSides(grey, Q) == 4) {
            // Desk beyond it, not a thing lying over the page (a phone's dark body): the box
            // would end at the thing's edge, with the page under it cut away.
            if (sideOutside(grey, Q, weak) < darkestDesk - kDeskMargin)
                return false;
            // The side's step reaches paper some way in, with desk still between: on further
            // in to where the contrast right at the side is largest, desk beyond it (not a
            // rule printed near the page's edge, with paper beyond).
            int best = sideContrast(grey, Q, weak), at = offset;
            for (int further = offset + 1; further <= static_cast<int>(extent / 4.0f); ++further) {
                cv::Point2f R[4];
                std::copy(P, P + 4, R);
                R[a] += inward * static_cast<float>(further);
                R[b] += inward * static_cast<float>(further);
                const int contrast = sideContrast(grey, R, weak);
                if (sideOutside(grey, R, weak) > desk + kDeskMargin)
                    break;
                if (contrast > best) {
                    best = contrast;
                    at = further;
                }
            }
            Q[a] = P[a] + inward * static_cast<float>(at);
            Q[b] = P[b] + inward * static_cast<float>(at);
            // Desk beyond every quarter of it: moved in parallel across a page turned to the
            // box, the side cuts off a corner of it, paper beyond one end.
            for (int q = 0; q < 4; ++q) {
                cv::Point2f R[4];
                const cv::Point2f span = Q[b] - Q[a];
                R[a] = Q[a] + span * (q / 4.0f);
                R[b] = Q[a] + span * ((q + 1) / 4.0f);
                R[c] = R[b] + (Q[c] - Q[b]);
                R[(weak + 3) % 4] = R[a] + (Q[(weak + 3) % 4] - Q[a]);
                if (sideOutside(grey, R, weak) > desk + kEdgeStep
                    && sideStep(grey, R, weak) < kEdgeStep / 2)
                    return false;
            }
            std::copy(Q, Q + 4, P);
            return true;
        }
    }
    return false;
}

// The mean grey of the 3 x 3 pixels round p; -1 where they leave the picture.
int meanAround(const cv::Mat &grey, cv::Point2f p)
{
    const int x = cvRound(p.x), y = cvRound(p.y);
    if (x < 1 || y < 1 || x >= grey.cols - 1 || y >= grey.rows - 1)
        return -1;
    int sum = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        const uchar *r = grey.ptr<uchar>(y + dy);
        sum += r[x - 1] + r[x] + r[x + 1];
    }
    return (sum + 4) / 9;
}

// Grey levels paper just inside a page's corner stands above the desk just outside it: a
// box that took in a lamp's glare beside the page, or a patch of cloth, has a corner with
// desk on both sides.
constexpr int kCornerStep = 20;
// How far along a side, as a share of it, paper may start beside a corner of a page's box.
constexpr float kPerspectiveShare = 0.08f;

// Whether three corners of the box P (in order around it) at least have paper just inside
// them, reach pixels in along both sides, brighter than the desk as far outside them (a
// page seen in perspective leaves one corner of its box on the desk). A corner whose outside
// leaves the picture is judged against the brightest desk outside the others. A box under 4
// pixels across is not judged.
bool cornersOnPaper(const cv::Mat &grey, const cv::Point2f *P, float reach, int bareAllowed = 1,
                    float perspectiveShare = kPerspectiveShare)
{
    const cv::Point2f a = P[1] - P[0], b = P[3] - P[0];
    // No further in than a quarter of a narrow box's width.
    reach = std::min(reach, std::min(std::sqrt(a.dot(a)), std::sqrt(b.dot(b))) / 4.0f);
    if (!(reach >= 1.0f))
        return true;
    int inside[4], outside[4], desk = -1;
    for (int i = 0; i < 4; ++i) {
        const cv::Point2f next = P[(i + 1) % 4] - P[i], previous = P[(i + 3) % 4] - P[i];
        const float ln = std::sqrt(next.dot(next)), lp = std::sqrt(previous.dot(previous));
        const cv::Point2f in = (next / ln + previous / lp) * reach;
        inside[i] = meanAround(grey, P[i] + in);
        outside[i] = meanAround(grey, P[i] - in);
        desk = std::max(desk, outside[i]);
    }
    if (desk < 0)
        return true;
    int bare = 0;
    for (int i = 0; i < 4; ++i) {
        const int level = (outside[i] < 0 ? desk : outside[i]) + kCornerStep;
        if (inside[i] >= level)
            continue;
        // A page seen in perspective leaves its box's corners off its narrower end, paper
        // close beside them along a side; glare or cloth leaves the corner bare far along.
        bool near = false;
        for (int side = 0; side < 2 && !near; ++side) {
            const cv::Point2f along = P[side == 0 ? (i + 1) % 4 : (i + 3) % 4] - P[i];
            const cv::Point2f across = P[side == 0 ? (i + 3) % 4 : (i + 1) % 4] - P[i];
            const float la = std::sqrt(along.dot(along)), lc = std::sqrt(across.dot(across));
            const cv::Point2f inset = across / lc * reach;
            for (float t = reach; t <= la * perspectiveShare && !near; t += reach)
                near = meanAround(grey, P[i] + along / la * t + inset) >= level;
        }
        if (!near)
            ++bare;
    }
    return bare <= bareAllowed;
}

// Where paper starts inside a box's side: sampled at this many points spread over the whole
// side, looked for up to this many work pixels in.
constexpr int kDepthSamples = 32;
constexpr int kDepthReach = 24;
// The reach for the page's own edges inside a box turned away from them.
constexpr int kWideDepthReach = 48;
// Work pixels (8 px at 1920 x 1080) the page's edge may lie inside a side at both its ends: a
// page seen in perspective has its edge on its box's side at one end at least.
constexpr float kOffPage = 4.0f;

// The distance in from side i of P (work pixels) to where the grey first climbs halfway from
// the desk just outside the side to the brightest within kDepthReach inside, at kDepthSamples
// points along the side: kDepthReach + 1 where there is no step of half an edge's within
// reach, -1 where the outside leaves the picture.
void paperDepths(const cv::Mat &grey, const cv::Point2f *P, int i, int *depth,
                 int reach = kDepthReach)
{
    const cv::Point2f centre = (P[0] + P[1] + P[2] + P[3]) * 0.25f;
    const cv::Point2f a = P[i], d = P[(i + 1) % 4] - P[i];
    const float length = std::sqrt(d.dot(d));
    std::fill(depth, depth + kDepthSamples, -1);
    if (!(length >= 1.0f))
        return;
    cv::Point2f n(d.y / length, -d.x / length);
    if (n.dot(a + d * 0.5f - centre) < 0.0f)
        n = -n;
    for (int k = 0; k < kDepthSamples; ++k) {
        const cv::Point2f p = a + d * ((k + 0.5f) / kDepthSamples);
        const int outside = meanAround(grey, p + n * 4.5f);
        if (outside < 0)
            continue;
        int g[kWideDepthReach + 1], brightest = 0;
        for (int t = 0; t <= reach; ++t) {
            const cv::Point2f q = p - n * static_cast<float>(t);
            const int x = std::clamp(cvRound(q.x), 0, grey.cols - 1);
            const int y = std::clamp(cvRound(q.y), 0, grey.rows - 1);
            g[t] = grey.ptr<uchar>(y)[x];
            brightest = std::max(brightest, g[t]);
        }
        if (brightest - outside < kEdgeStep / 2) {
            depth[k] = reach + 1;
            continue;
        }
        const int half = (brightest + outside) / 2;
        int t = 0;
        while (g[t] < half)
            ++t;
        depth[k] = t;
    }
}

// The straight line through most of side i's paper depths (within 1.5 pixels of them, a
// sample with no step within reach taken as deeper): how many samples it fits, and its
// depths at the side's start and end (work pixels in from the side). Lines through pairs of
// samples a quarter of the side or more apart (every fourth) are tried.
int paperLine(const int *depth, float &start, float &end, int reach = kDepthReach)
{
    auto fits = [&](int m, float line) {
        return depth[m] > reach ? line >= reach - 1.5f
                                : depth[m] >= 0 && std::fabs(line - depth[m]) <= 1.5f;
    };
    int most = 0;
    start = end = 0.0f;
    for (int j = 0; j < kDepthSamples; ++j) {
        if (depth[j] < 0 || depth[j] > reach)
            continue;
        for (int k = j + kDepthSamples / 4; k < kDepthSamples; k += 4) {
            if (depth[k] < 0 || depth[k] > reach)
                continue;
            const float slope = static_cast<float>(depth[k] - depth[j]) / static_cast<float>(k - j);
            const float at0 = depth[j] - slope * (j + 0.5f); // at the side's start
            int near = 0;
            for (int m = 0; m < kDepthSamples; ++m)
                near += fits(m, at0 + slope * (m + 0.5f)) ? 1 : 0;
            if (near > most) {
                most = near;
                start = at0;
                end = at0 + slope * kDepthSamples;
            }
        }
    }
    return most;
}

// Whether side i of P runs off the page along its whole length: the line through most of its
// paper depths (half of them or more) lies kOffPage or more inside the side at both its ends.
// A box that took in a patch of a patterned cloth beside the page (flowers joined to its
// outline) runs through the cloth along such a side; flowers between it and the page only
// bring the paper's start nearer in places. A page seen in perspective has its edge on its
// box's side at one end at least; the depths of a curled or crumpled sheet's side follow no
// straight line.
bool sideOffPage(const cv::Mat &grey, const cv::Point2f *P, int i)
{
    int depth[kDepthSamples];
    paperDepths(grey, P, i, depth);
    int deep = 0;
    for (int k = 0; k < kDepthSamples; ++k)
        deep += depth[k] >= kOffPage - 1.5f ? 1 : 0;
    if (2 * deep < kDepthSamples)
        return false;
    float start = 0.0f, end = 0.0f;
    const int most = paperLine(depth, start, end);
    return 2 * most >= kDepthSamples && std::min(start, end) >= kOffPage;
}

// The line of paperLine refitted by least squares through the samples within reach that lie
// within 1.5 pixels of it (start and end in and out as there).
void refitPaperLine(const int *depth, int reach, float &start, float &end)
{
    double n = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    for (int k = 0; k < kDepthSamples; ++k) {
        const float x = k + 0.5f, line = start + (end - start) * x / kDepthSamples;
        if (depth[k] < 0 || depth[k] > reach || std::fabs(line - depth[k]) > 1.5f)
            continue;
        n += 1.0;
        sx += x;
        sy += depth[k];
        sxx += x * x;
        sxy += x * depth[k];
    }
    const double det = n * sxx - sx * sx;
    if (n < kDepthSamples / 4 || !(det > 0.0))
        return;
    const double slope = (n * sxy - sx * sy) / det, at0 = (sy - slope * sx) / n;
    start = static_cast<float>(at0);
    end = static_cast<float>(at0 + slope * kDepthSamples);
}

// A box that took in flowers or cloth beside a page seen in perspective can end on the page's
// edge at one end of every side and still be the outline's smallest box, not the page's (turned
// to another of its sides), or hold the page at a corner only. The page's edges are the lines
// through each side's paper depths, looked for twice as far in; where each holds three quarters
// of its side's samples, and the smallest box of their corners is more than 2 % smaller than P,
// that box replaces P (corners in order around it) and box, its sides on the paper's edge (or
// out from it by the least depth at a side's end, under 4 pixels). Crumpled sheets' sides hold
// fewer samples.
void toPageOwnBox(const cv::Mat &grey, cv::Point2f *P, cv::RotatedRect &box)
{
    int depths[4][kDepthSamples];
    bool onEdges = true; // every side on the page's edge over three quarters of it
    for (int i = 0; i < 4; ++i) {
        paperDepths(grey, P, i, depths[i], kWideDepthReach);
        const int on = static_cast<int>(std::count_if(depths[i], depths[i] + kDepthSamples,
                                                      [](int d) { return d >= 0 && d <= 2; }));
        onEdges = onEdges && 4 * on >= 3 * kDepthSamples;
    }
    if (onEdges)
        return;
    const cv::Point2f centre = (P[0] + P[1] + P[2] + P[3]) * 0.25f;
    cv::Point2f from[4], to[4];
    float margin = 1e9f;
    for (int i = 0; i < 4; ++i) {
        const int *depth = depths[i];
        float start = 0.0f, end = 0.0f;
        if (4 * paperLine(depth, start, end, kWideDepthReach) < 3 * kDepthSamples)
            return;
        refitPaperLine(depth, kWideDepthReach, start, end);
        const cv::Point2f a = P[i], d = P[(i + 1) % 4] - P[i];
        const float length = std::sqrt(d.dot(d));
        if (!(length >= 1.0f))
            return;
        cv::Point2f in(-d.y / length, d.x / length);
        if (in.dot(centre - (a + d * 0.5f)) < 0.0f)
            in = -in;
        from[i] = a + in * start;
        to[i] = a + d + in * end;
        margin = std::min(margin, std::min(start, end));
    }
    cv::Point2f Q[4];
    const std::vector<cv::Point2f> outline(P, P + 4);
    for (int i = 0; i < 4; ++i) {
        // Corner i: where the previous side's line meets side i's, within P's mask's growth.
        const int h = (i + 3) % 4;
        const cv::Point2f u = to[h] - from[h], v = to[i] - from[i];
        const float cross = u.x * v.y - u.y * v.x;
        if (std::fabs(cross) < 1e-3f * std::sqrt(u.dot(u) * v.dot(v)))
            return;
        const cv::Point2f w = from[i] - from[h];
        Q[i] = from[h] + u * ((w.x * v.y - w.y * v.x) / cross);
        if (cv::pointPolygonTest(outline, Q[i], true) < -6.0)
            return;
    }
    cv::RotatedRect own = RotatedBox::minAreaRect(std::vector<cv::Point2f>(Q, Q + 4));
    margin = std::clamp(margin, 0.0f, 4.0f);
    own.size.width += 2.0f * margin;
    own.size.height += 2.0f * margin;
    const float area = static_cast<float>(cv::norm(P[1] - P[0]) * cv::norm(P[3] - P[0]));
    if (!(own.size.area() < 0.98f * area))
        return;
    box = own;
    RotatedBox::points(box, P);
}

// Whether a side of P other than skip (a side moved onto the page's edge in shade, whose
// edge is soft) runs off the page along its whole length.
bool anySideOffPage(const cv::Mat &grey, const cv::Point2f *P, int skip)
{
    for (int i = 0; i < 4; ++i)
        if (i != skip && sideOffPage(grey, P, i))
            return true;
    return false;
}

// The mean colour of the pixels from near to far along n from p; false where that leaves the
// picture.
bool colourAlong(const cv::Mat &bgr, cv::Point2f p, cv::Point2f n, int near, int far,
                 cv::Vec3f &mean)
{
    mean = cv::Vec3f(0.0f, 0.0f, 0.0f);
    const int channels = bgr.channels();
    for (int t = near; t <= far; ++t) {
        const cv::Point2f q = p + n * static_cast<float>(t);
        const int x = cvRound(q.x), y = cvRound(q.y);
        if (x < 0 || y < 0 || x >= bgr.cols || y >= bgr.rows)
            return false;
        const uchar *c = bgr.ptr<uchar>(y) + static_cast<std::size_t>(x) * channels;
        mean += cv::Vec3f(c[0], c[1], c[2]);
    }
    mean *= 1.0f / static_cast<float>(far - near + 1);
    return true;
}

float apart(const cv::Vec3f &a, const cv::Vec3f &b)
{
    return static_cast<float>(cv::norm(a - b, cv::NORM_L1));
}

// Colour (summed over the channels) between what lies beyond one side of a box and the desk
// beyond the other three for a band of the document to be told from the desk; how closely
// the other three agree.
constexpr float kBandApart = 90.0f;
constexpr float kDeskAgree = 45.0f;

// Whether the box P (corners in order around it, bgr's pixels) ends at a band across the
// document (a card's coloured band) rather than at the document's end: beyond one side lies
// another colour than the desk beyond the other three, and past that side's ends the sides
// next to it go on between that colour, inside, and the desk, outside: the band is the
// document's own width. A shadow or a thing lying beyond a page's side spreads past its
// corners on both sides of them.
bool bandBeyond(const cv::Mat &bgr, const cv::Point2f *P)
{
    const cv::Point2f centre = (P[0] + P[1] + P[2] + P[3]) * 0.25f;
    cv::Point2f u[4], n[4];
    float length[4];
    cv::Vec3f beyond[4];
    for (int i = 0; i < 4; ++i) {
        const cv::Point2f d = P[(i + 1) % 4] - P[i];
        length[i] = std::sqrt(d.dot(d));
        if (!(length[i] >= 16.0f))
            return false;
        u[i] = d / length[i];
        n[i] = cv::Point2f(u[i].y, -u[i].x);
        if (n[i].dot(P[i] + d * 0.5f - centre) < 0.0f)
            n[i] = -n[i];
        std::vector<float> c[3];
        for (int k = 0; k < 16; ++k) {
            cv::Vec3f out;
            if (!colourAlong(bgr, P[i] + d * (0.1f + 0.8f * (k + 0.5f) / 16), n[i], 8, 16, out))
                continue;
            for (int j = 0; j < 3; ++j)
                c[j].push_back(out[j]);
        }
        if (c[0].size() < 8)
            return false;
        for (int j = 0; j < 3; ++j) {
            std::nth_element(c[j].begin(), c[j].begin() + c[j].size() / 2, c[j].end());
            beyond[i][j] = c[j][c[j].size() / 2];
        }
    }
    for (int i = 0; i < 4; ++i) {
        const int a = (i + 1) % 4, b = (i + 2) % 4, c = (i + 3) % 4;
        if (apart(beyond[a], beyond[b]) > kDeskAgree || apart(beyond[b], beyond[c]) > kDeskAgree
            || apart(beyond[a], beyond[c]) > kDeskAgree)
            continue;
        const cv::Vec3f desk = (beyond[a] + beyond[b] + beyond[c]) * (1.0f / 3.0f);
        if (apart(beyond[i], desk) < kBandApart)
            continue;
        // Side c ends at corner i, side a starts at corner i + 1; both run on past side i.
        const struct
        {
            cv::Point2f corner, along, out;
        } runs[2] = { { P[i], u[c], n[c] }, { P[a], -u[a], n[a] } };
        for (const auto &r : runs) {
            int banded = 0, samples = 0;
            for (int k = 0; k < 8; ++k) {
                const cv::Point2f q = r.corner + r.along * (8.0f + 4.0f * k);
                cv::Vec3f in, out;
                if (!colourAlong(bgr, q, -r.out, 4, 16, in)
                    || !colourAlong(bgr, q, r.out, 6, 16, out))
                    continue;
                ++samples;
                banded += apart(in, beyond[i]) < apart(in, desk)
                    && apart(out, desk) < apart(out, beyond[i]);
            }
            if (samples >= 4 && 2 * banded >= samples)
                return true;
        }
    }
    return false;
}

} // namespace

namespace {

// The box P (corners in order around it, work pixels) moved from the sides tested back onto
// the page's edges. The sides tested lie 3 pixels in from the mask's box where its side is
// over 10 pixels long. The mask's opening and second
// dilation by a 4 x 4 square grow the page by 3 pixels towards +x and +y: its box is wider by
// 3 (|cos| + |sin|) of its angle in each direction and its centre 1.5 pixels down and right.
// A box through pixel centres is a pixel narrower than the pixels it holds.
void onPageEdges(cv::Point2f *P, float boxAngle)
{
    const float a = boxAngle * static_cast<float>(CV_PI) / 180.0f;
    const float spread = 3.0f * (std::fabs(std::cos(a)) + std::fabs(std::sin(a)));
    cv::Point2f out[4];
    for (int i = 0; i < 4; ++i) {
        const cv::Point2f next = P[(i + 1) % 4] - P[i], previous = P[(i + 3) % 4] - P[i];
        const float ln = std::sqrt(next.dot(next)), lp = std::sqrt(previous.dot(previous));
        if (!(ln > 0.0f && lp > 0.0f)) {
            out[i] = P[i];
            continue;
        }
        // Each of the two sides at corner i: back out by its shortening, in by half the growth
        // (pages' sides are all longer than 10 pixels).
        const float grow = 3.0f - (spread - 1.0f) / 2.0f;
        out[i] = P[i] - next / ln * grow - previous / lp * grow - cv::Point2f(1.5f, 1.5f);
    }
    std::copy(out, out + 4, P);
}

} // namespace

bool BorderDetectFun::findboard(cv::Mat src, float *angle, float *x0, float *y0, float *x1,
                                float *y1, float *x2, float *y2, float *x3, float *y3)
{
    if (src.empty())
        return false;
    // A picture larger than this is found averaged down to it: the steps' reaches are in
    // pixels of a half-size picture of a camera's, and every other pixel of a 120 MP photo
    // is noise, not the page.
    constexpr int kFindSide = 4000;
    if (std::max(src.cols, src.rows) > kFindSide) {
        const double k = std::max(src.cols, src.rows) / static_cast<double>(kFindSide);
        cv::Mat small;
        cv::resize(src, small,
                   cv::Size(std::max(1, cvRound(src.cols / k)), std::max(1, cvRound(src.rows / k))),
                   0, 0, cv::INTER_AREA);
        float r[9];
        if (!findboard(small, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7], &r[8]))
            return false;
        const float fx = static_cast<float>(src.cols) / small.cols;
        const float fy = static_cast<float>(src.rows) / small.rows;
        *angle = r[0];
        float *const xs[4] = { x0, x1, x2, x3 }, *const ys[4] = { y0, y1, y2, y3 };
        for (int i = 0; i < 4; ++i) {
            *xs[i] = r[1 + 2 * i] * fx;
            *ys[i] = r[2 + 2 * i] * fy;
        }
        return true;
    }
    const int W = static_cast<int>(src.cols * 0.5f);
    const int H = static_cast<int>(src.rows * 0.5f);

    // Each step writes into another buffer than it reads: in place it would copy its input
    // first.
    cv::Mat global, work, mask;
    const cv::Mat grey = workGrey(src, cv::Size(W, H));
    thresholdUnion(grey, work);
    majority3(work, mask);
    const cv::Mat element = rectElement(4, 2);
    cv::erode(mask, global, element);
    cv::dilate(global, work, element, cv::Point(-1, -1), 2);

    // Only boxes of the outlines are taken: their straight runs' end points have the same
    // hull, so the same boxes, as every point (a quarter of the points to trace and box).
    Contours contours;
    cv::findContours(work, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    if (contours.empty()) {
        // The frame of the work picture, in the reported corner order.
        *angle = 0.0f;
        *x0 = 0.0f;
        *y0 = 0.0f;
        *x1 = 0.0f;
        *y1 = static_cast<float>(H) * 2.0f;
        *x2 = static_cast<float>(W) * 2.0f;
        *y2 = 0.0f;
        *x3 = static_cast<float>(W) * 2.0f;
        *y3 = static_cast<float>(H) * 2.0f;
        return true;
    }

    // The largest box, unless its sides are not a page's edges: then the next largest whose
    // sides are, among boxes of at least half its area (the rim of a cast shadow, thin and
    // L-shaped, has a larger box than the page it surrounds).
    cv::RotatedRect box;
    cv::Point2f P[4];
    bool found = false;
    // The largest box with three sides on page edges, and its fourth side.
    cv::RotatedRect box3;
    cv::Point2f P3[4];
    int weak = -1;
    ContourBoxes boxes(contours);
    for (int index : boxCandidates(boxes, largestBoxContour(boxes))) {
        box = boxes.box(index);
        // Sides longer than 10 work pixels lose 3 at each end.
        if (box.size.width > 10.0f)
            box.size.width -= 6.0f;
        if (box.size.height > 10.0f)
            box.size.height -= 6.0f;
        RotatedBox::points(box, P);
        int unsupported = -1;
        const int supported = supportedSides(grey, P, &unsupported);
        if ((supported == 4 && !fillsHull(contours[index], kPageFill))
            || (supported == 3 && !fillsHull(contours[index], kShadedPageFill)))
            continue;
        if (supported == 4) {
            found = true;
            break;
        }
        if (supported == 3 && weak < 0) {
            box3 = box;
            std::copy(P, P + 4, P3);
            weak = unsupported;
        }
    }
    int mended = -1;
    if (!found && weak >= 0) {
        box = box3;
        std::copy(P3, P3 + 4, P);
        found = mendWeakSide(grey, P, weak);
        mended = weak;
    }
    if (found)
        toPageOwnBox(grey, P, box);
    // A page's edge is cut sharp on three sides at least (one may lie in soft shade); a lamp's
    // reflection fades out into the desk all round.
    if (!found || sharpSides(grey, P, 12) < 3 || !cornersOnPaper(grey, P, 12.0f))
        return false;
    // Beyond a page's sides lies the desk; a side with another colour beyond it than the
    // other three cuts through the document (a card's coloured band).
    const cv::Point2f full[4] = { P[0] * 2.0f, P[1] * 2.0f, P[2] * 2.0f, P[3] * 2.0f };
    if (oddSideBeyond(src, full, 8, 16) || bandBeyond(src, full))
        return false;
    // A box that took in cloth beside the page runs off the page's edge along a whole side.
    if (anySideOffPage(grey, P, mended))
        return false;
    onPageEdges(P, box.angle);
    writeBorder(P, box.angle, 2.0f, 2.0f, angle, x0, y0, x1, y1, x2, y2, x3, y3);
    return true;
}

namespace {

using Corners = std::array<cv::Point2f, 4>;

// A box (corners in order around it) and its angle.
struct Boxed
{
    Corners P;
    float angle;
};

// Whether the box P (corners in order around it) holds the centre of one of the boxes, or
// one of them holds its centre: the same page again.
bool samePageAsAny(const std::vector<Corners> &boxes, const cv::Point2f *P)
{
    const cv::Point2f centre = (P[0] + P[1] + P[2] + P[3]) * 0.25f;
    const std::vector<cv::Point2f> own(P, P + 4);
    for (const Corners &b : boxes) {
        const std::vector<cv::Point2f> other(b.begin(), b.end());
        const cv::Point2f c = (b[0] + b[1] + b[2] + b[3]) * 0.25f;
        if (cv::pointPolygonTest(other, centre, false) >= 0
            || cv::pointPolygonTest(own, c, false) >= 0)
            return true;
    }
    return false;
}

// The median colour of the 8-bit BGR picture at the points, those inside it; false with
// fewer than least of them inside.
bool medianColour(const cv::Mat &bgr, const std::vector<cv::Point2f> &points, cv::Vec3f &median,
                  std::size_t least = 8)
{
    std::vector<float> c[3];
    for (const cv::Point2f &p : points) {
        const int x = cvRound(p.x), y = cvRound(p.y);
        if (x < 0 || y < 0 || x >= bgr.cols || y >= bgr.rows)
            continue;
        const cv::Vec3b &v = bgr.at<cv::Vec3b>(y, x);
        for (int j = 0; j < 3; ++j)
            c[j].push_back(v[j]);
    }
    if (c[0].size() < least)
        return false;
    for (int j = 0; j < 3; ++j) {
        std::nth_element(c[j].begin(), c[j].begin() + c[j].size() / 2, c[j].end());
        median[j] = c[j][c[j].size() / 2];
    }
    return true;
}

// Colour (summed over the channels) within which what lies inside a side and a little way
// beyond it are the same; how much lighter (summed) a line between them is for a printed
// line, not an edge. A page on a desk of its own shade shows its edge by its shadow, darker.
constexpr float kSameBothSides = 15.0f;
constexpr float kLightLine = 30.0f;

// The number of sides of the quadrilateral K (in order around it, pixels of the 8-bit BGR
// picture) that lie along a light line with the same colour on both sides of it: the
// printed grid of a cutting mat, not the edge of a page.
int lightLineSides(const cv::Mat &bgr, const cv::Point2f *K)
{
    constexpr int kIn = 6, kOut = 12, kRidgeIn = 2, kRidgeOut = 4;
    int lines = 0;
    for (int i = 0; i < 4; ++i) {
        QuadSide side;
        if (!quadSide(K, i, &side) || !(side.length >= 16.0f))
            continue;
        const cv::Point2f d = side.d, n = side.n;
        std::vector<cv::Point2f> inside, beyond;
        std::vector<std::vector<cv::Point2f>> across(kRidgeIn + kRidgeOut + 1);
        for (int k = 0; k < 24; ++k) {
            const cv::Point2f q = K[i] + d * (0.1f + 0.8f * (k + 0.5f) / 24);
            for (int t = 3; t <= kIn; ++t)
                inside.push_back(q - n * static_cast<float>(t));
            for (int t = 7; t <= kOut; ++t)
                beyond.push_back(q + n * static_cast<float>(t));
            for (int t = -kRidgeIn; t <= kRidgeOut; ++t)
                across[t + kRidgeIn].push_back(q + n * static_cast<float>(t));
        }
        cv::Vec3f in, out;
        if (!medianColour(bgr, inside, in) || !medianColour(bgr, beyond, out)
            || apart(in, out) >= kSameBothSides)
            continue;
        const float level = std::max(in[0] + in[1] + in[2], out[0] + out[1] + out[2]);
        float ridge = 0.0f;
        for (const std::vector<cv::Point2f> &at : across) {
            cv::Vec3f c;
            if (medianColour(bgr, at, c))
                ridge = std::max(ridge, c[0] + c[1] + c[2] - level);
        }
        lines += ridge >= kLightLine;
    }
    return lines;
}

// A line across a quadrilateral lies on the desk where this share of it has the desk's
// colour (within kNearDesk of the way from the desk to the paper), and on paper where at
// most kPaperShare has; colour between paper and desk for them to be told.
constexpr float kGapShare = 0.85f;
constexpr float kPaperShare = 0.3f;
constexpr float kNearDesk = 0.3f;
constexpr float kGapApart = 30.0f;

// Whether a band of the desk's colour runs across the quadrilateral K (in order around it,
// pixels of the 8-bit BGR picture) from one side to the opposite one, between lines across
// paper on both sides of it: two pages side by side or one above the other, not a band of
// one document's own print or colour along its side. *a, *b: the band's middle line;
// *desk: the desk's colour.
bool deskAcross(const cv::Mat &bgr, const cv::Point2f *K, cv::Point2f *a, cv::Point2f *b,
                cv::Vec3f *desk)
{
    std::vector<cv::Point2f> in, out;
    for (int i = 0; i < 4; ++i) {
        QuadSide side;
        if (!quadSide(K, i, &side) || !(side.length >= 16.0f))
            return false;
        const cv::Point2f d = side.d, n = side.n;
        for (int k = 0; k < 16; ++k)
            out.push_back(K[i] + d * (0.1f + 0.8f * (k + 0.5f) / 16) + n * 6.0f);
    }
    for (int u = 1; u < 10; ++u)
        for (int v = 1; v < 10; ++v) {
            const cv::Point2f top = K[0] + (K[1] - K[0]) * (u / 10.0f);
            const cv::Point2f bottom = K[3] + (K[2] - K[3]) * (u / 10.0f);
            in.push_back(top + (bottom - top) * (v / 10.0f));
        }
    cv::Vec3f paper;
    if (!medianColour(bgr, in, paper) || !medianColour(bgr, out, *desk))
        return false;
    const float between = apart(paper, *desk);
    if (between < kGapApart)
        return false;
    // Lines from side (s, s + 1) to the opposite side (s + 3, s + 2), for s = 0 and 1.
    for (int s = 0; s < 2; ++s) {
        const cv::Point2f p0 = K[s], p1 = K[(s + 1) % 4], q0 = K[(s + 3) % 4], q1 = K[(s + 2) % 4];
        const int lines = static_cast<int>(std::max(cv::norm(p1 - p0), cv::norm(q1 - q0)));
        const int first = static_cast<int>(0.04f * lines), last = static_cast<int>(0.96f * lines);
        std::vector<float> share;
        for (int k = first; k <= last; ++k) {
            const float t = static_cast<float>(k) / lines;
            const cv::Point2f from = p0 + (p1 - p0) * t, to = q0 + (q1 - q0) * t;
            const int samples = static_cast<int>(cv::norm(to - from));
            int onDesk = 0, seen = 0;
            for (int j = samples / 20; j <= samples - samples / 20; ++j) {
                const cv::Point2f p = from + (to - from) * (static_cast<float>(j) / samples);
                const int x = cvRound(p.x), y = cvRound(p.y);
                if (x < 0 || y < 0 || x >= bgr.cols || y >= bgr.rows)
                    continue;
                const cv::Vec3b &c = bgr.at<cv::Vec3b>(y, x);
                ++seen;
                onDesk += apart(cv::Vec3f(c[0], c[1], c[2]), *desk) < kNearDesk * between;
            }
            share.push_back(seen >= 16 ? static_cast<float>(onDesk) / seen : 0.5f);
        }
        // A run of two lines or more on the desk, its middle within 0.15 to 0.85 of the way
        // across, with a line on paper before and after it.
        const int n = static_cast<int>(share.size());
        bool paperBefore = false;
        for (int k = 0; k < n;) {
            if (share[k] < kGapShare) {
                paperBefore = paperBefore || share[k] <= kPaperShare;
                ++k;
                continue;
            }
            int end = k;
            while (end < n && share[end] >= kGapShare)
                ++end;
            const int middle = (k + end - 1) / 2;
            const float t = static_cast<float>(first + middle) / lines;
            bool paperAfter = false;
            for (int j = end; j < n && !paperAfter; ++j)
                paperAfter = share[j] <= kPaperShare;
            if (paperBefore && paperAfter && end - k >= 2 && t >= 0.15f && t <= 0.85f) {
                *a = p0 + (p1 - p0) * t;
                *b = q0 + (q1 - q0) * t;
                return true;
            }
            k = end;
        }
    }
    return false;
}

// Work pixels (640 across; 12 px at 1920 x 1080) the paper may start inside a side near one
// of its ends: a crumpled sheet's edge that bows out between its corners carries the straight
// side out past the corners, and with it the page's box.
constexpr float kCornerInside = 4.0f;
// Share of the step from desk to paper an edge at the side itself has.
constexpr float kEdgeAtSide = 0.35f;

// Whether near an end of a side of the quadrilateral K (in order around it, pixels of the
// 8-bit BGR picture) the paper starts kCornerInside or more inside the side: where the colour
// across the side (the median of a few places along it) first goes halfway from the desk's
// just outside to the paper's well inside.
bool paperInsideCorner(const cv::Mat &bgr, const cv::Point2f *K)
{
    constexpr int kFrom = -6, kTo = 12;
    for (int i = 0; i < 4; ++i) {
        QuadSide side;
        if (!quadSide(K, i, &side) || !(side.length >= 16.0f))
            continue;
        const cv::Point2f d = side.d, n = side.n;
        for (const float end : { 0.0f, 1.0f }) {
            cv::Vec3f profile[kTo - kFrom + 1];
            bool seen = true;
            for (int t = kFrom; t <= kTo && seen; ++t) {
                std::vector<cv::Point2f> at;
                for (int k = 0; k < 5; ++k) {
                    const float s = 0.04f + 0.02f * k;
                    at.push_back(K[i] + d * (end == 0.0f ? s : 1.0f - s)
                                 - n * static_cast<float>(t));
                }
                seen = medianColour(bgr, at, profile[t - kFrom], at.size());
            }
            if (!seen)
                continue;
            const cv::Vec3f outside = (profile[0] + profile[1] + profile[2]) * (1.0f / 3.0f);
            const cv::Vec3f inside = (profile[kTo - kFrom] + profile[kTo - kFrom - 1]
                                      + profile[kTo - kFrom - 2] + profile[kTo - kFrom - 3])
                * 0.25f;
            const float step = apart(inside, outside);
            if (step < kGapApart)
                continue;
            int t = -3;
            while (t < kTo && apart(profile[t - kFrom], outside) < 0.5f * step)
                ++t;
            // No edge at the side itself (a page of the desk's shade shows one there, by its
            // shadow, with its print further in).
            float atSide = 0.0f;
            for (int u = -2; u <= 2; ++u)
                atSide = std::max(atSide, apart(profile[u + 1 - kFrom], profile[u - 1 - kFrom]));
            if (t >= kCornerInside && atSide < kEdgeAtSide * step)
                return true;
        }
    }
    return false;
}

// Work pixels past a corner along a side where the page's edge must have ended, and the
// share of the side's step before the corner that an edge there keeps: a shadow band across
// a page closes a quadrilateral on its part, whose sides' edges go on into the shade.
constexpr int kPastFrom = 2, kPastTo = 6;
constexpr float kEdgeGoesOn = 0.25f;
// Work pixels out from a side where the desk's own steps are measured, and how many times
// those an edge's step past a corner is (a cloth's pattern or grain steps as much anywhere).
constexpr float kDeskOut = 8.0f;
constexpr float kOverDesk = 2.5f;

// The median of values (reordered).
float medianOf(std::vector<float> &values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// Whether the edge along a side of the quadrilateral K (in order around it, pixels of the
// 8-bit BGR picture) goes on past one of its corners: its colour step across it from
// kPastFrom to kPastTo pixels past the corner.
bool edgePastCorner(const cv::Mat &bgr, const cv::Point2f *K)
{
    const cv::Point2f centre = (K[0] + K[1] + K[2] + K[3]) * 0.25f;
    // The desk's steps all round: the ninth tenth of those across lines kDeskOut out
    // from the sides, parallel to them.
    std::vector<float> around;
    for (int i = 0; i < 4; ++i) {
        QuadSide side;
        if (!quadSide(K, i, &side) || !(side.length >= 16.0f))
            return false;
        const cv::Point2f d = side.d, n = side.n;
        for (int k = 0; k < 32; ++k) {
            const cv::Point2f p = K[i] + d * ((k + 0.5f) / 32) + n * kDeskOut;
            cv::Vec3f in, out;
            if (colourAlong(bgr, p, -n, 2, 4, in) && colourAlong(bgr, p, n, 2, 4, out))
                around.push_back(apart(in, out));
        }
    }
    if (around.size() < 16)
        return false;
    std::nth_element(around.begin(), around.begin() + around.size() * 9 / 10, around.end());
    const float deskSteps = around[around.size() * 9 / 10];
    for (int i = 0; i < 4; ++i) {
        const cv::Point2f corner = K[i];
        for (const cv::Point2f &from : { K[(i + 3) % 4], K[(i + 1) % 4] }) {
            const cv::Point2f d = corner - from;
            const float length = std::sqrt(d.dot(d));
            if (!(length >= 32.0f))
                continue;
            const cv::Point2f u = d / length;
            cv::Point2f n(-u.y, u.x); // towards the inside
            if (n.dot(centre - corner) < 0.0f)
                n = -n;
            // The step across the side's line at t along it, moved out by out.
            auto step = [&](float t, float away, float *value) {
                const cv::Point2f p = corner + u * t - n * away;
                cv::Vec3f in, out;
                if (!colourAlong(bgr, p, n, 2, 4, in) || !colourAlong(bgr, p, -n, 2, 4, out))
                    return false;
                *value = apart(in, out);
                return true;
            };
            std::vector<float> before, past, desk;
            float v = 0.0f;
            for (int t = 6; t <= 14; ++t) {
                if (step(-static_cast<float>(t), 0.0f, &v))
                    before.push_back(v);
                if (step(-static_cast<float>(t), kDeskOut, &v))
                    desk.push_back(v);
            }
            for (int t = kPastFrom; t <= kPastTo; ++t)
                if (step(static_cast<float>(t), 0.0f, &v))
                    past.push_back(v);
            if (before.size() < 5 || past.size() < 3 || desk.size() < 5)
                continue;
            const float side = medianOf(before), beyond = medianOf(past);
            if (beyond < kOverDesk * std::max(medianOf(desk), deskSteps))
                continue;
            if (beyond >= kGapApart && beyond >= kEdgeGoesOn * side)
                return true;
        }
    }
    return false;
}

// Pages by their long straight edges in view (a part of the BGR work picture at offset),
// then in the strips beside, above and below each page found (a second page beside the
// first) or on each side of a band of desk across a quadrilateral (two pages side by side
// taken as one), down to depth steps; each page's quadrilateral (work pixels) is appended to
// pages.
void pagesByLines(const cv::Mat &view, cv::Point offset, cv::Size whole, int depth,
                  std::vector<Corners> &pages)
{
    if (pages.size() >= 10 || view.cols < whole.width / 5 || view.rows < whole.height / 5)
        return;
    Corners K;
    if (!lineQuad(view, K.data()) || sideOnFrame(K.data(), view.size()))
        return;
    cv::Point2f a, b;
    cv::Vec3f desk;
    if (deskAcross(view, K.data(), &a, &b, &desk)) {
        if (depth == 0)
            return;
        // Each side of the band's middle line alone, the other painted over with the desk.
        const cv::Point2f d = b - a;
        for (const float side : { 1.0f, -1.0f }) {
            cv::Mat half = view.clone();
            for (int y = 0; y < half.rows; ++y) {
                cv::Vec3b *row = half.ptr<cv::Vec3b>(y);
                for (int x = 0; x < half.cols; ++x)
                    if (side * (d.x * (y - a.y) - d.y * (x - a.x)) > 0.0f)
                        row[x] = cv::Vec3b(cv::saturate_cast<uchar>(desk[0]),
                                           cv::saturate_cast<uchar>(desk[1]),
                                           cv::saturate_cast<uchar>(desk[2]));
            }
            pagesByLines(half, offset, whole, depth - 1, pages);
        }
        return;
    }
    if (lightLineSides(view, K.data()) >= 2 || paperInsideCorner(view, K.data())
        || edgePastCorner(view, K.data()))
        return;
    const cv::Rect r = cv::boundingRect(std::vector<cv::Point2f>(K.begin(), K.end()))
        & cv::Rect(0, 0, view.cols, view.rows);
    for (cv::Point2f &k : K)
        k += cv::Point2f(offset);
    pages.push_back(K);
    if (depth == 0)
        return;
    const cv::Rect strips[4] = {
        { 0, 0, r.x, view.rows },
        { r.br().x, 0, view.cols - r.br().x, view.rows },
        { 0, 0, view.cols, r.y },
        { 0, r.br().y, view.cols, view.rows - r.br().y },
    };
    for (const cv::Rect &s : strips)
        if (s.width > 0 && s.height > 0)
            pagesByLines(view(s), offset + s.tl(), whole, depth - 1, pages);
}

} // namespace

void BorderDetectFun::findEdge_onemore(cv::Mat src, int *count, float *angles, float *x0s,
                                       float *y0s, float *x1s, float *y1s, float *x2s, float *y2s,
                                       float *x3s, float *y3s)
{
    const double s = 400.0 / src.cols;
    const int workRows = static_cast<int>(src.rows * s);
    *count = 0;
    // A strip many times taller than wide holds no documents and would make an enormous
    // work picture; one flatter than a pixel has nothing to look at.
    if (workRows < 1 || workRows > 32 * 400)
        return;
    cv::Mat work;
    cv::resize(src, work, cv::Size(400, workRows), 0, 0, cv::INTER_LINEAR);
    if (work.channels() == 4)
        cv::cvtColor(work, work, cv::COLOR_BGRA2BGR);
    cv::Mat grey;
    cv::cvtColor(work, grey, cv::COLOR_BGR2GRAY);

    // Coloured pixels: |B - G| + |B - R| > 35.
    cv::Mat colour(work.size(), CV_8UC1);
    for (int y = 0; y < work.rows; ++y) {
        const cv::Vec3b *in = work.ptr<cv::Vec3b>(y);
        uchar *out = colour.ptr<uchar>(y);
        for (int x = 0; x < work.cols; ++x) {
            const int b = in[x][0];
            const int diff = std::abs(b - in[x][1]) + std::abs(b - in[x][2]);
            out[x] = diff > 35 ? 255 : 0;
        }
    }
    cv::dilate(colour, colour, rectElement(3, 1));
    // A desk coloured all over (dark wood, a cloth) would join every page to it: colour then
    // marks no document.
    const bool colouredDesk = cv::countNonZero(colour) > static_cast<int>(colour.total() / 2);
    if (colouredDesk)
        colour.setTo(0);

    ImageDellFun dell;
    cv::Mat edges = dell.getCannyMat(work, 110);
    const cv::Mat close4 = rectElement(4, 2);
    cv::dilate(edges, edges, close4);
    cv::erode(edges, edges, close4);
    edges.setTo(0, colour == 0);
    const cv::Mat close7 = rectElement(7, 3);
    cv::dilate(edges, edges, close7);
    cv::erode(edges, edges, close7);

    const cv::Mat plainGrey = grey.clone();
    cv::medianBlur(grey, grey, 5);
    cv::adaptiveThreshold(grey, grey, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, 27, 0);
    cv::erode(grey, grey, rectElement(3, 1));
    cv::dilate(grey, grey, cv::Mat());
    grey.setTo(255, colour == 255);
    grey.setTo(255, edges == 255);

    Contours contours;
    cv::findContours(grey, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    *count = 0;

    const float Wf = static_cast<float>(work.cols);
    const int longMin = static_cast<int>(0.15f * Wf);
    const int shortMin = static_cast<int>(0.1f * Wf);
    const float fs = static_cast<float>(s);
    std::vector<Boxed> bright; // source pixels
    for (const std::vector<cv::Point> &contour : contours) {
        const cv::RotatedRect box = RotatedBox::minAreaRect(contour);
        const float longSide = std::max(box.size.width, box.size.height);
        const float shortSide = std::min(box.size.width, box.size.height);
        if (!(static_cast<int>(longSide) > longMin && static_cast<int>(shortSide) > shortMin))
            continue;
        if (bright.size() >= 10)
            break;
        cv::Point2f P[4];
        RotatedBox::points(box, P);
        // Sides on the page's edges, three at least cut sharp (one may lie in soft shade): a
        // lamp's reflection on a glossy desk is bright with a darker desk round it, but fades
        // out over tens of pixels all round.
        if (supportedSides(plainGrey, P) < 4 || sharpSides(plainGrey, P, 8) < 3
            || !cornersOnPaper(plainGrey, P, 5.0f, colouredDesk ? 0 : 1,
                               colouredDesk ? 0.0f : kPerspectiveShare)
            || !fillsHull(contour, kPageFill))
            continue;
        // Past a side another colour than past the other three: the rest of the document.
        const cv::Point2f full[4] = { P[0] / fs, P[1] / fs, P[2] / fs, P[3] / fs };
        if (oddSideBeyond(src, full, 8, 16) || bandBeyond(src, full))
            continue;
        for (cv::Point2f &p : P)
            p = cv::Point2f(static_cast<float>(static_cast<int>(p.x / fs)),
                            static_cast<float>(static_cast<int>(p.y / fs)));
        bright.push_back({ { P[0], P[1], P[2], P[3] }, box.angle });
    }

    // Pages by their long straight edges too: those the brightness does not part from the
    // desk (a white desk, light wood, a cloth), and, where both find a page, a closer box.
    std::vector<Boxed> lined;
    constexpr int kLineWidth = 640;
    const double t = static_cast<double>(kLineWidth) / src.cols;
    const int lineRows = static_cast<int>(src.rows * t);
    if (lineRows >= 5) {
        cv::Mat lineWork;
        cv::resize(src, lineWork, cv::Size(kLineWidth, lineRows), 0, 0, cv::INTER_LINEAR);
        if (lineWork.channels() == 4)
            cv::cvtColor(lineWork, lineWork, cv::COLOR_BGRA2BGR);
        std::vector<Corners> pages;
        pagesByLines(lineWork, cv::Point(0, 0), lineWork.size(), 2, pages);
        for (const Corners &K : pages) {
            std::vector<cv::Point2f> corners(4);
            for (int i = 0; i < 4; ++i)
                corners[i] = (K[i] + cv::Point2f(0.5f, 0.5f)) / static_cast<float>(t)
                    - cv::Point2f(0.5f, 0.5f);
            const cv::RotatedRect box = RotatedBox::minAreaRect(corners);
            // The same least size as the outlines' (in their work picture's pixels; their boxes run
            // through pixel centres, a pixel narrower than the paper's edges).
            const float longSide = std::max(box.size.width, box.size.height) - 1.0f;
            const float shortSide = std::min(box.size.width, box.size.height) - 1.0f;
            if (!(static_cast<int>(longSide * fs) > longMin
                  && static_cast<int>(shortSide * fs) > shortMin))
                continue;
            cv::Point2f P[4];
            RotatedBox::points(box, P);
            for (cv::Point2f &p : P)
                p = cv::Point2f(std::round(p.x), std::round(p.y));
            lined.push_back({ { P[0], P[1], P[2], P[3] }, box.angle });
        }
    }

    std::vector<Corners> reported;
    std::vector<bool> used(lined.size(), false);
    auto report = [&](const Boxed &b) {
        if (*count >= 10)
            return;
        const int k = *count;
        writeBorder(b.P.data(), b.angle, 1.0f, 1.0f, &angles[k], &x0s[k], &y0s[k], &x1s[k], &y1s[k],
                    &x2s[k], &y2s[k], &x3s[k], &y3s[k]);
        reported.push_back(b.P);
        *count = k + 1;
    };
    for (const Boxed &b : bright) {
        int same = -1;
        for (std::size_t j = 0; j < lined.size() && same < 0; ++j)
            if (!used[j] && samePageAsAny({ b.P }, lined[j].P.data()))
                same = static_cast<int>(j);
        if (same >= 0)
            used[same] = true;
        report(same >= 0 ? lined[same] : b);
    }
    for (std::size_t j = 0; j < lined.size(); ++j)
        if (!used[j] && !samePageAsAny(reported, lined[j].P.data()))
            report(lined[j]);
}

void BorderDetectFun::findboard_VK9Z(cv::Mat src, float *angle, float *x0, float *y0, float *x1,
                                     float *y1, float *x2, float *y2, float *x3, float *y3)
{
    if (src.empty())
        return;
    cv::Mat work;
    cv::resize(src, work, cv::Size(640, 480), 0, 0, cv::INTER_LINEAR);
    cv::cvtColor(work, work, src.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
    cv::GaussianBlur(work, work, cv::Size(5, 5), 0);
    cv::threshold(work, work, 40, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    const cv::Mat element = rectElement(7, 4);
    cv::dilate(work, work, element);
    cv::erode(work, work, element);

    Contours contours;
    cv::findContours(work, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    if (contours.empty())
        return;
    cv::RotatedRect box = RotatedBox::minAreaRect(contours[largestBoxContour(contours)]);
    box.center.x -= 1.3f;
    box.center.y -= 1.3f;
    box.size.width -= 2.6f;
    box.size.height -= 2.6f;
    cv::Point2f P[4];
    RotatedBox::points(box, P);
    // Back to source pixels by the true factor of each direction (the same for 4:3 sources).
    const float fx = 640.0f / static_cast<float>(src.cols);
    const float fy = 480.0f / static_cast<float>(src.rows);
    for (cv::Point2f &p : P)
        p = cv::Point2f(p.x / fx, p.y / fy);
    writeBorder(P, box.angle, 1.0f, 1.0f, angle, x0, y0, x1, y1, x2, y2, x3, y3);
}
