#include "correctfun.h"

#include "largestbox.h"

#include "core/rotatedbox.h"
#include "edgesupport.h"
#include "linequad.h"
#include "uprightorder.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace {

constexpr int kWorkWidth = 640;
constexpr int kMaxWorkRows = 32 * kWorkWidth;

// Double to int with the value clamped to the int range (far intersections of nearly
// parallel sides).
int clampRound(float v)
{
    if (!(v == v))
        return 0;
    if (v >= static_cast<float>(INT_MAX))
        return INT_MAX;
    if (v <= static_cast<float>(INT_MIN))
        return INT_MIN;
    return cvRound(v);
}

// Signed shoelace sum / 2, products in 64 bits so far corners cannot overflow.
double polygonArea(const cv::Point *p, int count)
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
        const cv::Point &a = p[i];
        const cv::Point &b = p[(i + 1) % count];
        sum += static_cast<double>(static_cast<std::int64_t>(a.x) * b.y
                                   - static_cast<std::int64_t>(b.x) * a.y);
    }
    return sum * 0.5;
}

// Level of the outer band: the 30 % quantile of the five-pixel frame, at most 50.
int borderFillLevel(const cv::Mat &grey)
{
    int hist[256] = { 0 };
    const int rows = grey.rows;
    const int cols = grey.cols;
    for (int x = 0; x < cols; ++x) {
        for (int k = 0; k < 5; ++k) {
            ++hist[grey.at<uchar>(k, x)];
            ++hist[grey.at<uchar>(rows - 1 - k, x)];
        }
    }
    for (int y = 0; y < rows; ++y) {
        const uchar *row = grey.ptr<uchar>(y);
        for (int k = 0; k < 5; ++k) {
            ++hist[row[k]];
            ++hist[row[cols - 1 - k]];
        }
    }
    const int target = static_cast<int>(10 * (rows + cols) * 0.3);
    int level = 0;
    int below = 0;
    for (int i = 0; i <= 255; ++i) {
        if (below >= target) {
            level = i;
            break;
        }
        below += hist[i];
    }
    return std::min(level, 50);
}

void fillBand(cv::Mat &grey, int level)
{
    const int rows = grey.rows;
    const int cols = grey.cols;
    grey.rowRange(0, std::min(4, rows)).setTo(level);
    grey.rowRange(std::max(0, rows - 4), rows).setTo(level);
    grey.colRange(0, std::min(4, cols)).setTo(level);
    grey.colRange(std::max(0, cols - 4), cols).setTo(level);
}

// True when every corner of the picture has one of the four points within 8 work pixels.
bool onBandFrame(const cv::Point *K, int cols, int rows)
{
    const cv::Point frame[4]
        = { { 0, 0 }, { cols - 1, 0 }, { cols - 1, rows - 1 }, { 0, rows - 1 } };
    for (const cv::Point &f : frame) {
        bool near = false;
        for (int i = 0; i < 4; ++i)
            near = near || (std::abs(K[i].x - f.x) <= 8 && std::abs(K[i].y - f.y) <= 8);
        if (!near)
            return false;
    }
    return true;
}

// Grey of the source pixel at p (8-bit BGR or BGRA, p inside).
int sourceGrey(const cv::Mat &src, cv::Point p)
{
    const uchar *v = src.ptr<uchar>(p.y) + static_cast<std::size_t>(p.x) * src.channels();
    return (29 * v[0] + 150 * v[1] + 77 * v[2]) >> 8;
}

// True when a side of K (work pixels, source = work x scale) runs along the picture's frame
// over half its length or more (within 6 work pixels of it) and, in the source, paper goes on
// from it to the frame: no pixel between the side and the frame is a desk's darker than the
// paper just inside. The outline closed there on the levelled band, not on the page's edge,
// so the page runs on beyond the picture and its shape is unknown. A page's own edge close to
// the frame keeps desk between it and the frame.
bool cutByFrame(const cv::Point *K, const cv::Mat &src, float scale, cv::Size work)
{
    constexpr float kNear = 6.0f;
    constexpr int kSamples = 40;
    for (int i = 0; i < 4; ++i) {
        const cv::Point2f a(K[i]), b(K[(i + 1) % 4]);
        const cv::Point2f mid = (a + b) * 0.5f;
        // The frame side nearest to the side's middle, as an outward step in source pixels.
        const float gaps[4] = { mid.x, mid.y, work.width - 1 - mid.x, work.height - 1 - mid.y };
        const int nearest = static_cast<int>(std::min_element(gaps, gaps + 4) - gaps);
        static const cv::Point kOut[4] = { { -1, 0 }, { 0, -1 }, { 1, 0 }, { 0, 1 } };
        const cv::Point out = kOut[nearest];
        int near = 0, paperOn = 0;
        for (int k = 0; k < kSamples; ++k) {
            const cv::Point2f p = a + (b - a) * ((k + 0.5f) / kSamples);
            const float gap = nearest == 0 ? p.x
                : nearest == 1             ? p.y
                : nearest == 2             ? work.width - 1 - p.x
                                           : work.height - 1 - p.y;
            if (gap > kNear)
                continue;
            ++near;
            const cv::Point s(cvRound((p.x + 0.5f) * scale - 0.5f),
                              cvRound((p.y + 0.5f) * scale - 0.5f));
            const int inward = cvRound(8.0f * scale);
            const cv::Point in = s - out * inward;
            if (in.x < 0 || in.y < 0 || in.x >= src.cols || in.y >= src.rows)
                continue;
            const int paper = sourceGrey(src, in);
            int darkest = 255;
            for (cv::Point q = s - out * cvRound(2.0f * scale);
                 q.x >= 0 && q.y >= 0 && q.x < src.cols && q.y < src.rows; q += out)
                darkest = std::min(darkest, sourceGrey(src, q));
            paperOn += darkest > paper - kEdgeStep ? 1 : 0;
        }
        if (2 * near >= kSamples && 2 * paperOn >= near)
            return true;
    }
    return false;
}

// The least share, over the four sides of K, of points along the side's middle (10 to 90 %)
// that have the outline within 3 pixels: near 1 where the quadrilateral follows the page's
// outline, low on a side that cuts across open desk (a chord of the hull between the page and
// a hand, say).
double followedShare(const cv::Point *K, const std::vector<cv::Point> &outline, cv::Size size)
{
    cv::Mat drawn(size, CV_8UC1, cv::Scalar(255));
    cv::polylines(drawn, std::vector<std::vector<cv::Point>> { outline }, true, cv::Scalar(0));
    cv::Mat distance;
    cv::distanceTransform(drawn, distance, cv::DIST_L2, 3);
    double least = 1.0;
    for (int i = 0; i < 4; ++i) {
        const cv::Point2f a(K[i]), b(K[(i + 1) % 4]);
        constexpr int kSamples = 40;
        int near = 0, inside = 0;
        for (int k = 0; k < kSamples; ++k) {
            const cv::Point2f p = a + (b - a) * (0.1f + 0.8f * (k + 0.5f) / kSamples);
            const int x = cvRound(p.x), y = cvRound(p.y);
            if (x < 0 || y < 0 || x >= size.width || y >= size.height)
                continue;
            ++inside;
            near += distance.at<float>(y, x) <= 3.0f ? 1 : 0;
        }
        least = std::min(least, inside > 0 ? static_cast<double>(near) / inside : 0.0);
    }
    return least;
}

// Whether the quadrilateral K (work pixels) is the page's: it covers most of the filled edge
// region (not a word or a figure inside an open page outline), its area matches the hull of
// the outline it came from (no corner far off), each of its sides follows the outline over a
// third of its length or more (none bridges the desk between the page and a hand or its
// shadow joined to it), it is no speck of the picture, and at least two of its sides are the
// page's edges in grey.
// Measured on pages on dark, grey, coloured and busy desks and shaded pages, in perspective:
// area over hull 0.95 to 0.99, covered share 0.88 to 0.99, each side followed over 0.55 or
// more, two to four sides; a word left in an open page outline covers 0.19 of it; corners a
// hundred work pixels off change the area by a third or more; a quadrilateral reaching out
// to a hand held over the desk follows the outline over 0.03 of a side.
bool fitsOutline(const cv::Point *K, const std::vector<cv::Point> &outline, const cv::Mat &region,
                 const cv::Mat &grey)
{
    std::vector<cv::Point> hull;
    cv::convexHull(outline, hull);
    const double hullArea = cv::contourArea(hull);
    const double quadArea = std::fabs(polygonArea(K, 4));
    if (!(quadArea >= 0.8 * hullArea && quadArea <= 1.25 * hullArea))
        return false;
    if (quadArea < 0.01 * static_cast<double>(region.total()))
        return false;
    cv::Mat quadMask = cv::Mat::zeros(region.size(), CV_8UC1);
    const std::vector<cv::Point> poly(K, K + 4);
    cv::fillPoly(quadMask, std::vector<std::vector<cv::Point>> { poly }, cv::Scalar(255));
    const double regionPixels = cv::countNonZero(region);
    cv::Mat inside;
    cv::bitwise_and(region, quadMask, inside);
    if (!(cv::countNonZero(inside) >= 0.8 * regionPixels))
        return false;
    if (!(followedShare(K, outline, region.size()) >= 1.0 / 3.0))
        return false;
    // Found on edges, not on a threshold: a page shaded into the desk along one side (which
    // also weakens the ends of the sides next to it) still is a page; a text block or a
    // figure has paper outside all its sides.
    const cv::Point2f corners[4] = { K[0], K[1], K[2], K[3] };
    return supportedSides(grey, corners) >= 2;
}

// The corners of K (work pixels) put back onto the page's edges. K's corners are vertices of
// the outline's hull, and the edge map's 5 x 5 dilation and the opening displace those by a
// few pixels each, which tilts the sides between them. Each side is refitted to the outline
// points along its middle (a straight stretch of the outline), then moved in by the
// dilation's reach: 2 pixels along both axes, so 2 (|n.x| + |n.y|) along the side's normal
// n. Each corner is the intersection of its two sides. A side with too few outline points
// keeps K's chord; a corner between (nearly) parallel sides stays where K has it.
std::array<cv::Point2d, 4> onEdges(const cv::Point *K, const std::vector<cv::Point> &outline)
{
    constexpr double kHalfDilation = 2.0;
    constexpr double kReach = 4.0; // outline points this far from the chord count as on it
    const double orientation = polygonArea(K, 4) > 0.0 ? 1.0 : -1.0;
    cv::Point2d a[4], d[4]; // side i: a[i] + t d[i], from K[i] towards K[i + 1]
    for (int i = 0; i < 4; ++i) {
        const cv::Point2d p(K[i]), q(K[(i + 1) % 4]);
        a[i] = p;
        d[i] = q - p;
        const double length = std::sqrt(d[i].dot(d[i]));
        if (length < 1.0)
            continue;
        const cv::Point2d u = d[i] / length;
        // Inward normal: left of the walk for a clockwise quadrilateral (positive area in
        // picture coordinates), right of it otherwise.
        cv::Point2d n = cv::Point2d(-u.y, u.x) * orientation;
        std::vector<cv::Point2f> along;
        for (const cv::Point &o : outline) {
            const cv::Point2d v = cv::Point2d(o) - p;
            const double t = v.dot(u);
            if (t > 0.15 * length && t < 0.85 * length && std::fabs(v.dot(n)) <= kReach)
                along.emplace_back(static_cast<float>(o.x), static_cast<float>(o.y));
        }
        if (along.size() >= 10 && along.size() * 4 >= static_cast<std::size_t>(length)) {
            cv::Vec4f line;
            cv::fitLine(along, line, cv::DIST_HUBER, 0, 0.01, 0.01);
            cv::Point2d fu(line[0], line[1]);
            if (fu.dot(u) < 0.0)
                fu = -fu;
            const cv::Point2d f0(line[2], line[3]);
            d[i] = fu * length;
            a[i] = f0 - fu * (f0 - p).dot(fu); // the foot of K[i] on the fitted line
            n = cv::Point2d(-fu.y, fu.x) * orientation;
        }
        a[i] += n * (kHalfDilation * (std::fabs(n.x) + std::fabs(n.y)));
    }
    std::array<cv::Point2d, 4> out;
    for (int i = 0; i < 4; ++i) {
        const int s = (i + 3) % 4; // the side ending at K[i]
        const double den = d[s].x * d[i].y - d[s].y * d[i].x;
        const double lengths = std::sqrt(d[s].dot(d[s]) * d[i].dot(d[i]));
        if (!(std::fabs(den) > 1e-3 * lengths)) {
            out[i] = cv::Point2d(K[i]);
            continue;
        }
        const cv::Point2d w = a[i] - a[s];
        const double t = (w.x * d[i].y - w.y * d[i].x) / den;
        out[i] = a[s] + d[s] * t;
    }
    return out;
}

float distance(cv::Point a, cv::Point b)
{
    const float dx = static_cast<float>(a.x - b.x);
    const float dy = static_cast<float>(a.y - b.y);
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

std::vector<std::vector<cv::Point>> CorrectFun::getMaxContour(cv::Mat img, int *maxIndex)
{
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(img, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    if (contours.empty())
        return contours;
    const int chosen = largestBoxContour(contours);
    img.setTo(0);
    cv::drawContours(img, contours, chosen, cv::Scalar(255), cv::FILLED, cv::LINE_8, cv::noArray(),
                     0);
    if (maxIndex)
        *maxIndex = chosen;
    return contours;
}

cv::Point CorrectFun::getLineCN(cv::Point p1, cv::Point p2, cv::Point p3, cv::Point p4)
{
    const double abx = p2.x - p1.x;
    const double aby = p2.y - p1.y;
    const double cdx = p4.x - p3.x;
    const double cdy = p4.y - p3.y;
    const double den = abx * cdy - aby * cdx;
    if (den == 0.0)
        return p3;
    const double t = ((p3.x - p1.x) * aby - (p3.y - p1.y) * abx) / den;
    return cv::Point(clampRound(static_cast<float>(p3.x + t * cdx)),
                     clampRound(static_cast<float>(p3.y + t * cdy)));
}

double CorrectFun::ComputePolygonArea(const cv::Point *points, int count)
{
    if (count <= 0)
        return 0.0;
    return std::fabs(polygonArea(points, count));
}

void CorrectFun::sort(int *values, int count)
{
    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j)
            if (values[i] > values[j])
                std::swap(values[i], values[j]);
}

namespace {

// The quadrilateral of the outline of the page's edges (work pixels, in order around it) in
// grey, the work picture of src; plainGrey is grey before the border band is levelled.
int outlineQuad(const cv::Mat &src, float scale, cv::Mat grey, const cv::Mat &plainGrey,
                std::array<cv::Point2d, 4> *edge)
{
    CorrectFun fun;
    fillBand(grey, borderFillLevel(grey));

    // Edge map, in place.
    cv::GaussianBlur(grey, grey, cv::Size(7, 7), 1.0, 1.0);
    cv::Canny(grey, grey, 50, 100, 3, false);
    cv::dilate(grey, grey, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));

    int maxIndex = 0;
    fun.getMaxContour(grey, &maxIndex);
    // The filled largest outline of the edge map: the page and what its edges touch.
    const cv::Mat region = grey.clone();

    // Opening by a 20 x 20 square. OpenCV applies an even element with the same anchor in
    // both steps, which moves the result one pixel towards +x and +y, outside the region;
    // the dilation takes the reflected anchor so the opening never adds a pixel.
    const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(20, 20));
    cv::erode(grey, grey, square, cv::Point(10, 10));
    cv::dilate(grey, grey, square, cv::Point(9, 9));
    std::vector<std::vector<cv::Point>> outlines;
    // Every outline point (the same hull as the simple chain, points to refit the sides to).
    cv::findContours(grey, outlines, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    if (outlines.empty())
        return -3;
    // The largest outline: the first may be a word left over from a page edge that was not
    // closed in the edge map.
    const std::vector<cv::Point> &outline = outlines[largestBoxContour(outlines)];

    // Corner candidates: hull points that are not on a nearly straight stretch.
    std::vector<cv::Point> hull;
    cv::convexHull(outline, hull, false, true);
    std::vector<cv::Point> q;
    const int hullCount = static_cast<int>(hull.size());
    for (int i = 0; i < hullCount; ++i) {
        const cv::Point p = hull[i];
        const cv::Point u = p - hull[(i + hullCount - 1) % hullCount];
        const cv::Point w = p - hull[(i + 1) % hullCount];
        const float dot = static_cast<float>(std::abs(u.x * w.x + u.y * w.y));
        const double lu = std::sqrt(static_cast<double>(static_cast<float>(u.x * u.x + u.y * u.y)));
        const double lw = std::sqrt(static_cast<double>(static_cast<float>(w.x * w.x + w.y * w.y)));
        const float c = static_cast<float>(dot / static_cast<float>(lu * lw));
        if (!(c > 0.94f))
            q.push_back(p);
    }

    const cv::RotatedRect box = RotatedBox::minAreaRect(outline);
    const float mergeDist = static_cast<float>(
        static_cast<int>(static_cast<int>(std::min(box.size.width, box.size.height)) * 0.15));
    const int n = static_cast<int>(q.size());
    if (n < 4)
        return -4;
    std::vector<char> close(n);
    for (int k = 0; k < n; ++k)
        close[k] = mergeDist > distance(q[k], q[(k + 1) % n]);

    // Runs of close candidates and single candidates, in hull order.
    std::vector<ConnectInfo> records;
    for (int k = 0; k < n;) {
        if (!close[k]) {
            records.push_back({ k, k, 0 });
            ++k;
        } else if (k == n - 1) {
            records.push_back({ k, k, 1 });
            ++k;
        } else {
            int j = k;
            while (j + 1 < n && close[j + 1])
                ++j;
            records.push_back({ k, j, 1 });
            k = j + 1;
        }
    }
    if (close[0] && close[n - 1] && !records.empty()) {
        records.front().startIndex = records.back().startIndex;
        records.pop_back();
    }
    std::vector<ConnectInfo> kept;
    for (const ConnectInfo &r : records) {
        bool follows = false;
        if (r.isRun == 0) {
            for (const ConnectInfo &o : records)
                if (o.isRun == 1 && o.endIndex + 1 == r.startIndex)
                    follows = true;
        }
        if (!follows)
            kept.push_back(r);
    }

    std::vector<cv::Point> points;
    std::vector<cv::Point> replaced;
    for (const ConnectInfo &r : kept) {
        if (r.isRun == 0) {
            points.push_back(q[r.startIndex]);
        } else {
            const int s = r.startIndex;
            const int e = r.endIndex;
            points.push_back(
                fun.getLineCN(q[s], q[(s + n - 1) % n], q[(e + 1) % n], q[(e + 2) % n]));
            replaced.push_back(q[(e + 1) % n]);
        }
    }
    std::vector<cv::Point> R;
    for (const cv::Point &p : points)
        if (std::find(replaced.begin(), replaced.end(), p) == replaced.end())
            R.push_back(p);
    const int m = static_cast<int>(R.size());
    if (m <= 3)
        return -5;

    const float outlineArea = static_cast<float>(std::fabs(polygonArea(R.data(), m)));

    // The two longest sides always take part.
    std::vector<std::pair<int, int>> sides(m);
    for (int i = 0; i < m; ++i) {
        const cv::Point d = R[(i + 1) % m] - R[i];
        sides[i] = { i, static_cast<int>(std::sqrt(static_cast<float>(d.x * d.x + d.y * d.y))) };
    }
    for (int i = 0; i < m; ++i)
        for (int j = i + 1; j < m; ++j)
            if (sides[i].second < sides[j].second)
                std::swap(sides[i], sides[j]);
    const int lo = std::min(sides[0].first, sides[1].first);
    const int hi = std::max(sides[0].first, sides[1].first);

    float best = 0.5f;
    cv::Point K[4] = {};
    bool scored = false;
    for (int a = 0; a < m - 1; ++a) {
        for (int b = a + 1; b < m; ++b) {
            if (a == lo || a == hi || b == lo || b == hi)
                continue;
            int E[4] = { lo, hi, a, b };
            fun.sort(E, 4);
            const cv::Point cand[4] = {
                fun.getLineCN(R[E[0]], R[(E[0] + 1) % m], R[E[1]], R[(E[1] + 1) % m]),
                fun.getLineCN(R[E[1]], R[(E[1] + 1) % m], R[E[2]], R[(E[2] + 1) % m]),
                fun.getLineCN(R[E[2]], R[(E[2] + 1) % m], R[E[3]], R[(E[3] + 1) % m]),
                fun.getLineCN(R[E[3]], R[(E[3] + 1) % m], R[E[0]], R[(E[0] + 1) % m]),
            };
            const float quadArea = static_cast<float>(polygonArea(cand, 4));
            const float score = std::fabs(
                std::fabs(quadArea) / (std::fabs(outlineArea) + std::fabs(quadArea)) - 0.5f);
            if (best >= score) {
                best = score;
                std::copy(cand, cand + 4, K);
                scored = true;
            }
        }
    }
    // No side quadruple gave a quadrilateral (degenerate outline): no corners to report.
    if (!scored)
        return -5;
    // Corners on the levelled band all round: the only outline is the one the levelling drew
    // (a picture without a document, or a page over the whole view): nothing to correct.
    if (onBandFrame(K, grey.cols, grey.rows))
        return -3;
    // A page cut by the picture's edge: the corners found there are not the page's.
    if (cutByFrame(K, src, scale, grey.size()))
        return -7;

    if (!fitsOutline(K, outline, region, plainGrey))
        return -7;

    *edge = onEdges(K, outline);
    return 0;
}

} // namespace

int CorrectFun::findQuad(cv::Mat src, cv::Point *quad)
{
    if (src.empty())
        return -2;
    scale = static_cast<float>(src.cols / static_cast<double>(kWorkWidth));
    const int workRows
        = static_cast<int>(static_cast<float>(src.rows / static_cast<double>(scale)));
    // The border band needs five rows; a strip many times taller than wide is no photo of a
    // page and would blow up to an enormous work picture.
    if (workRows < 5 || workRows > kMaxWorkRows)
        return -1;
    cv::Mat work;
    // Above about 4000 pixels across, averaged down: bilinear samples of a few pixels in
    // every hundred would keep the sensor's noise and lose thin edges.
    cv::resize(src, work, cv::Size(kWorkWidth, workRows), 0, 0,
               src.cols > 4000 ? cv::INTER_AREA : cv::INTER_LINEAR);
    if (work.empty())
        return -1;
    cv::Mat grey;
    cv::cvtColor(work, grey, cv::COLOR_BGR2GRAY);
    const cv::Mat plainGrey = grey.clone();
    cv::Mat colour = work;
    if (work.channels() == 4)
        cv::cvtColor(work, colour, cv::COLOR_BGRA2BGR);

    // The outline of the edges, where it has a page's sides; else the page's long straight
    // edges (a light or patterned desk breaks up the outline).
    std::array<cv::Point2d, 4> edge {};
    int code = outlineQuad(src, scale, grey, plainGrey, &edge);
    cv::Point2f K[4];
    for (int i = 0; i < 4; ++i)
        K[i] = cv::Point2f(edge[i]);
    if (code == 0 && (sideOnFrame(K, grey.size()) || !pageSides(colour, K)))
        code = -7;
    if (code != 0) {
        if (!lineQuad(colour, K))
            return code;
        // A page running off the picture: its corners there are not the page's.
        if (sideOnFrame(K, grey.size()))
            return -7;
        for (int i = 0; i < 4; ++i)
            edge[i] = cv::Point2d(K[i]);
    }

    const std::array<cv::Point2d, 4> ordered = uprightOrder(edge, src, scale);
    for (int i = 0; i < 4; ++i) {
        // Work pixel centre k lies at source pixel centre (k + 0.5) * scale - 0.5.
        const cv::Point2d p = (ordered[i] + cv::Point2d(0.5, 0.5)) * scale - cv::Point2d(0.5, 0.5);
        quad[i]
            = cv::Point(clampRound(static_cast<float>(p.x)), clampRound(static_cast<float>(p.y)));
    }
    return 0;
}
