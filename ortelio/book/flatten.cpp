// RoughDetect: strip flattening of one page of a spread.
#include "book/roughdetect.h"

#include "core/imagedellfun.h"
#include "core/mathfun.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kStrips = 50;
// A page needs at least one column per strip, and rows for its edge bands.
constexpr int kMinPageCols = kStrips;
constexpr int kMinPageRows = 10;

using Profile = std::vector<int>;

// Canny edges (thresholds 80 and 240) of the smoothed grey rows [from, to) of a page (BGR,
// or already grey). Only the edge bands are traced; the few rows added around each band
// keep the smoothing and the edge test inside it as they are on the whole page.
cv::Mat bandEdges(const cv::Mat &page, int from, int to, bool darkLastRow)
{
    cv::Mat grey;
    if (page.channels() == 3)
        cv::cvtColor(page.rowRange(from, to), grey, cv::COLOR_BGR2GRAY);
    else
        page.rowRange(from, to).copyTo(grey); // written below; the page may be shared
    if (darkLastRow) {
        // A dark last row (desk under the page) takes its own mean.
        uchar *last = grey.ptr<uchar>(grey.rows - 1);
        int count = 0;
        long sum = 0;
        for (int x = 0; x < grey.cols; ++x) {
            if (last[x] < 60) {
                ++count;
                sum += last[x];
            }
        }
        if (count > 30)
            std::fill(last, last + grey.cols, static_cast<uchar>(sum / count));
    }
    cv::GaussianBlur(grey, grey, cv::Size(7, 7), 1.0, 1.0, cv::BORDER_REPLICATE);
    return ImageDellFun().getCannyMat(grey, 80);
}

// Rows 0 .. band and H - band - 1 .. H - 1 hold the edges searched for.
int edgeBand(int H)
{
    return static_cast<int>(0.15 * H);
}

// Rows added below a top band and above a bottom band: they keep the smoothing and the edge
// test inside the band as they are on the whole page.
constexpr int kApron = 8;

// Top and bottom edge rows per column of the page; -1 where none is found. Reads only the
// rows traceRows names.
void traceEdges(const cv::Mat &page, Profile &top, Profile &bottom, int topTo, int bottomFrom)
{
    const int H = page.rows;
    const int band = edgeBand(H);
    cv::Mat topEdges;
    cv::Mat bottomEdges;
    if (topTo >= H) {
        topEdges = bandEdges(page, 0, H, true);
        bottomEdges = topEdges;
    } else {
        topEdges = bandEdges(page, 0, topTo, false);
        bottomEdges = bandEdges(page, bottomFrom, H, true);
    }
    const int offset = topTo >= H ? 0 : bottomFrom; // row of bottomEdges' row 0
    // The rows searched: the bands, less the aprons of bands cut short.
    const int topLast = topTo >= H ? band + 1 : std::min(band + 1, topTo - 1 - kApron);
    const int bottomFirst
        = topTo >= H ? H - band - 1 : std::max(H - band - 1, bottomFrom + kApron + 1);
    int carriedTop = -1;
    int carriedBottom = -1;
    for (int j = 0; j < page.cols; ++j) {
        int t = -1;
        for (int k = 0; k <= topLast && k < H; ++k) {
            if (topEdges.at<uchar>(k, j) != 0) {
                if (k <= band)
                    carriedTop = k;
                t = carriedTop;
                break;
            }
        }
        top[static_cast<size_t>(j)] = t;
        int b = -1;
        for (int r = H - 1; r >= bottomFirst && r >= 0; --r) {
            if (bottomEdges.at<uchar>(r - offset, j) != 0) {
                if (r >= H - band)
                    carriedBottom = r;
                b = carriedBottom;
                break;
            }
        }
        bottom[static_cast<size_t>(j)] = b;
    }
}

} // namespace

void RoughDetect::halfProfile(const Profile &half, int firstColumn, int rowBias, int rows,
                              Profile &full)
{
    const int n = static_cast<int>(half.size());
    const int halfStart = firstColumn / 2;
    for (size_t j = 0; j < full.size(); ++j) {
        // Half pixel i stands for full pixels 2i and 2i + 1.
        const double p = (static_cast<double>(j) + firstColumn - 0.5) / 2.0 - halfStart;
        const int i0 = std::clamp(static_cast<int>(std::floor(p)), 0, std::max(n - 1, 0));
        const int i1 = std::min(i0 + 1, n - 1);
        const double f = std::clamp(p - i0, 0.0, 1.0);
        const int a = n > 0 ? half[static_cast<size_t>(i0)] : -1;
        const int b = n > 0 ? half[static_cast<size_t>(i1)] : -1;
        double v;
        if (a < 0 && b < 0) {
            full[j] = -1;
            continue;
        }
        if (a < 0)
            v = b;
        else if (b < 0)
            v = a;
        else
            v = a + (b - a) * f;
        full[j] = std::clamp(static_cast<int>(std::lround(2.0 * v)) + rowBias, 0, rows - 1);
    }
}

namespace {

// Four steady columns in a row near an end carry their level out to that end.
void repairEnds(Profile &C, int e)
{
    const int W = static_cast<int>(C.size());
    int steady = 0;
    for (int j = 0; j < e && j + 1 < W; ++j) {
        steady = (C[j] > 0 && std::abs(C[j] - C[j + 1]) <= 3) ? steady + 1 : 0;
        if (steady == 4) {
            std::fill(C.begin(), C.begin() + j, C[j]);
            break;
        }
    }
    steady = 0;
    for (int x = W - 1; x > W - 1 - e && x > 0; --x) {
        steady = (C[x] > 0 && std::abs(C[x] - C[x - 1]) <= 3) ? steady + 1 : 0;
        if (steady == 4) {
            std::fill(C.begin() + x, C.end(), C[x - 1]);
            break;
        }
    }
}

// -1 entries take the line between their traced neighbours (the nearest one at an end), so
// no strip corner lies above the picture.
void fillMissing(Profile &C)
{
    const int W = static_cast<int>(C.size());
    int prev = -1;
    for (int j = 0; j <= W; ++j) {
        if (j < W && C[j] < 0)
            continue;
        const int gapStart = prev + 1;
        if (j > gapStart) {
            for (int k = gapStart; k < j; ++k) {
                if (prev < 0 && j < W)
                    C[k] = C[j];
                else if (j >= W && prev >= 0)
                    C[k] = C[prev];
                else if (prev >= 0)
                    C[k] = C[prev] + (C[j] - C[prev]) * (k - prev) / (j - prev);
            }
        }
        prev = j;
    }
}

struct EdgeMeans
{
    int top = 0;
    int bottom = 0;
    bool enough = false;
};

EdgeMeans traceMeans(const Profile &top, const Profile &bottom, int e)
{
    const int W = static_cast<int>(top.size());
    long topSum = 0;
    long bottomSum = 0;
    int topCount = 0;
    int bottomCount = 0;
    for (int j = e; j < W - e; ++j) {
        if (top[j] != -1) {
            topSum += top[j];
            ++topCount;
        }
        if (bottom[j] != -1) {
            bottomSum += bottom[j];
            ++bottomCount;
        }
    }
    EdgeMeans m;
    m.enough = topCount >= W / 5 && bottomCount >= W / 5 && topCount > 0 && bottomCount > 0;
    if (m.enough) {
        m.top = static_cast<int>(topSum / topCount);
        m.bottom = static_cast<int>(bottomSum / bottomCount);
    }
    return m;
}

// A column jumping 13 rows or more beyond every accepted point is pulled back to its
// neighbour when it lies farther from the curve's mean.
void repairSpikes(Profile &top, Profile &bottom, int e, const EdgeMeans &mean)
{
    const int W = static_cast<int>(top.size());
    int minTop = 100000;
    int maxBottom = 0;
    for (int j = std::max(e, 1); j < W - e; ++j) {
        if (top[j] != -1 && top[j] < minTop) {
            if (std::abs(top[j - 1] - top[j]) < 13)
                minTop = top[j];
            else if (std::abs(top[j] - mean.top) > std::abs(top[j - 1] - mean.top))
                top[j] = top[j - 1];
        }
        if (bottom[j] != -1 && bottom[j] > maxBottom) {
            if (std::abs(bottom[j] - bottom[j - 1]) < 13)
                maxBottom = bottom[j];
            else if (std::abs(bottom[j] - mean.bottom) > std::abs(bottom[j - 1] - mean.bottom))
                bottom[j] = bottom[j - 1];
        }
    }
}

} // namespace

void RoughDetect::traceRows(int rows, int *topTo, int *bottomFrom, EdgeLimits limits)
{
    const int band = edgeBand(rows);
    *topTo = std::min(rows, band + 2 + kApron);
    *bottomFrom = std::max(0, rows - band - 2 - kApron);
    if (*topTo >= *bottomFrom) {
        *topTo = rows;
        *bottomFrom = rows;
        return;
    }
    // Rows past where an edge can lie hold nothing the trace would take.
    if (limits.top >= 0)
        *topTo = std::clamp(limits.top + 1 + kApron, 1 + kApron, *topTo);
    if (limits.bottom >= 0)
        *bottomFrom = std::clamp(limits.bottom - kApron, *bottomFrom, rows - 1 - kApron);
}

cv::Rect RoughDetect::sourceBox(const cv::Matx23d &toSource, const cv::Rect2d &area, int reach)
{
    double xMin = 1e300;
    double xMax = -1e300;
    double yMin = 1e300;
    double yMax = -1e300;
    for (const cv::Point2d c : { area.tl(), cv::Point2d(area.x + area.width, area.y),
                                 cv::Point2d(area.x, area.y + area.height), area.br() }) {
        const double x = toSource(0, 0) * c.x + toSource(0, 1) * c.y + toSource(0, 2);
        const double y = toSource(1, 0) * c.x + toSource(1, 1) * c.y + toSource(1, 2);
        xMin = std::min(xMin, x);
        xMax = std::max(xMax, x);
        yMin = std::min(yMin, y);
        yMax = std::max(yMax, y);
    }
    return cv::Rect(cv::Point(static_cast<int>(std::floor(xMin)) - reach,
                              static_cast<int>(std::floor(yMin)) - reach),
                    cv::Point(static_cast<int>(std::ceil(xMax)) + reach + 1,
                              static_cast<int>(std::ceil(yMax)) + reach + 1));
}

void RoughDetect::turnRows(const TurnedPage &turned, cv::Mat page, int rowFrom, int rowTo)
{
    if (rowTo <= rowFrom)
        return;
    cv::Matx23f m = turned.toPage;
    m(1, 2) -= static_cast<float>(rowFrom);
    cv::Mat rows = page.rowRange(rowFrom, rowTo);
    if (page.channels() == 3) {
        cv::warpAffine(turned.photo, rows, m, rows.size(), cv::INTER_CUBIC, cv::BORDER_CONSTANT,
                       cv::Scalar(0, 0, 0));
        return;
    }
    // Grey rows: only the part of the photo they come from (and the kernel's reach) is made
    // grey, and the turn moves one channel instead of three.
    cv::Matx23f toPhoto;
    cv::invertAffineTransform(turned.toPage, toPhoto);
    constexpr int kReach = 3;
    const cv::Rect reach
        = sourceBox(toPhoto, cv::Rect2d(0.0, rowFrom, page.cols, rowTo - rowFrom), kReach)
        & cv::Rect(0, 0, turned.photo.cols, turned.photo.rows);
    if (reach.empty()) {
        rows.setTo(0);
        return;
    }
    cv::Mat grey;
    cv::cvtColor(turned.photo(reach), grey, cv::COLOR_BGR2GRAY);
    m(0, 2) += m(0, 0) * static_cast<float>(reach.x) + m(0, 1) * static_cast<float>(reach.y);
    m(1, 2) += m(1, 0) * static_cast<float>(reach.x) + m(1, 1) * static_cast<float>(reach.y);
    cv::warpAffine(grey, rows, m, rows.size(), cv::INTER_CUBIC, cv::BORDER_CONSTANT, cv::Scalar(0));
}

cv::Mat RoughDetect::bookspreadPiexMappedTest1(cv::Mat pageView, bool isLeftPage, int cutMode)
{
    return flattenPage(pageView, isLeftPage, cutMode, nullptr);
}

cv::Mat RoughDetect::flattenPage(cv::Mat pageView, bool isLeftPage, int cutMode,
                                 const TurnedPage *turned, cv::Mat *grey, EdgeLimits limits)
{
    if (grey != nullptr)
        grey->release();
    if (pageView.empty() || pageView.type() != (turned != nullptr ? CV_8UC1 : CV_8UC3)
        || pageView.cols < kMinPageCols || pageView.rows < kMinPageRows)
        return cv::Mat();
    cv::Mat page = pageView;
    const int H = page.rows;
    int W = page.cols;
    int firstColumn = 0; // of page in pageView
    int topTo = 0;
    int bottomFrom = 0;
    traceRows(H, &topTo, &bottomFrom, limits);

    Profile top(static_cast<size_t>(W));
    Profile bottom(static_cast<size_t>(W));
    traceEdges(page, top, bottom, topTo, bottomFrom);
    const int e = static_cast<int>(0.1 * W);
    repairEnds(top, e);
    repairEnds(bottom, e);
    const EdgeMeans means = traceMeans(top, bottom, e);
    if (!means.enough)
        return cv::Mat();
    repairSpikes(top, bottom, e, means);
    fillMissing(top);
    fillMissing(bottom);
    smoothArray_Median(top.data(), W, 17);
    smoothArray_Median(bottom.data(), W, 17);

    bool rakeCutDone = false;
    if (cutMode == 2) {
        int rakeColumn = -1;
        bookHorizionBorderCalByRake(top.data(), bottom.data(), W, isLeftPage, &rakeColumn);
        if (rakeColumn > 0 && W - rakeColumn >= kMinPageCols && rakeColumn >= kMinPageCols) {
            if (isLeftPage) {
                page = page.colRange(rakeColumn, W);
                firstColumn = rakeColumn;
                top.erase(top.begin(), top.begin() + rakeColumn);
                bottom.erase(bottom.begin(), bottom.begin() + rakeColumn);
                W -= rakeColumn;
            } else {
                page = page.colRange(0, rakeColumn);
                W = rakeColumn;
                top.resize(static_cast<size_t>(W));
                bottom.resize(static_cast<size_t>(W));
            }
            rakeCutDone = true;
        }
    }
    smoothArray_Linear(top.data(), W);
    smoothArray_Linear(bottom.data(), W);
    smoothLineByBells(top.data(), bottom.data(), W, isLeftPage);
    for (int j = 0; j < W; ++j) {
        top[j] = std::clamp(top[j], 0, H - 1);
        bottom[j] = std::clamp(bottom[j], top[j], H - 1);
    }

    // Extra width per strip from the top edge's slope and the margins over it, clamped to
    // the source columns the strip can take.
    const int s = W / kStrips;
    MathFun math;
    float extra[kStrips + 1];
    float total = 0.0f;
    for (int i = 0; i < kStrips; ++i) {
        int x0;
        int x1;
        if (isLeftPage) {
            x1 = W - 1 - i * s;
            x0 = std::max(0, W - 1 - (i + 1) * s);
        } else {
            x0 = i * s;
            x1 = std::min((i + 1) * s, W - 1);
        }
        const cv::Point v = math.getVectorByTwoPt(cv::Point(x0, top[x0]), cv::Point(x1, top[x1]));
        const float cosine = math.calVecCos(v, cv::Point(20, 0));
        const float angle = std::acos(std::fabs(cosine)) / 3.1416f * 180.0f;
        float marginSum = 0.0f;
        for (int k = x0; k < x1; ++k)
            marginSum += static_cast<float>(top[k] + std::abs(H - 1 - bottom[k]));
        const double margin = marginSum / (2.0 * (x1 - x0) + 0.00001);
        float ex = static_cast<float>((angle * 0.018 + margin * 0.0008) * s);
        ex = std::clamp(ex, 0.0f, 70.0f);
        if (!isLeftPage)
            ex = std::min(ex, static_cast<float>(std::max(0, W - 2 - std::min(i * s, W - 2))));
        extra[i] = ex;
        total += ex;
    }
    extra[kStrips] = extra[kStrips - 1];

    const int canvasCols = W + static_cast<int>(total) + 3;
    if (static_cast<float>(static_cast<double>(canvasCols) / W) > 2.0f && H >= 4451) {
        cv::Mat whole = page;
        if (turned != nullptr) {
            cv::Mat colour(H, pageView.cols, CV_8UC3);
            turnRows(*turned, colour, 0, H);
            whole = colour.colRange(firstColumn, firstColumn + W);
        }
        if (grey != nullptr)
            cv::cvtColor(whole, *grey, cv::COLOR_BGR2GRAY);
        return whole;
    }
    cv::Mat canvas = scratch(isLeftPage ? kLeftCanvas : kRightCanvas, H, canvasCols, CV_8UC3);

    float offset[kStrips + 1];
    float pos = 0.0f;
    for (int i = 0; i <= kStrips; ++i) {
        if (isLeftPage) {
            offset[i] = static_cast<float>(static_cast<int>(pos));
            const int ei = static_cast<int>(extra[i]);
            const int right = W - i * s;
            const int from = std::max(0, std::max(0, W - 1 - (i + 1) * s) - ei);
            if (right - from > ei)
                pos += static_cast<float>(ei);
        } else {
            offset[i] = pos;
            const float ex = extra[i];
            const int x0 = std::min(i * s, W - 2);
            const int x1n = std::min((i + 1) * s, W - 1);
            const int x1 = static_cast<int>(
                std::min(static_cast<float>(W - 1), static_cast<float>(x1n) + ex));
            if (!(static_cast<float>(x1 - x0 - 1) < ex))
                pos += ex;
        }
    }
    const float P = pos;

    // Strips first, then the canvas: columns that no strip covers are set black, the rest
    // is written by the warps.
    struct Strip
    {
        cv::Range source;
        cv::Range target;
        cv::Point2f from[4];
    };
    std::vector<Strip> jobs;
    const int strips = isLeftPage ? kStrips + 1 : kStrips;
    for (int i = 0; i < strips && s > 0; ++i) {
        int x0;
        int x1;
        float tl;
        float bl;
        float tr;
        float br;
        int dstFrom;
        int dstTo; // end excluded
        if (isLeftPage) {
            const int ei = static_cast<int>(extra[i]);
            x0 = std::max(0, W - (i + 1) * s);
            x1 = std::max(1, W - i * s);
            if (x0 >= x1)
                continue;
            const int l = std::max(0, x0 - 1);
            int r = x1 - 1;
            if (i == 0 && W - 6 > 0)
                r = W - 6;
            tl = static_cast<float>(top[l]);
            bl = static_cast<float>(bottom[l]);
            tr = static_cast<float>(top[r]);
            br = static_cast<float>(bottom[r]);
            const int R = canvasCols - static_cast<int>(offset[i]);
            dstFrom = std::max(0, R - (i + 1) * s - ei);
            dstTo = R - i * s;
        } else {
            const float ex = extra[i];
            x0 = std::min(i * s, W - 2);
            const int x1n = std::min((i + 1) * s, W - 1);
            x1 = static_cast<int>(
                std::min(static_cast<float>(W - 1), static_cast<float>(x1n) + ex));
            if (x0 >= x1)
                continue;
            const int l = (i == 0 && W >= 9) ? 8 : x0;
            tl = static_cast<float>(top[l]);
            bl = static_cast<float>(bottom[l]);
            tr = static_cast<float>(top[x1n]);
            br = static_cast<float>(bottom[x1n]);
            dstFrom = static_cast<int>(static_cast<float>(i * s) + offset[i]);
            if (P + static_cast<float>((i + 1) * s) + ex > static_cast<float>(canvasCols - 1))
                dstTo = canvasCols - 1;
            else
                dstTo = static_cast<int>(offset[i] + static_cast<float>((i + 1) * s) + ex);
        }
        dstTo = std::min(dstTo, canvasCols);
        if (dstFrom >= dstTo)
            continue;
        const float sx = isLeftPage ? static_cast<float>(x1 - x0 - 1) : static_cast<float>(s - 1);
        if (sx <= 0.0f || dstTo - dstFrom < 2)
            continue; // one column: no quadrilateral
        jobs.push_back({ cv::Range(x0, x1),
                         cv::Range(dstFrom, dstTo),
                         { { 0.0f, tl }, { sx, tr }, { 0.0f, bl }, { sx, br } } });
    }
    // Each strip maps a rectangle of the canvas onto a quadrilateral with upright sides, so
    // every canvas column comes from one straight line of the page, walked evenly down the
    // rows: a start point and a step per row for each column. A later strip overwrites an
    // overlap. A turned page's lines move into the photo (an affine map keeps them straight
    // and even); what lies outside the photo is black, as in the turned cut.
    cv::Matx33d toSource = cv::Matx33d::eye();
    if (turned != nullptr) {
        cv::Matx23f toPhoto;
        cv::invertAffineTransform(turned->toPage, toPhoto);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c)
                toSource(r, c) = toPhoto(r, c);
    }
    const double pageShift = turned != nullptr ? firstColumn : 0;
    std::vector<cv::Vec4f> lines(static_cast<size_t>(canvasCols));
    std::vector<bool> covered(static_cast<size_t>(canvasCols), false);
    const double h = static_cast<double>(H);
    for (const Strip &job : jobs) {
        const double dx = static_cast<double>(job.target.size() - 1);
        const cv::Point2f to[4] = { { 0.0f, 0.0f },
                                    { static_cast<float>(dx), 0.0f },
                                    { 0.0f, static_cast<float>(h) },
                                    { static_cast<float>(dx), static_cast<float>(h) } };
        cv::Matx33f forward;
        cv::getPerspectiveTransform(job.from, to).convertTo(forward, CV_32F);
        const cv::Matx33d back
            = cv::Matx33d(cv::Matx33d(1, 0, job.source.start + pageShift, 0, 1, 0, 0, 0, 1))
            * cv::Matx33d(forward).inv();
        const cv::Matx33d m = toSource * back;
        const auto at = [&m](double x, double y) {
            const double w = m(2, 0) * x + m(2, 1) * y + m(2, 2);
            return cv::Vec2d((m(0, 0) * x + m(0, 1) * y + m(0, 2)) / w,
                             (m(1, 0) * x + m(1, 1) * y + m(1, 2)) / w);
        };
        for (int X = job.target.start; X < job.target.end; ++X) {
            const double x = X - job.target.start;
            const cv::Vec2d top = at(x, 0.0);
            const cv::Vec2d step = (at(x, h) - top) / h;
            lines[static_cast<size_t>(X)]
                = cv::Vec4f(static_cast<float>(top[0]), static_cast<float>(top[1]),
                            static_cast<float>(step[0]), static_cast<float>(step[1]));
            covered[static_cast<size_t>(X)] = true;
        }
    }
    std::vector<int> uncovered;
    for (int x = 0; x < canvasCols; ++x)
        if (!covered[static_cast<size_t>(x)]) {
            uncovered.push_back(x);
            lines[static_cast<size_t>(x)] = cv::Vec4f(-100.0f, -100.0f, 0.0f, 0.0f);
        }
    // One remap in bands of canvas rows, each band's map made in place from the lines.
    const cv::Mat source = turned != nullptr ? turned->photo : page;
    const cv::Scalar fill = turned != nullptr ? cv::Scalar(0, 0, 0) : cv::Scalar(0, 0, 255);
    // The largest channel of each band is taken for the enhancement while the band is at hand.
    cv::Mat value = scratch(isLeftPage ? kValue : kValueRight, H, canvasCols, CV_8UC1);
    constexpr int kBandRows = 16;
    const int bands = (H + kBandRows - 1) / kBandRows;
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range &range) {
        cv::Mat mapX(kBandRows, canvasCols, CV_32FC1);
        cv::Mat mapY(kBandRows, canvasCols, CV_32FC1);
        for (int band = range.start; band < range.end; ++band) {
            const int r0 = band * kBandRows;
            const int r1 = std::min(H, r0 + kBandRows);
            for (int y = r0; y < r1; ++y) {
                float *mx = mapX.ptr<float>(y - r0);
                float *my = mapY.ptr<float>(y - r0);
                const float fy = static_cast<float>(y);
                const cv::Vec4f *l = lines.data();
                for (int x = 0; x < canvasCols; ++x) {
                    mx[x] = l[x][0] + l[x][2] * fy;
                    my[x] = l[x][1] + l[x][3] * fy;
                }
            }
            cv::Mat target = canvas.rowRange(r0, r1);
            cv::remap(source, target, mapX.rowRange(0, r1 - r0), mapY.rowRange(0, r1 - r0),
                      cv::INTER_LINEAR, cv::BORDER_CONSTANT, fill);
            for (int y = 0; y < target.rows && !uncovered.empty(); ++y) {
                cv::Vec3b *row = target.ptr<cv::Vec3b>(y);
                for (int x : uncovered)
                    row[x] = cv::Vec3b(0, 0, 0);
            }
            largestChannel(target, value.rowRange(r0, r1));
        }
    });
    cv::Mat result = bookFinalAdjust(canvas, 12, 20, isLeftPage, cutMode, rakeCutDone);
    if (result.empty())
        return result;
    // The trim's marks lie in the result's last column.
    cv::Size whole;
    cv::Point at;
    result.locateROI(whole, at);
    cv::Mat resultValue = value(cv::Rect(at, result.size()));
    largestChannel(result.col(result.cols - 1), resultValue.col(result.cols - 1));
    cv::Mat resultGrey;
    if (grey != nullptr)
        resultGrey
            = scratch(isLeftPage ? kFlatGrey : kFlatGreyRight, result.rows, result.cols, CV_8UC1);
    enhancePage(result, !isLeftPage, resultValue, resultGrey);
    if (grey != nullptr)
        *grey = resultGrey;
    return result;
}
