/*
 * Repairs breaks in the four row tables of the laser curves and moves curve points onto the middle
 * of the red stripe. For a break, redLineHugeDefectCompation looks across the box towards a
 * neighbouring curve and copies that curve's shape where calEffectInterval finds the matching
 * column; otherwise it draws a straight ramp. The tables are changed in place, while the returned
 * breaks keep the indices found before the repair. redLineCenterDetect takes such index pairs
 * together with a curve, so both have to count from the same first column.
 */
#include "fingers/bookdetectfun.h"

#include "core/rotatedbox.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// A row table of fixed length; reads outside it give -1, writes outside it are dropped.
struct RowTable
{
    // The array belongs to the caller and is written in place. It needs room for length entries
    // even where its own line is shorter.
    int *rows;
    int length;
    int get(int i) const { return (i >= 0 && i < length) ? rows[i] : -1; }
    void set(int i, int v)
    {
        if (i >= 0 && i < length)
            rows[i] = v;
    }
};

// Halves go away from zero, so 2.5 becomes 3 and -2.5 becomes -3; OpenCV's own conversion to an
// integer point would make 2 of 2.5.
cv::Point roundPoint(cv::Point2f p)
{
    return cv::Point(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
}

} // namespace

// Compares two adjacent edges, takes the shorter and flips it if it points down the image. The y
// of the result is therefore zero or negative, which lets the gap repair choose up or down by sign
// alone.
cv::Point2f BookDetectFun::getBoxshortLineVec(cv::RotatedRect box)
{
    cv::Point2f p[4];
    RotatedBox::points(box, p);
    cv::Point2f v = cv::norm(p[1] - p[2]) > cv::norm(p[0] - p[1]) ? p[1] - p[0] : p[2] - p[1];
    if (v.y > 0)
        v = -v;
    return v;
}

std::vector<std::vector<cv::Point>>
BookDetectFun::redLineHugeDefectCompation(cv::Mat redMask, int **tables, cv::RotatedRect box,
                                          BookHorizionLineInfo *borders)
{
    // The tables share the longest line's length; every entry's length is clamped to it.
    int L = 0;
    for (int e = 0; e < 4; ++e) {
        // Spans outside 1 to 9999 do not count towards L. Spans of 1200, 1180, 20000 and -5 give L
        // = 1200, and lengthOf then answers 1200, 1180, 1200 and 0.
        const int len = borders[e].rightX - borders[e].leftX;
        if (len >= 1 && len <= 9999)
            L = std::max(L, len);
    }
    auto lengthOf
        = [&](int entry) { return std::clamp(borders[entry].rightX - borders[entry].leftX, 0, L); };
    RowTable t[4];
    for (int k = 0; k < 4; ++k)
        t[k] = RowTable { tables[k], L };

    const int L0 = lengthOf(0);
    // Drawn once, before the repair starts, so the search across the box meets only rows the
    // tables came in with and not copied ones.
    cv::Mat lines = cv::Mat::zeros(redMask.size(), CV_8UC1);
    for (int i = 0; i < L0; ++i)
        for (int k = 0; k < 4; ++k) {
            const int y = t[k].get(i);
            // Table k goes with borders[3 - k], and its index 0 stands for that border's leftX.
            // The same reversed pairing holds in the loops below.
            const int x = borders[3 - k].leftX + i;
            if (y >= 0 && y < lines.rows && x >= 0 && x < lines.cols)
                lines.at<uchar>(y, x) = 255;
        }

    std::vector<std::vector<cv::Point>> gaps(4);
    for (int i = 0; i < 4; ++i) {
        const int n = lengthOf(3 - i);
        int start = -1;
        for (int j = 0; j < n; ++j) {
            if (t[i].get(j) < 0) {
                // A gap is stored as a point: x is the last index with a row before the break, y
                // the first index with a row after it. Rows 50, 51, -1, -1, 54 give (1, 4). A
                // break at the very start begins at 0 instead.
                if (start < 0)
                    start = std::max(j - 1, 0);
                if (j == n - 1) {
                    gaps[i].emplace_back(start, n - 1);
                    start = -1;
                }
            } else if (start >= 0) {
                gaps[i].emplace_back(start, j);
                start = -1;
            }
        }
    }

    const cv::Point2f v = getBoxshortLineVec(box);
    for (int i = 0; i < 4; ++i) {
        // Tables 0 to 2 look up the image to the next table; table 3 has none above it and looks
        // down to table 2, hence the reversed sign. Table 2 has already been repaired by then,
        // while the others read a neighbour that has not.
        const int r = i == 3 ? 2 : i + 1;
        const float sc = i == 3 ? -1.0f : 1.0f;
        const int xi = borders[3 - i].leftX;
        const int xr = borders[3 - r].leftX;
        const int nr = lengthOf(3 - r);
        for (const cv::Point &gap : gaps[i]) {
            const int gs = gap.x;
            const int ge = gap.y;
            const cv::Point2f d = v * sc;
            const cv::Point D = roundPoint(d);
            // A gap starting at index 0 may have no row there, so the row at its end stands in.
            const cv::Point P(xi + gs, gs != 0 ? t[i].get(gs) : t[i].get(ge));
            const cv::Point Q = mathFun1.pointMoveByDirect(P, D, 60);
            const int span = std::abs(Q.x - (xi + ge));
            // Perpendicular to d with x zero or positive, so the walk goes rightwards for either
            // sign of d: (3, -40) gives (40, 3).
            const cv::Point2f along(std::fabs(d.y), d.y < 0 ? d.x : -d.x);
            const std::vector<int> profile
                = imageDellFun1.getProjectByDirect(lines, Q, 190, span, d, along);
            const float sine = mathFun1.calVecSinValue(d);
            int h = calEffectInterval(lines, tables[r], xr, nr, profile, Q, span, d, along, sine);
            const int he = std::min(nr - 1, h + span);
            const int yS = t[i].get(gs);
            const int yE = t[i].get(ge);

            int present = 0;
            for (int s = h; s < he; ++s)
                present += t[r].get(s) > 0;
            // Copying needs a matched column and rows in more than 85 percent of the span: for a
            // span of 100, at least 86. A failed match (-1) or a span of 0 ends in the straight
            // ramp.
            if (h > 0 && present > 0.85 * span) {
                int offset = 0;
                if (gs != 0) {
                    int ref = t[r].get(gs);
                    for (int s = h; s < he; ++s)
                        if (t[r].get(s) >= 0) {
                            ref = t[r].get(s);
                            break;
                        }
                    // Shifts the copy so that it continues from the row at the gap's start. With
                    // yS = 300 and a first neighbour row of 240 the offset is 60, and a neighbour
                    // row of 244 becomes 304.
                    offset = yS - ref;
                } else {
                    int first = 0;
                    for (int s = 0; s < L0; ++s)
                        if (t[r].get(s) >= 0) {
                            first = t[r].get(s);
                            break;
                        }
                    offset = yE - first;
                    h = 0;
                }
                for (int k = gs; k < ge; ++k) {
                    const int s = h + k - gs;
                    if (s < L0) {
                        if (t[r].get(s) >= 0)
                            t[i].set(k, t[r].get(s) + offset);
                    } else {
                        t[i].set(k, -1);
                    }
                }
                // Holes the copy left are ramped between their neighbours.
                int last = -1;
                int hs = -1;
                for (int k = gs; k < ge; ++k) {
                    const int value = t[i].get(k);
                    if (value < 0) {
                        if (hs < 0)
                            hs = k;
                        if (k == ge - 1)
                            for (int c = hs; c <= ge - 2; ++c)
                                t[i].set(c, last);
                        continue;
                    }
                    if (hs >= 0) {
                        // With no earlier row to start from, the hole is filled flat at the row
                        // after it. Otherwise, a last row of 100, three missing entries and then
                        // 108 give a slope of 8/3 and the rows 100, 102 and 105.
                        const int base = last > 0 ? last : value;
                        const float slope
                            = static_cast<float>(static_cast<double>(value - base) / (k - hs));
                        for (int c = 0; c < k - hs; ++c)
                            t[i].set(hs + c, static_cast<int>(base + c * slope));
                        hs = -1;
                    }
                    if (value > 0)
                        last = value;
                }
            } else {
                int a = yS;
                int b = yE;
                // If one end has no row, the other end's row is used for both and the ramp is
                // flat. If both are missing, the entries stay at -1.
                if (b < 0)
                    b = a;
                if (a < 0)
                    a = b;
                if (ge > gs)
                    for (int c = 0; c < ge - gs; ++c)
                        t[i].set(gs + c,
                                 static_cast<int>(a + c * static_cast<double>(b - a) / (ge - gs)));
            }
            // A gap reaching the table's end has no row at its end: the last entry takes its
            // neighbour's instead of leaving the curve at row -1.
            if (ge > 0 && t[i].get(ge) < 0)
                t[i].set(ge, t[i].get(ge - 1));
        }
    }
    return gaps;
}

// Finds the index in the reference table that lies opposite start. The profile first limits how
// deep to look, then the strip is scanned column by column for a drawn pixel. Returns -1 on
// failure, which sends the caller to its straight ramp.
int BookDetectFun::calEffectInterval(cv::Mat lines, int *reference, int refLeft, int refLength,
                                     const std::vector<int> &profile, cv::Point start, int span,
                                     cv::Point2f across, cv::Point2f along, float sine)
{
    const int n = static_cast<int>(profile.size());
    // The loop runs from 15 to n - 16, so 31 entries are the least that give it one step; the
    // bound also keeps the look-ahead of 14 inside the profile.
    if (n < 31)
        return -1;
    int sum = 0;
    int depth = -1;
    for (int p = 15; p <= n - 16 && depth < 0; ++p) {
        if (profile[p] > 0) {
            sum += profile[p];
            continue;
        }
        bool emptyAhead = true;
        for (int q = p + 1; q <= p + 14; ++q)
            if (profile[q] > 0) {
                emptyAhead = false;
                break;
            }
        if (!emptyAhead)
            continue;
        // An empty stretch ends a line only if more than 70 pixels were summed before it; less is
        // dropped as specks. Four entries of 30 at 40 to 43, followed by zeros, give 120 and a
        // depth of 44.
        if (sum <= 70)
            sum = 0;
        else
            depth = p;
    }
    if (depth < 0)
        return -1;
    const cv::Point alongI = roundPoint(along);
    const cv::Point acrossI = roundPoint(across);
    for (int j = 0; j < span; ++j) {
        const cv::Point base = mathFun1.pointMoveByDirect(start, alongI, j);
        for (int k = 0; k < depth; ++k) {
            const cv::Point R = mathFun1.pointMoveByDirect(base, acrossI, k);
            if (R.x < 0 || R.y < 0 || R.x >= lines.cols || R.y >= lines.rows
                || lines.at<uchar>(R) != 255)
                continue;
            // The first drawn pixel decides: if it is not on the reference curve, the search fails
            // rather than going on to a curve behind it. A hit at index 240 after 10 steps along,
            // with a sine of 1, returns 230.
            const int m = R.x - refLeft;
            if (m >= 0 && m < refLength && reference[m] == R.y)
                return static_cast<int>(m - j * sine);
            return -1;
        }
    }
    return -1;
}

// Moves curve points up by 0 to 25 rows to where the stripe's brightness is most even above and
// below. The last point is not moved in this step. Both masks need one 8-bit channel and the same
// size, because redMask's bounds are used to index mask2.
std::vector<cv::Point> BookDetectFun::redLineCenterDetect(cv::Mat mask2, cv::Mat redMask,
                                                          std::vector<cv::Point> curve,
                                                          const std::vector<cv::Point> &gaps, int)
{
    const int n = static_cast<int>(curve.size());
    std::vector<cv::Point> out(curve);
    if (n == 0)
        return out;
    const int H = redMask.rows;
    const int W = redMask.cols;
    auto weigh = [&](int row, const int *cols) {
        int s = 0;
        const uchar *m = redMask.ptr<uchar>(row);
        const uchar *v = mask2.ptr<uchar>(row);
        for (int c = 0; c < 3; ++c)
            if (m[cols[c]] != 0)
                s += v[cols[c]];
        return s;
    };
    for (int i = 0; i < n - 1; ++i) {
        const int x = curve[i].x;
        const int y = curve[i].y;
        const int cols[3]
            = { std::clamp(x, 0, W - 1), std::clamp(x + 1, 0, W - 1), std::clamp(x + 2, 0, W - 1) };
        int chosen = 0;
        int bestAsym = 100000;
        for (int m = 0; m <= 25; ++m) {
            int tu = 0, td = 0, asym = 0;
            for (int t = 0; t <= 13; ++t) {
                const int u = weigh(std::clamp(y - 1 - m - t, 0, H - 1), cols);
                const int d = weigh(std::clamp(y + 1 - m + t, 0, H - 1), cols);
                tu += u;
                td += d;
                asym += std::abs(d - u);
            }
            // Both sides need a weight above 239, so an empty area, which is perfectly even,
            // cannot win. On a tie the smaller shift stays, and without a candidate the row is
            // unchanged.
            if (td > 239 && tu > 239 && asym < bestAsym) {
                bestAsym = asym;
                chosen = m;
            }
        }
        out[i] = cv::Point(x, y - chosen);
    }
    for (const cv::Point &g : gaps) {
        const int s = g.x;
        const int e = g.y;
        if (s == 0 || e > n - 2 || e <= s || s < 0)
            continue;
        // Spreads the step just after the gap over the gap itself. For a gap from 100 to 110 and a
        // step from 300 to 320, the slope is 2, so index 105 moves by 10 and index 109 by 18.
        const float slope
            = static_cast<float>(static_cast<double>(out[e + 1].y - out[e].y) / (e - s));
        for (int c = 0; c < e - s; ++c)
            out[s + c].y += static_cast<int>(c * slope);
    }
    std::vector<int> rows(n);
    for (int i = 0; i < n; ++i)
        rows[i] = out[i].y;
    mathFun1.smoothArray_Median(rows.data(), n, 8);
    for (int i = 0; i < n; ++i)
        out[i].y = rows[i];
    return out;
}
