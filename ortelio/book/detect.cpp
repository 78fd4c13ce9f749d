// RoughDetect: the front end of the book path without laser lines. Width gate, an
// 800-column working picture, the centre brightness test, finger removal (the finger-cot
// detector, or the erasing without cots around the page contour) and the cut of the page
// region out of the full-resolution photo, which bookSpread then splits and flattens.
#include "book/bookregion.h"
#include "book/maskresize.h"
#include "book/roughdetect.h"
#include "core/halfgrey.h"

#include "core/rotatedbox.h"
#include "fingers/bookdetectfun.h"
#include "fingers/fingerwork.h"

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Working pictures with fewer rows leave the steps' windows (median, 7 x 7 dilation, edge
// bands) nothing to work on: no page comes out of them.
constexpr int kMinWorkRows = 20;

// Grey of the scanner's dark base, painted over bright things beside the book.
constexpr int kBaseGrey = 20;

// rect scaled from working to source pixels, each value truncated.
cv::Rect toSource(cv::Rect rect, double workScale)
{
    return cv::Rect(static_cast<int>(rect.x / workScale), static_cast<int>(rect.y / workScale),
                    static_cast<int>(rect.width / workScale),
                    static_cast<int>(rect.height / workScale));
}

// The working picture as cv::resize (INTER_LINEAR) makes it of a photo. Where the photo is
// an odd whole number k of times the working picture both ways, each working pixel lies on
// the middle pixel of its k x k block, with no weight on the pixels beside it: that pixel is
// taken as it is. k for such a photo (BGR), else 0.
int sampleStep(const cv::Mat &photo, cv::Size work)
{
    const int k = photo.cols / std::max(work.width, 1);
    return k >= 3 && k % 2 == 1 && photo.cols == k * work.width && photo.rows == k * work.height
            && photo.type() == CV_8UC3
        ? k
        : 0;
}

// Working row y of a photo of sampleStep k.
void sampleRow(const cv::Mat &photo, int k, cv::Mat &work, int y)
{
    const uchar *from = photo.ptr<uchar>(k * y + k / 2) + 3 * (k / 2);
    uchar *to = work.ptr<uchar>(y);
    for (int x = 0; x < work.cols; ++x, from += 3 * k, to += 3) {
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
    }
}

void workPicture(const cv::Mat &photo, cv::Mat &work, cv::Size size)
{
    const int k = sampleStep(photo, size);
    if (k == 0) {
        cv::resize(photo, work, size, 0, 0, cv::INTER_LINEAR);
        return;
    }
    work.create(size, CV_8UC3);
    cv::parallel_for_(cv::Range(0, size.height), [&](const cv::Range &rows) {
        for (int y = rows.start; y < rows.end; ++y)
            sampleRow(photo, k, work, y);
    });
}

// Page mask of the working picture: grey (blurred) above 50, the dark base's threshold.
cv::Mat brightMask(const cv::Mat &workImage)
{
    cv::Mat mask;
    cv::cvtColor(workImage, mask, cv::COLOR_BGR2GRAY);
    cv::GaussianBlur(mask, mask, cv::Size(5, 5), 0.3, 0.3, cv::BORDER_REPLICATE);
    cv::threshold(mask, mask, 50, 255, cv::THRESH_BINARY);
    return mask;
}

// Rows of a full-size finger strip mask that its fill reads: about the rows it marks (over
// 180), by the fill's margin (a sixth of their span, at least 3 rows per 800) and its paper
// samples beside; empty when it marks none. The mask is 0 outside rows held.
cv::Range fillRows(const cv::Mat &mask, cv::Range held)
{
    int first = -1;
    int last = -1;
    for (int y = std::max(held.start, 0); y < std::min(held.end, mask.rows); ++y) {
        const uchar *m = mask.ptr<uchar>(y);
        if (std::any_of(m, m + mask.cols, [](uchar v) { return v > 180; })) {
            first = first < 0 ? y : first;
            last = y;
        }
    }
    if (first < 0)
        return cv::Range(0, 0);
    const int margin = std::max(3 * (mask.rows / 800 + 1), (last - first + 1) / 6 + 1);
    return cv::Range(std::max(0, first - 2 * margin - 8),
                     std::min(mask.rows + 8, last + 2 * margin + 9));
}

// Whether skin (the finger detectors' rule) covers more than a thousandth of the book box in
// the working picture: fingers the detector has not painted out.
bool skinInBox(const cv::Mat &workImage, const cv::RotatedRect &box)
{
    cv::Mat inside = cv::Mat::zeros(workImage.size(), CV_8UC1);
    std::vector<cv::Point> corners;
    for (const cv::Point2f &p : RotatedBox::points(box))
        corners.emplace_back(cvRound(p.x), cvRound(p.y));
    cv::fillConvexPoly(inside, corners, cv::Scalar(255));
    cv::Mat skin(workImage.size(), CV_8UC1);
    fingerwork::markWarm(workImage, skin, 30, 17, 17);
    const int area = cv::countNonZero(inside);
    return area > 0 && cv::countNonZero(skin & inside) > area / 1000;
}

// Grey of a photo pixel, as the band's reading weighs it.
int greyAt(const cv::Mat &photo, int y, int x)
{
    const uchar *p = photo.ptr<uchar>(y) + 3 * x;
    return (p[0] + 2 * p[1] + p[2]) / 4;
}

// Paper: grey over 90, the base's dark and the gutter's shadow under.
bool paperAt(const cv::Mat &photo, int y, int x)
{
    return greyAt(photo, y, x) > 90;
}

// Where a band along the picture's edge cuts the book's head (top) or foot (bottom): the band's
// inner row cuts the page there, and the page's own edge runs on under it. The band is the row
// of the photo, by the book's edge in the working region, where the picture steps in the most
// columns, columns beside the book among them (bars, a light frame); the page is cut where its
// paper reaches that row and steps there.
struct BandCut
{
    int band = -1; // the band's inner row; -1: no band by the book
    int seen = -1; // the last row read as the page's, above the band's blur
    int blur = 0;
    int dir = 1; // from the page towards the band
    int from = 0; // photo columns about the book
    int to = 0;
    std::vector<uchar> cut; // per photo column: the page cut by the band
    std::vector<uchar> reaches; // per photo column: the page's paper reaches the band's blur
    std::vector<int> edgeRow; // per photo column: the seen edge's rows short of seen (-1: none)
    bool any() const { return std::find(reaches.begin(), reaches.end(), 1) != reaches.end(); }
};

BandCut bandCut(const cv::Mat &photo, const cv::Mat &region, double workScale, bool foot)
{
    BandCut c;
    const cv::Rect box = cv::boundingRect(region);
    if (box.empty() || photo.type() != CV_8UC3)
        return c;
    const int rows = photo.rows;
    const int cols = photo.cols;
    const int dir = foot ? 1 : -1;
    c.dir = dir;
    // The band's inner row: the picture's row steps in most columns near the region's edge.
    const double edge = foot ? (box.y + box.height) / workScale : box.y / workScale;
    const int reach = static_cast<int>(std::ceil(3.0 / workScale));
    const auto step = [&](int y, int x) {
        const uchar *a = photo.ptr<uchar>(y) + 3 * x;
        const uchar *b = photo.ptr<uchar>(y - dir) + 3 * x;
        return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 90;
    };
    c.from = std::max(0, static_cast<int>(box.x / workScale) - reach);
    c.to = std::min(cols, static_cast<int>((box.x + box.width) / workScale) + reach);
    int band = -1;
    int bandBeside = 0;
    int best = 0;
    for (int y = static_cast<int>(edge) - reach; y <= static_cast<int>(edge) + reach; ++y) {
        if (y - dir < 0 || y - dir >= rows || y < 0 || y >= rows)
            continue;
        int all = 0;
        int beside = 0;
        for (int x = 0; x < cols; ++x)
            if (step(y, x)) {
                ++all;
                beside += x < c.from || x >= c.to;
            }
        if (all > best) {
            best = all;
            band = y;
            bandBeside = beside;
        }
    }
    if (band < 0 || bandBeside < std::max(16, cols / 50))
        return c;
    c.blur = std::max(2, cvRound(rows / 750.0));
    const int seen = band - c.blur * dir;
    if (seen < 0 || seen >= rows)
        return c;
    c.band = band;
    c.seen = seen;
    const int deep = std::max(8, rows / 25);
    c.cut.assign(static_cast<size_t>(cols), 0);
    c.reaches.assign(static_cast<size_t>(cols), 0);
    c.edgeRow.assign(static_cast<size_t>(cols), -1);
    for (int x = c.from; x < c.to; ++x) {
        if (paperAt(photo, seen, x)) {
            c.reaches[static_cast<size_t>(x)] = 1;
            // Without the band's step the page's own edge lies by the row (or the page goes on
            // past a row that is no band's there).
            if (step(band, x))
                c.cut[static_cast<size_t>(x)] = 1;
            else
                c.edgeRow[static_cast<size_t>(x)] = 0;
            continue;
        }
        for (int k = 1; k < deep; ++k) {
            const int y = seen - dir * k;
            if (y < 0 || y >= rows)
                break;
            if (paperAt(photo, y, x)) {
                c.edgeRow[static_cast<size_t>(x)] = k;
                break;
            }
        }
    }
    return c;
}

// Rows of the page under the band as the seen edge's slopes beside each cut carry it on: the
// seen edge beside it falls towards the band at both ends (a line through a quarter of its width
// of columns on each side); the page's edge runs on under the band about as a parabola of those
// slopes would. No seen edge beside a long cut: all of the page's edge there is under the band.
// A rough reading (about twice the truth), for a page whose other edge gives no better one.
double slopeDepth(const BandCut &c, const cv::Rect &box, double workScale, int cols)
{
    const double pageRows = box.height / workScale;
    const double pageCols = 0.5 * box.width / workScale;
    double hidden = 0.0;
    for (int x = c.from; x < c.to;) {
        if (c.cut[static_cast<size_t>(x)] == 0) {
            ++x;
            continue;
        }
        int end = x;
        while (end < c.to && c.cut[static_cast<size_t>(end)] != 0)
            ++end;
        const int width = end - x;
        const int w = std::max(16, width / 4);
        double fall = 0.0;
        bool seenBeside = false;
        for (int side = 0; side < 2; ++side) {
            double n = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
            for (int k = side == 0 ? x - w : end; k < (side == 0 ? x : end + w); ++k) {
                if (k < 0 || k >= cols || c.edgeRow[static_cast<size_t>(k)] < 0)
                    continue;
                const double e = c.edgeRow[static_cast<size_t>(k)];
                n += 1.0;
                sx += k;
                sy += e;
                sxx += static_cast<double>(k) * k;
                sxy += k * e;
            }
            const double d = n * sxx - sx * sx;
            if (n < w / 2.0 || d <= 0.0)
                continue;
            seenBeside = true;
            const double slope = (n * sxy - sx * sy) / d;
            fall += std::max(0.0, side == 0 ? -slope : slope);
        }
        const double depth
            = seenBeside ? width * fall / 8.0 - c.blur : (width > 0.1 * pageCols ? pageRows : 0.0);
        hidden = std::max(hidden, depth);
        x = end;
    }
    return hidden;
}

// Sub-pixel row of column x where the page's edge lies between rows outside (the base) and
// inside (the paper): walked from outside in, the first row whose grey reaches halfway between
// the base's and the paper's. NaN where the ends are not base and paper.
float edgeAlong(const cv::Mat &photo, int x, int outside, int inside)
{
    const int step = inside > outside ? 1 : -1;
    const int n = std::abs(inside - outside) + 1;
    if (n < 8)
        return NAN;
    std::vector<int> g(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        g[static_cast<size_t>(k)] = greyAt(photo, outside + step * k, x);
    const double base = (g[0] + g[1] + g[2]) / 3.0;
    // The paper: the brightest three rows running in the inner half (print may lie there).
    double paper = 0.0;
    for (int k = n / 2; k + 3 <= n; ++k)
        paper = std::max(paper,
                         (g[static_cast<size_t>(k)] + g[static_cast<size_t>(k + 1)]
                          + g[static_cast<size_t>(k + 2)])
                             / 3.0);
    if (paper - base < 40.0)
        return NAN;
    const double half = 0.5 * (base + paper);
    for (int k = 1; k < n; ++k) {
        const double a = g[static_cast<size_t>(k - 1)];
        const double b = g[static_cast<size_t>(k)];
        if (b >= half)
            return static_cast<float>(outside + step * (k - 1 + (half - a) / std::max(1.0, b - a)));
    }
    return NAN;
}

// The camera looks down on a sheet that is straight along the spine: in the picture turned by
// the book's angle, each column of the sheet's two edges lies at distances from the camera's
// axis in one ratio, so one edge's rows are a line of the other's. The fit of that line: the
// turn, the line (near = a far + b) and how far the seen points lie from it.
struct EdgeLine
{
    bool ok = false;
    double cosine = 1.0;
    double sine = 0.0;
    double a = 0.0;
    double b = 0.0;
    double rms = 0.0;
    double farLow = 0.0; // the far edge's turned rows the fit saw
    double farHigh = 0.0;
};

// The line at one turn through near's points (those use marks), against far's edge at their
// turned columns; residuals (if not null) of every near point, NaN where far has none.
EdgeLine fitEdgeLine(double angle, const std::vector<cv::Point2f> &far,
                     const std::vector<cv::Point2f> &near, const std::vector<uchar> &use,
                     std::vector<double> *residuals, const cv::Point2f *axis)
{
    EdgeLine line;
    line.cosine = std::cos(angle);
    line.sine = std::sin(angle);
    const double c = line.cosine;
    const double s = line.sine;
    std::vector<std::pair<double, double>> turned(far.size());
    for (size_t i = 0; i < far.size(); ++i)
        turned[i] = { far[i].x * c + far[i].y * s, -far[i].x * s + far[i].y * c };
    // The far edge's points come column by column, and a turn of a few degrees mostly keeps
    // their order: sorted only where it does not.
    if (!std::is_sorted(turned.begin(), turned.end()))
        std::sort(turned.begin(), turned.end());
    if (turned.size() < 2)
        return line;
    std::vector<double> fv(near.size(), NAN);
    // The first far point at or past each near point's turned column: walked on from the last
    // one while the near points come in order, looked up where they don't.
    auto it = turned.begin();
    double last = -1e300;
    for (size_t i = 0; i < near.size(); ++i) {
        const double u = near[i].x * c + near[i].y * s;
        if (u >= last)
            while (it != turned.end() && it->first < u)
                ++it;
        else
            it = std::lower_bound(turned.begin(), turned.end(), std::make_pair(u, -1e300));
        last = u;
        if (it == turned.begin() || it == turned.end())
            continue;
        const auto &p = *(it - 1);
        const auto &q = *it;
        const double t = q.first > p.first ? (u - p.first) / (q.first - p.first) : 0.0;
        fv[i] = p.second + t * (q.second - p.second);
    }
    double n = 0.0, mx = 0.0, my = 0.0;
    line.farLow = 1e300;
    line.farHigh = -1e300;
    for (size_t i = 0; i < near.size(); ++i)
        if (use[i] && !std::isnan(fv[i])) {
            n += 1.0;
            mx += fv[i];
            my += -near[i].x * s + near[i].y * c;
            line.farLow = std::min(line.farLow, fv[i]);
            line.farHigh = std::max(line.farHigh, fv[i]);
        }
    if (n < 16.0)
        return line;
    mx /= n;
    my /= n;
    if (axis != nullptr) {
        // Through the camera's axis: both edges' rows scale about its turned row.
        mx = -axis->x * s + axis->y * c;
        my = mx;
    }
    double sxx = 0.0, sxy = 0.0;
    for (size_t i = 0; i < near.size(); ++i)
        if (use[i] && !std::isnan(fv[i])) {
            const double dx = fv[i] - mx;
            sxx += dx * dx;
            sxy += dx * (-near[i].x * s + near[i].y * c - my);
        }
    if (sxx <= 1e-9)
        return line;
    line.a = sxy / sxx;
    line.b = my - line.a * mx;
    double sse = 0.0;
    if (residuals != nullptr)
        residuals->assign(near.size(), NAN);
    for (size_t i = 0; i < near.size(); ++i) {
        if (std::isnan(fv[i]))
            continue;
        const double r = -near[i].x * s + near[i].y * c - (line.a * fv[i] + line.b);
        if (residuals != nullptr)
            (*residuals)[i] = r;
        if (use[i])
            sse += r * r;
    }
    line.rms = std::sqrt(sse / n);
    line.ok = true;
    return line;
}

// The best line over turns of the picture up to 5 degrees either way (through the camera's axis
// where axis is not null).
EdgeLine bestEdgeLine(const std::vector<cv::Point2f> &far, const std::vector<cv::Point2f> &near,
                      const std::vector<uchar> &use, const cv::Point2f *axis)
{
    EdgeLine best;
    double bestAngle = 0.0;
    const double degree = CV_PI / 180.0;
    for (int k = -50; k <= 50; ++k) {
        const EdgeLine line = fitEdgeLine(k * 0.1 * degree, far, near, use, nullptr, axis);
        if (line.ok && (!best.ok || line.rms < best.rms)) {
            best = line;
            bestAngle = k * 0.1 * degree;
        }
    }
    if (!best.ok)
        return best;
    const double around = bestAngle;
    for (int k = -10; k <= 10; ++k) {
        const EdgeLine line
            = fitEdgeLine(around + k * 0.01 * degree, far, near, use, nullptr, axis);
        if (line.ok && line.rms < best.rms)
            best = line;
    }
    return best;
}

// What a band does to the book's head or foot, and the mend.
struct UnderBand
{
    bool refused = false;
    double rows = 0.0; // the page's deepest rows under the band
    cv::Rect painted; // the photo's rows and columns painted (empty: none)
};

// A page whose head or foot runs on under a band at the picture's edge has lost the edge its
// flattening follows. Its hidden edge is carried on from its other edge (EdgeLine): by the line
// fitted where the near edge is seen clear of the band; where too little of it is seen there, or
// the hidden part lies past what that line saw by more than their own spread, by the line
// through the camera's axis fitted to all of the near edge seen short of the band's blur. The
// band under the book is painted as the page would look with its edge there: its paper down to
// that edge (each column in the paper's colour above the band, the edge's own row by its share),
// the base's dark beyond. Refused where print lies within twice the hidden rows of the band (more
// of it may lie under it), or more than 2 % of the book's rows lie under it. Where neither line
// keeps to the seen edge, the slopes' reading (slopeDepth) refuses beyond 0.4 % of the book's
// rows, and nothing is painted. A page that only touches the band (within its blur and two rows)
// is painted the same way: the band's faint step on the paper (a light frame) is no edge for the
// flattening to follow. By a page ending short of the band's blur the band is painted the base's
// dark: a bright bar a row or two past the page's edge was read as the page's.
UnderBand mendUnderBand(cv::Mat photo, const cv::Mat &region, double workScale, bool foot)
{
    UnderBand out;
    const BandCut c = bandCut(photo, region, workScale, foot);
    if (c.band < 0)
        return out;
    const int rows = photo.rows;
    // From the row the band is seen on out to the picture's edge, across the book.
    const cv::Rect painted = foot ? cv::Rect(c.from, c.seen, c.to - c.from, rows - c.seen)
                                  : cv::Rect(c.from, 0, c.to - c.from, c.seen + 1);
    if (!c.any()) {
        photo(painted).setTo(cv::Scalar::all(kBaseGrey));
        out.painted = painted;
        return out;
    }
    const cv::Rect box = cv::boundingRect(region);
    const double bookRows = box.height / workScale;
    const int cols = photo.cols;
    const int dir = c.dir;
    const auto refuseBySlopes = [&]() {
        out.rows = slopeDepth(c, box, workScale, cols);
        out.refused = out.rows > 0.004 * bookRows;
        return out;
    };

    // The region's first and last rows in each working column.
    std::vector<int> first(static_cast<size_t>(region.cols), -1);
    std::vector<int> last(static_cast<size_t>(region.cols), -1);
    for (int y = 0; y < region.rows; ++y) {
        const uchar *m = region.ptr<uchar>(y);
        for (int x = 0; x < region.cols; ++x)
            if (m[x] != 0) {
                if (first[static_cast<size_t>(x)] < 0)
                    first[static_cast<size_t>(x)] = y;
                last[static_cast<size_t>(x)] = y;
            }
    }
    // Both edges traced in the photo about the region's: the far one (away from the band)
    // across the book, the near one where it is seen clear of the band, and close by it.
    const int reach = static_cast<int>(std::ceil(2.5 / workScale)) + 3;
    const int margin = (c.to - c.from) / 25;
    std::vector<cv::Point2f> far;
    std::vector<cv::Point2f> near;
    std::vector<cv::Point2f> close; // the near edge seen between those and the band's blur
    for (int x = c.from + margin / 2; x < c.to - margin / 2; ++x) {
        const int w = std::min(region.cols - 1, static_cast<int>(x * workScale));
        if (first[static_cast<size_t>(w)] < 0)
            continue;
        const int farEdge = static_cast<int>(foot ? first[static_cast<size_t>(w)] / workScale
                                                  : (last[static_cast<size_t>(w)] + 1) / workScale);
        const int nearEdge = static_cast<int>(foot ? (last[static_cast<size_t>(w)] + 1) / workScale
                                                   : first[static_cast<size_t>(w)] / workScale);
        const int fo = farEdge - dir * reach;
        const int fi = farEdge + dir * reach;
        if (fo >= 0 && fo < rows && fi >= 0 && fi < rows) {
            const float y = edgeAlong(photo, x, fo, fi);
            if (!std::isnan(y))
                far.emplace_back(static_cast<float>(x), y);
        }
        if (x < c.from + margin || x >= c.to - margin || c.reaches[static_cast<size_t>(x)] != 0)
            continue;
        const int no = nearEdge + dir * reach;
        const int ni = nearEdge - dir * reach;
        if (ni < 0 || ni >= rows)
            continue;
        if ((no - c.seen) * dir < 0) {
            // Clear of the band: the walk's outer end short of the band's blur.
            const float y = edgeAlong(photo, x, no, ni);
            if (!std::isnan(y))
                near.emplace_back(static_cast<float>(x), y);
        } else if ((nearEdge - c.seen) * dir < 0) {
            // Walked from the row short of the band's blur, the edge a few rows inside it.
            const float y = edgeAlong(photo, x, c.seen - dir, ni);
            if (!std::isnan(y) && (y - (c.seen - dir)) * dir < -2.0f)
                close.emplace_back(static_cast<float>(x), y);
        }
    }
    // The far edge without points off its run (a fingertip, a speck on the base): each kept
    // within 3 rows of the median of the 31 about it.
    {
        std::vector<cv::Point2f> kept;
        kept.reserve(far.size());
        std::vector<float> window;
        for (size_t i = 0; i < far.size(); ++i) {
            window.clear();
            for (size_t k = i >= 15 ? i - 15 : 0; k < std::min(far.size(), i + 16); ++k)
                window.push_back(far[k].y);
            std::nth_element(window.begin(), window.begin() + window.size() / 2, window.end());
            if (std::fabs(far[i].y - window[window.size() / 2]) <= 3.0f)
                kept.push_back(far[i]);
        }
        far.swap(kept);
    }
    if (static_cast<int>(far.size()) < (c.to - c.from) / 2)
        return refuseBySlopes();
    const int fewest = (c.to - c.from) / 5;

    // The line through points, once more without those off it (a finger, a thing along the
    // edge); not ok where it leaves too many off, or keeps to them loosely.
    const auto fitLine = [&](const std::vector<cv::Point2f> &points, const cv::Point2f *axis) {
        std::vector<uchar> use(points.size(), 1);
        EdgeLine line = bestEdgeLine(far, points, use, axis);
        if (!line.ok)
            return line;
        std::vector<double> residuals;
        fitEdgeLine(std::atan2(line.sine, line.cosine), far, points, use, &residuals, axis);
        const double off = std::max(2.0, 3.0 * line.rms);
        size_t kept = 0;
        for (size_t i = 0; i < points.size(); ++i) {
            use[i] = !std::isnan(residuals[i]) && std::fabs(residuals[i]) <= off;
            kept += use[i];
        }
        line = bestEdgeLine(far, points, use, axis);
        line.ok = line.ok && kept >= 0.6 * points.size() && line.rms <= 1.0 && line.a <= -0.5
            && line.a >= -2.0;
        return line;
    };

    // The near edge as a line carries it from the far edge: per photo column, by the far
    // edge's points turned, carried and turned back.
    std::vector<float> edge(static_cast<size_t>(cols), NAN);
    const auto carry = [&](const EdgeLine &line) {
        const double cs = line.cosine;
        const double sn = line.sine;
        std::vector<std::pair<double, double>> carried;
        carried.reserve(far.size());
        for (const cv::Point2f &p : far) {
            const double u = p.x * cs + p.y * sn;
            const double v = -p.x * sn + p.y * cs;
            const double nv = line.a * v + line.b;
            carried.emplace_back(u * cs - nv * sn, u * sn + nv * cs);
        }
        std::sort(carried.begin(), carried.end());
        std::fill(edge.begin(), edge.end(), NAN);
        for (int x = c.from; x < c.to; ++x) {
            const auto it = std::lower_bound(carried.begin(), carried.end(),
                                             std::make_pair(static_cast<double>(x), -1e300));
            if (it == carried.begin() || it == carried.end())
                continue;
            const auto &p = *(it - 1);
            const auto &q = *it;
            if (q.first - p.first > 8.0)
                continue;
            const double t = q.first > p.first ? (x - p.first) / (q.first - p.first) : 0.0;
            edge[static_cast<size_t>(x)] = static_cast<float>(p.second + t * (q.second - p.second));
        }
        // Out to the book's corners, which the far edge's trace stops short of (by its margin
        // and the book's turn): the carried edge's line over the last margin of columns.
        int lo = c.from;
        while (lo < c.to && std::isnan(edge[static_cast<size_t>(lo)]))
            ++lo;
        int hi = c.to - 1;
        while (hi >= c.from && std::isnan(edge[static_cast<size_t>(hi)]))
            --hi;
        const auto carryOn = [&](int at, int towards, int end) {
            double n = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
            for (int k = 0; k < margin; ++k) {
                const int x = at + towards * k;
                const float e = x >= c.from && x < c.to ? edge[static_cast<size_t>(x)] : NAN;
                if (std::isnan(e))
                    continue;
                n += 1.0;
                sx += x;
                sy += e;
                sxx += static_cast<double>(x) * x;
                sxy += x * static_cast<double>(e);
            }
            const double d = n * sxx - sx * sx;
            if (n < 0.5 * margin || d <= 0.0)
                return;
            const double slope = (n * sxy - sx * sy) / d;
            const double level = (sy - slope * sx) / n;
            for (int x = at - towards; x != end; x -= towards)
                edge[static_cast<size_t>(x)] = static_cast<float>(level + slope * x);
        };
        if (lo < hi) {
            carryOn(lo, 1, std::max(c.from, lo - 2 * margin) - 1);
            carryOn(hi, -1, std::min(c.to - 1, hi + 2 * margin) + 1);
        }
    };

    // Where the page reaches the band: the line must have seen far edges like those there, and
    // the page end about where it says (a page seen to reach the band's row where the line ends
    // it well before is no page the line knows). The page runs on under the band where the line
    // carries its edge past the band's row and no edge of paper on the dark shows there (beside
    // a card in a corner the page's own edge is seen past the card's row).
    const int crossing = static_cast<int>(std::ceil(2.5 / workScale)) + 3;
    std::vector<uchar> hidden(static_cast<size_t>(cols), 0);
    std::vector<uchar> seenOn(static_cast<size_t>(cols), 0); // the page seen past the band
    // Whether the line carries the edge as the page shows it; the far edges it carries from
    // under the band within span of those it saw (any where span is negative).
    const auto carries = [&](const EdgeLine &line, double span) {
        carry(line);
        std::fill(hidden.begin(), hidden.end(), 0);
        std::fill(seenOn.begin(), seenOn.end(), 0);
        out.rows = 0.0;
        const double cs = line.cosine;
        const double sn = line.sine;
        double farLowHidden = 1e300;
        double farHighHidden = -1e300;
        int reaching = 0;
        int against = 0;
        for (int x = c.from; x < c.to; ++x) {
            const float e = edge[static_cast<size_t>(x)];
            if (c.reaches[static_cast<size_t>(x)] == 0 || std::isnan(e))
                continue;
            ++reaching;
            if ((e - c.seen) * dir < -c.blur)
                ++against;
            const double fv = ((-x * sn + e * cs) - line.b) / line.a;
            farLowHidden = std::min(farLowHidden, fv);
            farHighHidden = std::max(farHighHidden, fv);
            // Within the band's blur and a row or two past it the page only touches the band.
            if ((e - c.band) * dir <= c.blur + 2)
                continue;
            const int at = cvRound(e);
            const int outside = at + dir * crossing;
            const int inside = at - dir * crossing;
            if (outside >= 0 && outside < rows && inside >= 0 && inside < rows) {
                const float y = edgeAlong(photo, x, outside, inside);
                if (!std::isnan(y) && std::fabs(y - e) <= std::max(2, c.blur)) {
                    seenOn[static_cast<size_t>(x)] = 1;
                    continue;
                }
            }
            hidden[static_cast<size_t>(x)] = 1;
            out.rows = std::max(out.rows, static_cast<double>((e - c.band) * dir));
        }
        return against <= reaching / 20
            && (span < 0.0
                || (farLowHidden >= line.farLow - span && farHighHidden <= line.farHigh + span));
    };

    // The line from the near edge seen clear of the band; where that is too little of it, or
    // the hidden part lies far past what the line saw, the line through the camera's axis from
    // all of the near edge seen (the camera looks down along it: with the line's ratio alone
    // to read, the edge seen where the sheet lies flat carries it as well as where it rises).
    bool carried = false;
    if (static_cast<int>(near.size()) >= fewest) {
        const EdgeLine line = fitLine(near, nullptr);
        carried = line.ok && carries(line, line.farHigh - line.farLow + 2.0);
    }
    if (!carried) {
        near.insert(near.end(), close.begin(), close.end());
        const cv::Point2f axis(0.5f * (cols - 1), 0.5f * (rows - 1)); // the picture's centre
        if (static_cast<int>(near.size()) >= fewest) {
            const EdgeLine line = fitLine(near, &axis);
            carried = line.ok && carries(line, -1.0);
        }
    }
    if (!carried)
        return refuseBySlopes();
    if (out.rows > 0.02 * bookRows) {
        out.refused = true;
        return out;
    }
    // Print by the band runs on under it: twice the depth above the band clear of ink (past the
    // seen edge's own blur where the page ends just short of the band). Read by luma, which the
    // picture's compression keeps where it smears the band's colours towards the page.
    const int clear = static_cast<int>(std::ceil(2.0 * out.rows)) + c.blur;
    const auto luma = [&](int y, int x) {
        const uchar *p = photo.ptr<uchar>(y) + 3 * x;
        return (29 * p[0] + 150 * p[1] + 77 * p[2]) >> 8;
    };
    for (int x = c.from; x < c.to; ++x) {
        if (hidden[static_cast<size_t>(x)] == 0)
            continue;
        int paper = 0;
        int darkest = 255;
        for (int k = c.blur; k <= clear + c.blur; ++k) {
            const int y = c.seen - dir * k;
            if (y < 0 || y >= rows)
                break;
            const int g = luma(y, x);
            paper = std::max(paper, g);
            darkest = std::min(darkest, g);
        }
        if (darkest < 0.6 * paper) {
            out.refused = true;
            return out;
        }
    }

    // The paint, from the seen row to the picture's edge in the book's columns where the page
    // is not seen on past the band: where it reaches the seen row its paper down to the carried
    // edge (in its colour above the band's blur), the base's dark beyond and elsewhere.
    const int sample = std::max(4, c.blur * 3);
    const int yEnd = foot ? rows : -1;
    const cv::Vec3b base(kBaseGrey, kBaseGrey, kBaseGrey);
    // Each painted column's paper colour and carried edge (NaN: the base's dark all down).
    struct Column
    {
        int x;
        cv::Vec3b colour;
        float edge;
    };
    std::vector<Column> paint;
    paint.reserve(static_cast<size_t>(c.to - c.from));
    for (int x = c.from; x < c.to; ++x) {
        if (seenOn[static_cast<size_t>(x)] != 0)
            continue;
        const float e = edge[static_cast<size_t>(x)];
        const bool under
            = c.reaches[static_cast<size_t>(x)] != 0 && !std::isnan(e) && (e - c.seen) * dir >= 0;
        cv::Vec3b colour = base;
        if (under) {
            const int near = c.seen - dir * (c.blur + 1);
            const int far = near - dir * sample;
            colour = RoughDetect::paperBeside(photo, x, std::min(near, far) + 1,
                                              std::max(near, far) + 1);
        }
        paint.push_back({ x, colour, under ? e : NAN });
    }
    // Row by row, as the picture lies in memory.
    for (int y = c.seen; y != yEnd; y += dir) {
        cv::Vec3b *row = photo.ptr<cv::Vec3b>(y);
        for (const Column &column : paint) {
            // The edge's row by its share of paper: the edge lies where it was carried.
            const double share = std::isnan(column.edge)
                ? 0.0
                : std::clamp((column.edge - y) * dir + 0.5, 0.0, 1.0);
            cv::Vec3b &p = row[column.x];
            if (share == 0.0)
                p = base;
            else if (share == 1.0)
                p = column.colour;
            else
                for (int k = 0; k < 3; ++k)
                    p[k] = static_cast<uchar>(
                        std::lround(share * column.colour[k] + (1.0 - share) * base[k]));
        }
    }
    out.painted = painted;
    return out;
}

// The working picture, the book's region in it and the things' mask where the photo's
// painted rectangle alone makes their pixels: sampled again from the photo (the nearest
// pixel), paper in the region, nothing of the things.
void repaintWork(const cv::Mat &photo, cv::Rect painted, double workScale, cv::Mat workImage,
                 cv::Mat region, cv::Mat things)
{
    const int x0 = std::max(0, static_cast<int>(painted.x * workScale));
    const int x1
        = std::min(workImage.cols, static_cast<int>(std::ceil(painted.br().x * workScale)) + 1);
    const int y0 = std::max(0, static_cast<int>(painted.y * workScale));
    const int y1
        = std::min(workImage.rows, static_cast<int>(std::ceil(painted.br().y * workScale)) + 1);
    for (int y = y0; y < y1; ++y) {
        const double sy = (y + 0.5) / workScale - 0.5;
        if (std::floor(sy) < painted.y || std::floor(sy) + 1 >= painted.br().y)
            continue;
        for (int x = x0; x < x1; ++x) {
            const double sx = (x + 0.5) / workScale - 0.5;
            if (std::floor(sx) < painted.x || std::floor(sx) + 1 >= painted.br().x)
                continue;
            const int px = std::min(photo.cols - 1, cvRound(sx));
            const int py = std::min(photo.rows - 1, cvRound(sy));
            const cv::Vec3b p = photo.at<cv::Vec3b>(py, px);
            workImage.at<cv::Vec3b>(y, x) = p;
            region.at<uchar>(y, x) = greyAt(photo, py, px) > 50 ? 255 : 0;
            if (!things.empty())
                things.at<uchar>(y, x) = 0;
        }
    }
}

} // namespace

bool RoughDetect::bookShapedRegion(cv::Mat pageMask)
{
    if (pageMask.empty() || pageMask.type() != CV_8UC1)
        return false;
    return bookregion::bookByLabels(pageMask).shaped;
}

bool RoughDetect::outlineInFrame(cv::Mat pageMask)
{
    if (pageMask.empty())
        return false;
    // A page edge lying on a frame border for more than 3 % of it is not an edge of the page.
    const std::array<int, 4> touch = bookregion::borderTouch(pageMask);
    return touch[0] <= 0.03 * pageMask.cols && touch[1] <= 0.03 * pageMask.cols
        && touch[2] <= 0.03 * pageMask.rows && touch[3] <= 0.03 * pageMask.rows;
}

cv::Size RoughDetect::workSize(cv::Size photo, double *workScale)
{
    const double scale = 800.0 / photo.width;
    if (workScale != nullptr)
        *workScale = scale;
    return cv::Size(static_cast<int>(photo.width * scale), static_cast<int>(photo.height * scale));
}

float RoughDetect::centreBrightness(cv::Mat workImage)
{
    if (workImage.empty() || workImage.type() != CV_8UC3)
        return 0.0f;
    const int W = workImage.cols;
    const int H = workImage.rows;
    // Only the window is read: a pixel is bright when any of its channels is over 70.
    const int x0 = static_cast<int>(0.15 * W);
    const int x1 = static_cast<int>(std::ceil(0.85 * W)); // x < 0.85 W
    long count = 0;
    for (int y = static_cast<int>(0.15 * H); y < 0.85 * H; ++y) {
        const cv::Vec3b *c = workImage.ptr<cv::Vec3b>(y);
        int x = x0;
#if CV_SIMD128
        const cv::v_uint8x16 limit = cv::v_setall_u8(70);
        for (; x + 16 <= x1; x += 16) {
            cv::v_uint8x16 b, g, r;
            cv::v_load_deinterleave(workImage.ptr<uchar>(y) + 3 * x, b, g, r);
            count += __builtin_popcount(cv::v_signmask((b > limit) | (g > limit) | (r > limit)));
        }
#endif
        for (; x < x1; ++x)
            count += (c[x][0] > 70) | (c[x][1] > 70) | (c[x][2] > 70);
    }
    const int area = static_cast<int>(static_cast<double>(W * H) * 0.7 * 0.7);
    if (area <= 0)
        return 0.0f;
    return static_cast<float>(count / static_cast<double>(area));
}

cv::RotatedRect RoughDetect::cotCutBox(cv::RotatedRect bookBox)
{
    cv::RotatedRect box = bookBox;
    if (box.angle < -45.0f) {
        box.angle += 90.0f;
        box.size = cv::Size2f(static_cast<float>(static_cast<int>(bookBox.size.height)),
                              bookBox.size.width);
    }
    box.size.height += 5.0f;
    return box;
}

void RoughDetect::takePhoto(const cv::Mat &photo, cv::Mat own)
{
    halfMadeFor_ = nullptr;
    workMade_.release();
    const bool even
        = photo.cols >= 2 && photo.rows >= 2 && photo.cols % 2 == 0 && photo.rows % 2 == 0;
    cv::Mat grey = even ? scratch(kGreyPhoto, photo.rows / 2, photo.cols / 2, CV_8UC1) : cv::Mat();
    // The working picture too where it is a sample of the photo's pixels.
    const cv::Size work = workSize(photo.size(), nullptr);
    const int k = sampleStep(own, work);
    cv::Mat working = k > 0 ? cv::Mat(work, CV_8UC3) : cv::Mat();
    // Bands of rows, each copied and then, while in cache, made into its half rows.
    constexpr int kBandRows = 16;
    const int bands = (photo.rows + kBandRows - 1) / kBandRows;
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range &range) {
        for (int band = range.start; band < range.end; ++band) {
            const cv::Range rows(band * kBandRows, std::min(photo.rows, (band + 1) * kBandRows));
            const cv::Mat from = photo.rowRange(rows);
            cv::Mat to = own.rowRange(rows);
            if (photo.channels() == 4)
                cv::cvtColor(from, to, cv::COLOR_BGRA2BGR);
            else
                from.copyTo(to);
            for (int y = rows.start; y < rows.end; ++y)
                if (k > 0 && y % k == k / 2 && y / k < work.height)
                    sampleRow(own, k, working, y / k);
            if (!even)
                continue;
            for (int y = rows.start; y < rows.end; y += 2)
                halfgrey::row(own.ptr<uchar>(y), own.ptr<uchar>(y + 1), grey.ptr<uchar>(y / 2),
                              grey.cols);
        }
    });
    if (even)
        halfMadeFor_ = own.data;
    if (k > 0)
        workMade_ = working;
    workMadeFor_ = own.data;
}

void RoughDetect::paintAboutBook(cv::Mat photo, const cv::Mat &region, bool halfGrey,
                                 const cv::Mat &things)
{
    // A working pixel's reach about the book's region: its edge's blur stays.
    cv::Mat keep;
    cv::dilate(region, keep, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));
    if (!things.empty())
        keep.setTo(0, things);
    const auto paint = [&](cv::Mat picture) {
        const double rowScale = static_cast<double>(keep.rows) / picture.rows;
        const double colScale = static_cast<double>(keep.cols) / picture.cols;
        // The picture's columns of each working column: from[c] up to from[c + 1].
        std::vector<int> from(static_cast<size_t>(keep.cols) + 1, picture.cols);
        for (int x = picture.cols - 1; x >= 0; --x)
            from[static_cast<size_t>(std::min(keep.cols - 1, static_cast<int>(x * colScale)))] = x;
        for (int c = keep.cols - 1; c >= 0; --c)
            from[static_cast<size_t>(c)]
                = std::min(from[static_cast<size_t>(c)], from[static_cast<size_t>(c) + 1]);
        const size_t channels = static_cast<size_t>(picture.channels());
        cv::parallel_for_(cv::Range(0, picture.rows), [&](const cv::Range &rows) {
            for (int y = rows.start; y < rows.end; ++y) {
                const uchar *k
                    = keep.ptr<uchar>(std::min(keep.rows - 1, static_cast<int>(y * rowScale)));
                uchar *p = picture.ptr<uchar>(y);
                // Each run of working columns outside the book painted at once.
                const uchar *end = k + keep.cols;
                for (const uchar *c = std::find(k, end, 0); c != end;) {
                    const uchar *stop = std::find_if(c, end, [](uchar v) { return v != 0; });
                    const size_t x0 = static_cast<size_t>(from[static_cast<size_t>(c - k)]);
                    const size_t x1 = static_cast<size_t>(from[static_cast<size_t>(stop - k)]);
                    std::memset(p + channels * x0, kBaseGrey, channels * (x1 - x0));
                    c = std::find(stop, end, 0);
                }
            }
        });
    };
    paint(photo);
    if (halfGrey && photo.cols >= 2 && photo.rows >= 2)
        paint(scratch(kGreyPhoto, photo.rows / 2, photo.cols / 2, CV_8UC1));
}

PageCut RoughDetect::detectPageCut(cv::Mat src, int fillFingers, bool useCot)
{
    return pageCut(src, fillFingers, useCot, false, false);
}

PageCut RoughDetect::pageCut(cv::Mat src, int fillFingers, bool useCot, bool forErase, bool lean)
{
    if (!forErase) {
        pageBox = cv::RotatedRect(cv::Point2f(0.0f, 0.0f), cv::Size2f(0.0f, 0.0f), 0.0f);
        adjustBox = pageBox;
    }
    sourceImage = src;
    // The half grey made with the photo's copy serves the lean cut without cots.
    const bool halfMade = halfMadeFor_ == src.data && lean && !useCot && !forErase;
    halfMadeFor_ = nullptr;
    halfWhole_ = false;

    PageCut result;
    result.code = -1;
    if (src.empty() || src.type() != CV_8UC3)
        return result;
    double workScale = 0.0;
    const cv::Size work = workSize(src.size(), &workScale);
    result.workScale = workScale;
    if (work.width < 1 || work.height < kMinWorkRows)
        return result;
    if (workMadeFor_ == src.data && workMade_.size() == work)
        result.workImage = workMade_;
    else
        workPicture(src, result.workImage, work);
    workMade_.release();
    workMadeFor_ = nullptr;
    cv::Mat workImage = result.workImage;
    if (centreBrightness(workImage) < 0.13f)
        return result;
    // The thresholds assume the dark base: on a light desk, or with no book inside the frame,
    // the mask is no page's and nothing is cut. The erasing's own mask is not judged.
    cv::Mat pageMask = forErase ? binaryzation_Globle(workImage) : brightMask(workImage);
    // Once more without the bright things along the borders, when they join the book's region;
    // nothing when they are out already.
    const auto againWithoutEdgeThings = [&]() {
        if (withoutEdgeThings_)
            return result;
        withoutEdgeThings_ = true;
        PageCut again = pageCut(src, fillFingers, useCot, forErase, lean);
        withoutEdgeThings_ = false;
        return again;
    };
    const cv::Mat wholeMask = pageMask;
    // The things along the borders taken out of the mask: their lines that are all set are
    // painted whatever touches them.
    cv::Mat things;
    if (withoutEdgeThings_) {
        pageMask = bookregion::withoutEdgeThings(wholeMask, &things);
        if (pageMask.data == wholeMask.data)
            return result;
    }
    cv::Mat thin;
    if (thinThingsApart_ && !forErase) {
        // Lines up to four pixels wide (a bright line across the base touching the book's edge)
        // taken out of the mask: what they join to the book is then beside it.
        cv::Mat opened;
        cv::morphologyEx(pageMask, opened, cv::MORPH_OPEN,
                         cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));
        thin = pageMask > opened;
        pageMask = opened;
    }
    // Bright things beside the book, painted over in the dark of the base where the finger
    // detectors look at the picture itself.
    cv::Mat beside;
    // The book's outline when things lie beside it, for the photo's paint about the book.
    cv::Mat outline;
    if (!forErase) {
        // The book's region and whether it is book-shaped, from one labelling.
        const bookregion::Book book = bookregion::book(pageMask);
        // A page whose head or foot runs on under a band at the picture's edge: its hidden
        // edge carried on from its other edge and painted in, or the spread refused.
        if (book.shaped)
            for (const bool foot : { true, false }) {
                const UnderBand under = mendUnderBand(src, book.region, workScale, foot);
                if (under.refused)
                    return result;
                if (under.painted.empty())
                    continue;
                repaintWork(src, under.painted, workScale, workImage, book.region, things);
                if (halfMade)
                    halfGreyPart(cv::Rect(
                        cv::Point(under.painted.x / 2, under.painted.y / 2),
                        cv::Point((under.painted.br().x + 1) / 2, (under.painted.br().y + 1) / 2)));
            }
        const bool apart = book.region.data != wholeMask.data;
        if (!thin.empty()) {
            // The lines standing out from the book are things beside it, painted whole: the
            // stub by its edge too, which the edge trace would read as the page's.
            const cv::Mat lines = bookregion::piecesBeyond(thin, book.region, 2);
            if (cv::countNonZero(lines) > 0)
                things = things.empty() ? lines : (things | lines);
        }
        // The book's outline: dark print inside it (a picture printed to the paper's edge)
        // is the book's, not base.
        if (apart) {
            outline = bookregion::columnsFilled(book.region);
            // All but the book and a margin about it: the things' darker parts too.
            const int margin = std::max(2, work.width / 40);
            if (!book.runs.from.empty()) {
                bookregion::paintBeside(bookregion::maskRuns(outline), margin, workImage, kBaseGrey,
                                        useCot ? &beside : nullptr);
            } else {
                cv::dilate(outline, beside,
                           cv::getStructuringElement(cv::MORPH_RECT,
                                                     cv::Size(2 * margin + 1, 2 * margin + 1)));
                beside = ~beside;
                workImage.setTo(cv::Scalar::all(kBaseGrey), beside); // the cut's own picture
            }
            if (!things.empty()) {
                workImage.setTo(cv::Scalar::all(kBaseGrey), things);
                if (!beside.empty())
                    beside |= things;
            }
        }
        // The photo about the book painted in the base's dark as well (the worker's own copy,
        // and its half grey): the cut then holds the book alone, whatever stands beside it.
        // With cots, once their detector has read the photo about the book.
        if (lean && apart && !useCot)
            paintAboutBook(src, outline, halfMade, things);
        pageMask = book.region;
        // A hand reaching in across a ruler joins it to the book.
        if (!book.shaped)
            return againWithoutEdgeThings();
    }

    if (useCot) {
        cv::Mat fingerMask = cv::Mat::zeros(work, CV_8UC1);
        cv::RotatedRect bookBox;
        {
            // The cot detector reads the full picture painted likewise (the cots and the dark
            // gaps beside them kept within the margin), and paints the fingers out of it: the
            // photo itself, which the cut is taken from.
            if (!beside.empty()) {
                cv::Mat full;
                cv::resize(beside, full, src.size(), 0, 0, cv::INTER_NEAREST);
                src.setTo(cv::Scalar::all(kBaseGrey), full);
            }
            BookDetectFun detector;
            bookBox = detector.detectFingerCot(src, workImage, fingerMask,
                                               static_cast<float>(workScale), 1);
        }
        if (lean && !outline.empty())
            paintAboutBook(src, outline, false, things);
        // No book found, or one running off the frame: nothing to cut.
        if (!(bookBox.size.width > 0.0f) || !(bookBox.size.height > 0.0f))
            return result;
        const cv::Rect inside(-work.width / 100, -work.height / 100, work.width * 51 / 50,
                              work.height * 51 / 50);
        for (const cv::Point2f &p : RotatedBox::points(bookBox))
            if (!inside.contains(cv::Point(cvRound(p.x), cvRound(p.y))))
                return result;
        // The cot detector's box is cleared along columns beside the cots: a turned book loses
        // its outer sides' corners to it, and its pages their outer margin (2 % of their width).
        // The cut without cots, from the photo the cots are painted out of, follows the book's
        // outline; it erases the bare fingers the cot detector doesn't see, which would stay on
        // the pages, and where it gives nothing the cot detector's box is cut.
        if (lean) {
            PageCut bare = pageCut(src, fillFingers, false, forErase, lean);
            if (bare.code == 0 || skinInBox(workImage, bookBox))
                return bare;
        }
        const cv::RotatedRect box = cotCutBox(bookBox);
        cv::RotatedRect cutBox;
        cutBox.center = cv::Point2f(static_cast<float>(box.center.x / workScale),
                                    static_cast<float>(box.center.y / workScale));
        cutBox.size = cv::Size2f(static_cast<float>(box.size.width / workScale),
                                 static_cast<float>(box.size.height / workScale));
        cutBox.angle = box.angle;
        const cv::Rect cutRect(
            static_cast<int>((box.center.x - box.size.width / 2.0f) / workScale),
            static_cast<int>((box.center.y - box.size.height / 2.0f) / workScale),
            static_cast<int>(box.size.width / workScale),
            static_cast<int>(box.size.height / workScale));
        // The cot detector has painted the fingers out of the photo; the spread is judged on
        // the whole cut at full size.
        result.fullCut = turnedPageCut(src, cutBox, cutRect, !forErase);
        result.code = result.fullCut.empty() ? -1 : 0;
        return result;
    }

    // A copy of the page mask from which the finger regions are cut before the contour search.
    cv::Mat pageMaskCopy = pageMask.clone();

    cv::Mat fingerLabels = fingerErase_TotalRigion(workImage, pageMaskCopy, &result.fingerCount);
    // Where the page runs off the frame its outline can't be traced on that side.
    // A light frame or a card touching the book joins its region.
    if (!forErase && !outlineInFrame(pageMaskCopy))
        return againWithoutEdgeThings();
    const cv::RotatedRect contourBox = counterDetect(pageMaskCopy);
    if (contourBox.size.height == 0.0f || contourBox.size.width == 0.0f)
        return result;
    cv::RotatedRect cutBox(cv::Point2f(0.0f, 0.0f), cv::Size2f(0.0f, 0.0f), 0.0f);
    cv::Rect cutRect;
    result.cutImage
        = imageCutandAdjust(workImage, pageMask, fingerLabels, contourBox, &cutBox, &cutRect);
    result.cutRect = cutRect;
    if (result.cutImage.empty() && !forErase)
        return result;

    // The two edge strips are searched at once: each only reads the pictures.
    const int q = result.cutImage.cols / 8;
    bothSides(true, [&](int side) {
        cv::Mat &strip = side == 0 ? result.leftStrip : result.rightStrip;
        strip = fingerErase_RigionDetect(
            result.cutImage, fingerLabels, &cutRect, &result.fingerCount,
            side == 0 ? 0 : result.cutImage.cols - q, side == 0 ? q : result.cutImage.cols);
    });

    // The full-resolution cut: the working cut's region, turned about its own centre.
    const cv::Rect fullRect = toSource(cutRect, workScale);
    cutBox.center = cv::Point2f(static_cast<float>(cutBox.center.x / workScale),
                                static_cast<float>(cutBox.center.y / workScale));
    const cv::Rect centred(static_cast<int>(cutBox.center.x - fullRect.width / 2.0f),
                           static_cast<int>(cutBox.center.y - fullRect.height / 2.0f),
                           fullRect.width, fullRect.height);
    // The finger masks at full resolution; a lean cut turns only the strips they lie in, and
    // only when they hold a finger.
    cv::Mat left;
    cv::Mat right;
    cv::Range filled[2];
    if (fillFingers == 1 && q > 0) {
        const cv::Size stripSize(static_cast<int>(q / workScale),
                                 static_cast<int>(result.cutImage.rows / workScale));
        if (stripSize.width > 0 && stripSize.height > 0
            && (!lean || cv::countNonZero(result.leftStrip) > 0
                || cv::countNonZero(result.rightStrip) > 0)) {
            // Both strips at once, with the rows their fill reads when the cut is lean.
            bothSides(true, [&](int side) {
                cv::Mat &full = side == 0 ? left : right;
                const cv::Range held = maskresize::linear(
                    side == 0 ? result.leftStrip : result.rightStrip, full, stripSize);
                if (lean)
                    filled[side] = fillRows(full, held);
            });
        }
    }
    std::vector<cv::Rect> parts;
    if (lean) {
        // Only the rows of the strips the fill reads (one pixel when there is nothing to fill).
        parts.emplace_back(0, 0, 1, 1);
        if (!left.empty()) {
            const int cutCols
                = std::min(centred.x + centred.width, src.cols - 1) - std::max(centred.x, 0);
            const cv::Range l = filled[0];
            const cv::Range r = filled[1];
            if (!l.empty())
                parts.emplace_back(0, l.start, left.cols, l.size());
            if (!r.empty())
                parts.emplace_back(cutCols - right.cols, r.start, right.cols, r.size());
        }
    }
    result.fullCut = turnedPageCut(src, cutBox, centred, !forErase, parts);
    if (result.fullCut.empty())
        return result;
    // Each strip's fill reads and paints only its own columns (of the cut, and of the photo
    // through the turn): strips apart are filled at once.
    const int cols = result.fullCut.cols;
    const int leftEnd = std::min(left.cols, cols);
    const int rightStart = std::max(cols - right.cols, 0);
    if (!left.empty()) {
        const auto fill = [&](int side) {
            if (side == 0)
                fingerErase_RigionFill(result.fullCut, left, 0, leftEnd);
            else
                fingerErase_RigionFill(result.fullCut, right, rightStart, cols);
        };
        bothSides(leftEnd < rightStart, fill);
    }
    if (lean) {
        if (halfMade) {
            // The photo's half grey, made again where the fill repainted the photo (within
            // the rows its fill reads).
            if (!left.empty()) {
                const cv::Range rows(0, result.fullCut.rows);
                halfGreyRepaint(0, leftEnd, filled[0] & rows);
                halfGreyRepaint(rightStart, cols, filled[1] & rows);
            }
            halfWhole_ = true;
        }
        result.greyCut = pageCutGrey();
        halfWhole_ = false;
        if (result.greyCut.empty())
            return result;
    }
    result.code = 0;
    return result;
}

int RoughDetect::detect(cv::Mat src, cv::Mat &outWhole, cv::Mat &outLeft, cv::Mat &outRight,
                        int splitPages, int *pageInfo, int cutMode, int blankCheck, int fillFingers,
                        bool useCot)
{
    if (src.cols <= 800) {
        pageBox = cv::RotatedRect(cv::Point2f(0.0f, 0.0f), cv::Size2f(0.0f, 0.0f), 0.0f);
        adjustBox = pageBox;
        sourceImage = src;
        return 0;
    }
    // Where no page comes out, once more with thin bright lines taken out of the page mask: a
    // line standing on the book's edge joins what it touches (a frame number, a colour bar)
    // to the book's region, and the edge trace then follows it.
    int code = -1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        thinThingsApart_ = attempt == 1;
        const PageCut cut = pageCut(src, fillFingers, useCot, false, true);
        thinThingsApart_ = false;
        if (cut.code != 0)
            continue;
        code = 0;
        if (cut.greyCut.empty())
            bookSpread(cut.fullCut, outWhole, outLeft, outRight, splitPages, pageInfo, cutMode,
                       blankCheck);
        else
            spreadPages(cut.greyCut, cv::Mat(), true, outWhole, outLeft, outRight, splitPages,
                        pageInfo, cutMode, blankCheck);
        if (!outWhole.empty() || !outLeft.empty() || !outRight.empty())
            break;
    }
    return code;
}
