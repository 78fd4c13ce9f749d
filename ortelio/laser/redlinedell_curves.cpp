/*
 * Turns the mask of red laser lines into four curves, each a list of points running column by
 * column. The driver, curveDetect, assigns the found lines to laser planes, traces each one from
 * the lower bound of its row range upwards, keeps the rows in one table per line and then moves
 * the points onto the bright stripe. Lines that were not found are computed last, from the depth
 * of their neighbours. Curve and table k belong to border and plane 3 - k. The mask's pixels are
 * shared, not copied, so its thinning and the bridges drawn into it reach the later steps.
 */
#include "laser/redlinedell.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kNearPixels = 18; // a traced point this far from the last one starts a segment
// Counted in traced columns: a run of 8 is dropped as noise, a run of 9 is kept.
constexpr int kMinSegment = 9;
constexpr int kMaxBridge = 39;
constexpr int kMaxEndFill = 31;
// The stripe's centre: searched within this many rows of a traced point, then within the
// nearer reach; mask2 counts from the floor and up to the cap.
constexpr int kStripeReach = 20;
constexpr int kStripeNearReach = 8;
constexpr int kStripeFloor = 12;
constexpr int kStripeCap = 40;
// Three rows at the floor give 3 * 12 = 36 and just pass; a single row at the cap gives 40 and
// passes alone.
constexpr int kStripeLeast = 3 * kStripeFloor;

} // namespace

// Machine type 2: thins the mask to one row per column run, weighted by the laser red.
void RedLineDell::refineMaskK9Z(cv::Mat redMask, cv::Mat diff)
{
    cv::Mat resized;
    cv::resize(diff, resized, diff.size(), 0, 0, cv::INTER_LINEAR);
    cv::Mat R;
    cv::extractChannel(resized, R, 2);
    cv::Mat M;
    cv::resize(redMask, M, diff.size(), 0, 0, cv::INTER_LINEAR);
    cv::threshold(M, M, 35, 255, cv::THRESH_BINARY);
    cv::erode(M, M, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
    // The off-centre anchor grows a pixel by 1 to the left and up but by 3 to the right and down.
    // After the erosion by 1 on each side, a surviving shape ends up 2 pixels larger at its right
    // and lower edges only.
    cv::dilate(M, M, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)), cv::Point(3, 3));

    // Gaussian weights with a sigma of 1, taller than wide. The divisor is the sum of these 45
    // weights, so together they add up to about 1.
    float K[5][9];
    for (int dx = -2; dx <= 2; ++dx)
        for (int dy = -4; dy <= 4; ++dy)
            K[dx + 2][dy + 4]
                = static_cast<float>(std::exp(-(dx * dx + dy * dy) / 2.0) / (2.0 * 3.1416))
                / 0.99086344f;
    cv::Mat F = cv::Mat::zeros(M.size(), CV_32SC1);
    for (int y = 0; y < M.rows; ++y)
        for (int x = 0; x < M.cols; ++x) {
            if (M.at<uchar>(y, x) <= 150)
                continue;
            int sum = 0;
            for (int dx = -2; dx <= 2; ++dx)
                for (int dy = -4; dy <= 4; ++dy) {
                    const int yy = y + dy, xx = x + dx;
                    if (yy < 0 || xx < 0 || yy >= R.rows || xx >= R.cols)
                        continue;
                    // The fraction is cut off after every addend, so the sum stays a little below
                    // the true weighted mean. It only serves to compare rows of one column with
                    // each other.
                    sum = static_cast<int>(sum + R.at<uchar>(yy, xx) * K[dx + 2][dy + 4]);
                }
            F.at<int>(y, x) = sum;
        }
    cv::Mat O = cv::Mat::zeros(M.size(), CV_8UC1);
    cv::Mat visited = cv::Mat::zeros(M.size(), CV_8UC1);
    for (int y = 0; y < M.rows; ++y)
        for (int x = 0; x < M.cols; ++x) {
            if (M.at<uchar>(y, x) <= 150 || visited.at<uchar>(y, x))
                continue;
            int best = y;
            // A run is read in pieces of at most 30 rows: a run of 70 rows leaves marks for rows
            // 0-29, 30-59 and 60-69. On equal sums the upper row wins, because the comparison is
            // strict.
            for (int r = y; r < std::min(y + 30, M.rows) && M.at<uchar>(r, x) > 150; ++r) {
                visited.at<uchar>(r, x) = 1;
                if (F.at<int>(r, x) > F.at<int>(best, x))
                    best = r;
            }
            O.at<uchar>(best, x) = 255;
        }
    cv::dilate(O, O, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
    cv::Mat back;
    cv::resize(O, back, redMask.size(), 0, 0, cv::INTER_LINEAR);
    // With the size and type unchanged, copyTo writes into the existing pixels, which is how the
    // caller's mask gets the result although the header is passed by value.
    back.copyTo(redMask);
}

// Expects one entry per column, from left to right. A column without a point, or a jump of
// kNearPixels or more, ends the current run; short runs disappear, so the result may be empty.
std::vector<std::vector<cv::Point>>
RedLineDell::traceSegments(const std::vector<std::pair<bool, cv::Point>> &columns)
{
    MathFun1 math;
    std::vector<cv::Point> segment;
    std::vector<std::vector<cv::Point>> kept;
    auto closeSegment = [&] {
        if (static_cast<int>(segment.size()) >= kMinSegment)
            kept.push_back(segment);
        segment.clear();
    };
    for (const auto &[found, p] : columns) {
        if (!found) {
            closeSegment();
            continue;
        }
        if (!segment.empty() && math.getDistanceTwoPt(segment.back(), p) >= kNearPixels)
            closeSegment();
        segment.push_back(p);
    }
    closeSegment();
    return kept;
}

// Table index i stands for column xs + i. Cells that no segment, bridge or end fill reaches keep
// the value the caller put there.
void RedLineDell::writeLineTable(const std::vector<std::vector<cv::Point>> &kept, int xs, int xe,
                                 int *table, int L, cv::Mat redMask)
{
    auto setRow = [&](int i, int v) {
        if (i >= 0 && i < L)
            table[i] = v;
    };
    for (const std::vector<cv::Point> &s : kept)
        for (const cv::Point &p : s)
            setRow(p.x - xs, p.y);
    for (size_t s = 0; s + 1 < kept.size(); ++s) {
        const cv::Point a = kept[s].back();
        const cv::Point b = kept[s + 1].front();
        const int dx = b.x - a.x;
        // Wider gaps stay open here, and are left for the defect search that curveDetect runs
        // afterwards.
        if (dx < 1 || dx > kMaxBridge)
            continue;
        const float slope = static_cast<float>(static_cast<double>(b.y - a.y) / dx);
        // Straight interpolation with the fraction cut off: from (100, 50) to (110, 55) the slope
        // is 0.5, so column 103 gets 51.5 and stores 51.
        for (int i = 0; i < dx; ++i)
            setRow(a.x - xs + i, static_cast<int>(a.y + i * slope));
        // The bridge also goes into the mask, so that the later steps reading it see the same
        // connection as the table.
        if (!redMask.empty())
            cv::line(redMask, a, b, cv::Scalar(255), 8, cv::LINE_8);
    }
    if (kept.empty())
        return;
    const cv::Point head = kept.front().front();
    const int c = head.x - xs;
    // Missing columns at the two ends repeat the nearest traced row, but over at most kMaxEndFill
    // columns; a longer missing end stays unfilled.
    if (c > 0 && c <= kMaxEndFill)
        for (int i = 0; i < c; ++i)
            setRow(i, head.y);
    const cv::Point tail = kept.back().back();
    if (tail.x < xe - 1 && xe - tail.x <= kMaxEndFill)
        for (int x = tail.x; x <= xe - 1; ++x)
            setRow(x - xs, tail.y);
}

// Moves each point vertically to the weighted mean row of the stripe, in place; columns never
// change. The wide pass finds the stripe, and the narrow pass, centred on that result, leaves out
// most of what else lay within the wide reach.
void RedLineDell::centreOnStripe(cv::Mat mask2, std::vector<cv::Point> &line)
{
    if (mask2.empty() || mask2.type() != CV_8UC1)
        return;
    const int H = mask2.rows, W = mask2.cols;
    for (cv::Point &p : line) {
        if (p.x < 0 || p.x >= W)
            continue;
        double row = p.y;
        for (int reach : { kStripeReach, kStripeNearReach }) {
            const int from = std::max(0, static_cast<int>(row) - reach);
            const int to = std::min(H - 1, static_cast<int>(row) + reach);
            double sum = 0.0, weighted = 0.0;
            for (int y = from; y <= to; ++y) {
                const uchar *m = mask2.ptr<uchar>(y);
                int v = 0;
                for (int x = std::max(0, p.x - 1); x <= std::min(W - 1, p.x + 1); ++x)
                    v += m[x];
                v /= 3;
                if (v < kStripeFloor)
                    continue;
                // The cap keeps a few glaring rows from pulling the centre. Values 20, 200 and 40
                // in rows 100 to 102 weigh 20, 40 and 40, which gives 101.2 and so row 101.
                const int w = std::min(v, kStripeCap);
                sum += w;
                weighted += static_cast<double>(w) * y;
            }
            // Too little light within reach: the point keeps the row it has so far, either its own
            // or that of the wide pass.
            if (sum < kStripeLeast)
                break;
            row = weighted / sum;
        }
        p.y = static_cast<int>(std::lround(row));
    }
}

// Tries each plane as the missing one, pairs the three ranges in order with the other planes and
// takes the smallest squared error. With expected rows 100, 200, 300, 400 and range middles 200,
// 300, 400, leaving out plane 0 costs 0, while leaving out plane 1 costs 10000. Any count other
// than three gives 0, so the caller checks the count first.
int RedLineDell::missingPlane(const std::vector<cv::Point> &found) const
{
    if (found.size() != 3)
        return 0;
    int best = 0;
    double bestCost = std::numeric_limits<double>::infinity();
    for (int missing = 0; missing < 4; ++missing) {
        double cost = 0.0;
        for (int i = 0, e = 0; e < 4; ++e) {
            if (e == missing)
                continue;
            const cv::Point range = found[static_cast<size_t>(i++)];
            const double d
                = 0.5 * (range.x + range.y) - bookDetect.lineRatios[e] * bookDetect.workHeight;
            cost += d * d;
        }
        if (cost < bestCost) {
            bestCost = cost;
            best = missing;
        }
    }
    return best;
}

// Gives one point for each point of the near curve, in the same columns, or nothing at all if a
// depth is unusable. The depth is averaged with the other curve where that has the same column.
std::vector<cv::Point> RedLineDell::lineOnPlane(const std::vector<std::vector<cv::Point>> &curves,
                                                int c, int near, int other)
{
    std::vector<cv::Point> out;
    if (near < 0 || curves[static_cast<size_t>(near)].empty())
        return out;
    const auto depthOf = [&](int curve, cv::Point p) {
        return bookDetect.screenToHeight(static_cast<float>(p.x), static_cast<float>(p.y),
                                         bookDetect.laserPlanesF[3 - curve]);
    };
    const float *plane = bookDetect.laserPlanesF[3 - c];
    // The row is found by dividing by this coefficient; at zero the plane fixes no row for a
    // column.
    if (plane[1] == 0.0f)
        return out;
    const std::vector<cv::Point> &N = curves[static_cast<size_t>(near)];
    const std::vector<cv::Point> *O = other >= 0 ? &curves[static_cast<size_t>(other)] : nullptr;
    out.reserve(N.size());
    for (const cv::Point &p : N) {
        float Z = depthOf(near, p);
        if (O != nullptr && !O->empty()) {
            // Indexing by column offset works only while the curve has one point per column, so
            // the column is compared before the point is used.
            const long j = static_cast<long>(p.x) - O->front().x;
            if (j >= 0 && j < static_cast<long>(O->size()) && (*O)[static_cast<size_t>(j)].x == p.x)
                Z = 0.5f * (Z + depthOf(other, (*O)[static_cast<size_t>(j)]));
        }
        if (!std::isfinite(Z) || Z <= 0.0f)
            return {};
        // On the plane a X + b Y + c Z + d = 0 at depth Z, with X = xn Z and Y = yn Z.
        const double xn = (p.x - bookDetect.cx) / bookDetect.fx;
        // The plane equation divided by Z is a xn + b yn + c + d / Z = 0, solved here for yn.
        const double yn = -(plane[3] / Z + plane[2] + plane[0] * xn) / plane[1];
        out.emplace_back(p.x, static_cast<int>(std::lround(yn * bookDetect.fy + bookDetect.cy)));
    }
    return out;
}

// Returns either four non-empty curves or an empty list, which means failure. It also changes
// redMask and the borders, even on some failing paths.
std::vector<std::vector<cv::Point>> RedLineDell::curveDetect(cv::Mat mask2, cv::Mat redMask,
                                                             cv::RotatedRect box,
                                                             BookHorizionLineInfo *borders,
                                                             cv::Mat diff)
{
    std::vector<std::vector<cv::Point>> result;
    if (bookDetect.machineType == 2)
        refineMaskK9Z(redMask, diff);
    imageFun.erodeOperal(redMask, 7, 4);

    const std::vector<BookSearchPostionInfo> bands
        = bookDetect.calRedLineVerticalSearchPs(redMask, box, nullptr);
    if (bands.size() < 4)
        return result;
    const int n = static_cast<int>(bands[2].rowRanges.size());
    int rows[4] = { -1, -1, -1, -1 };
    // The found line (index in the bands' row ranges) on each plane.
    int lineOf[4] = { n - 4, n - 3, n - 2, n - 1 };
    if (n == 4)
        for (int i = 0; i < n; ++i)
            rows[i] = bands[2].rowRanges[i].y;
    if (n == 3) {
        // Three lines found: the one missing is the plane whose row, on a book at the
        // calibration's depth, leaves the three nearest to their own planes' rows.
        const int missing = missingPlane(bands[2].rowRanges);
        for (int i = 0, e = 0; e < 4; ++e) {
            lineOf[e] = e == missing ? -1 : i;
            if (e != missing)
                rows[e] = bands[2].rowRanges[i++].y;
        }
    }
    if (n < 3)
        return result;
    bookDetect.calBookLineHorizionBorder(mask2, rows, borders, box);

    int L = 0;
    // The tables share one length, that of the longest plausible border; shorter lines leave their
    // tail at -1.
    for (int e = 0; e < 4; ++e) {
        const int len = borders[e].rightX - borders[e].leftX;
        if (len >= 1 && len <= 9999)
            L = std::max(L, len);
    }
    if (L == 0)
        return result;
    int **tables = pointFun.Init2intPT(4, L, -1);
    // The tables are plain memory, so every exit from here on has to call this first.
    auto release = [&] { pointFun.Release2PT(4, L, tables); };

    const int W = redMask.cols;
    for (int k = 0; k < 4; ++k) {
        const int e = 3 - k;
        if (!borders[e].valid)
            continue;
        if (borders[e].leftX < 0 || borders[e].rightX < 0) {
            release();
            return {};
        }
        const int xs = std::min(borders[e].leftX, W - 1);
        const int xe = std::min(borders[e].rightX, W - 1);
        std::vector<std::pair<bool, cv::Point>> columns;
        columns.reserve(static_cast<size_t>(std::max(xe - xs, 0)));
        for (int x = xs; x < xe; ++x) {
            const BookSearchPostionInfo *band = &bands[0];
            // A column in the gap between two bands takes the band to its right.
            for (const BookSearchPostionInfo &b : bands)
                if (x < b.startX || x <= b.endX) {
                    band = &b;
                    break;
                }
            const int index = lineOf[e];
            bool found = false;
            cv::Point p;
            // An index of -1, or a band with fewer lines, makes the column a miss. If that holds
            // for a whole valid border, nothing is kept and detection ends empty.
            if (index >= 0 && index < static_cast<int>(band->rowRanges.size())) {
                const int lo = band->rowRanges[index].x;
                const int hi = band->rowRanges[index].y;
                for (int y = hi; y > lo && !found; --y)
                    if (y >= 0 && y < redMask.rows && x >= 0 && redMask.at<uchar>(y, x) != 0) {
                        p = cv::Point(x, y);
                        found = true;
                    }
            }
            columns.emplace_back(found, p);
        }
        const std::vector<std::vector<cv::Point>> kept = traceSegments(columns);
        if (kept.empty()) {
            release();
            return {};
        }
        writeLineTable(kept, xs, xe, tables[k], L, redMask);
    }

    const std::vector<std::vector<cv::Point>> gaps
        = bookDetect.redLineHugeDefectCompation(redMask, tables, box, borders);
    for (int i = 0; i < 4; ++i) {
        int filled = 0;
        // Each gap is a column interval from x to y. Gaps 50-180 and 300-390 add up to 130 + 90 =
        // 220, which sets the flag.
        for (const cv::Point &g : gaps[i])
            filled += g.y - g.x;
        borders[3 - i].hugeDefect = filled > 200;
    }

    std::vector<std::vector<cv::Point>> curves(4);
    for (int k = 0; k < 4; ++k) {
        const BookHorizionLineInfo &entry = borders[3 - k];
        if (!entry.valid)
            continue;
        const int len = std::min(entry.rightX - entry.leftX, L);
        for (int i = 0; i < len; ++i)
            curves[k].emplace_back(entry.leftX + i, tables[k][i]);
        if (!curves[k].empty())
            curves[k]
                = bookDetect.redLineCenterDetect(mask2, redMask, curves[k], gaps[k], entry.leftX);
        // The trace follows the mask's lower edge, and bridges what the mask lost straight:
        // both are moved onto the stripe itself.
        centreOnStripe(mask2, curves[k]);
    }
    release();

    // A line not found is drawn where its laser plane meets the pages: at each column, at
    // the depth the found lines beside it show there (the pages bend across, not along).
    int found = 0;
    for (int c = 0; c < 4; ++c)
        found += !curves[c].empty();
    if (found < 2)
        return result;
    // Curves drawn here count as neighbours for the next ones: with 0 and 1 missing, 0 is drawn
    // from 2 alone, then 1 from 0 and 2.
    for (int c = 0; c < 4; ++c) {
        if (!curves[c].empty())
            continue;
        int a = -1, b = -1;
        for (int j = c - 1; j >= 0 && a < 0; --j)
            if (!curves[j].empty())
                a = j;
        for (int j = c + 1; j < 4 && b < 0; ++j)
            if (!curves[j].empty())
                b = j;
        const int near = a >= 0 ? a : b;
        const int other = a >= 0 ? b : -1;
        // The drawn curve has the columns of its near neighbour, so its border must take the same
        // ends. The valid flag is left as it was.
        borders[3 - c].leftX = borders[3 - near].leftX;
        borders[3 - c].rightX = borders[3 - near].rightX;
        curves[c] = lineOnPlane(curves, c, near, other);
        if (curves[c].empty())
            return result;
    }
    result = curves;
    return result;
}
