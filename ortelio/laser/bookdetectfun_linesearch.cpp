/*
 * Finds the row ranges in which to search for the laser lines, and the columns where those lines
 * meet the sides of the box. The mask is turned upright and cut into five vertical bands, whose
 * row counts are grouped into runs. The middle band fixes how many lines there are, and the outer
 * bands are matched to it from the inside out. Row ranges travel as points, with x the first row
 * and y the last. The side crossings are worked out separately, from the box corners alone.
 */
#include "fingers/bookdetectfun.h"

#include "core/rotatedbox.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdlib>

namespace {

// Band edges as fractions of the box width. With a width of 1000 and a left edge at 200, the edges
// are 200, 380, 540, 860, 1020 and 1200.
constexpr float kBandLimits[6] = { 0.0f, 0.18f, 0.34f, 0.66f, 0.82f, 1.0f };

cv::Point clampRange(cv::Point r, int yTop, int yBottom)
{
    return cv::Point(std::clamp(r.x, yTop, yBottom), std::clamp(r.y, yTop, yBottom));
}

} // namespace

std::vector<BookSearchPostionInfo>
BookDetectFun::calRedLineVerticalSearchPs(cv::Mat redMask, cv::RotatedRect box, int *)
{
    float a = box.angle;
    int V = static_cast<int>(box.size.height);
    int H = static_cast<int>(box.size.width);
    // At -45 degrees or below, the sides swap roles: a 600 by 1400 box at -80 is treated as turned
    // by 10, with height 600 and width 1400.
    if (!(box.angle > -45.0f)) {
        a = box.angle + 90.0f;
        V = static_cast<int>(box.size.width);
        H = static_cast<int>(box.size.height);
    }
    cv::Mat deskewed;
    // Turning about the box centre keeps that centre in place, so the limits below can be taken
    // straight from box.center.
    cv::warpAffine(redMask, deskewed, cv::getRotationMatrix2D(box.center, a, 1.0), redMask.size(),
                   cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
    const int yBottom = static_cast<int>(box.center.y + static_cast<float>(V / 2) - 10.0f);
    const int yTop = static_cast<int>(box.center.y - static_cast<float>(V / 2) + 10.0f);
    // Ten rows are trimmed at top and bottom: centre 500 and height 600 give rows 210 to 790. The
    // minimum of 50 rows also keeps yTop below yBottom in value, which std::clamp requires later.
    if (yBottom < 0 || yBottom - yTop < 50 || deskewed.rows <= yTop)
        return {};

    const float S = static_cast<float>(static_cast<int>(box.center.x - static_cast<float>(H / 2)));
    const float W = static_cast<float>(H);
    int x0[5];
    int x1[5];
    std::vector<cv::Point> runs[5];
    for (int i = 0; i < 5; ++i) {
        x0[i] = static_cast<int>(kBandLimits[i] * W + S);
        x1[i] = static_cast<int>(kBandLimits[i + 1] * W + S);
        runs[i] = calRedLineVerticalSearchPsPart(deskewed, x0[i], x1[i], yTop, yBottom, 0, 0);
    }

    const size_t c1 = runs[1].size();
    const size_t c2 = runs[2].size();
    const size_t c3 = runs[3].size();
    if (c2 > c1 || c2 > c3) {
        // When the middle band has more runs than a neighbour, the neighbour with fewer runs is
        // the yardstick. If the first runs start more than 100 rows apart, the middle's first one
        // is skipped: starts of 250 against 380 drop it, and the next m runs are kept.
        const int side = c1 > c3 ? 3 : 1;
        if (runs[2].empty() || runs[side].empty())
            return {};
        const size_t m = std::min(c1, c3);
        const size_t s = std::abs(runs[side][0].x - runs[2][0].x) > 100 ? 1 : 0;
        std::vector<cv::Point> kept;
        for (size_t i = s; i < s + m && i < runs[2].size(); ++i)
            kept.push_back(runs[2][i]);
        runs[2] = kept;
    }

    std::vector<BookSearchPostionInfo> bands(5);
    for (int i = 0; i < 5; ++i) {
        bands[i].startX = x0[i];
        bands[i].endX = x1[i];
    }
    const int nMid = static_cast<int>(runs[2].size());
    // Two lines or fewer in the middle are too few to match against, so the full box width is
    // profiled once. The bands then share its ranges as they are, without the widening by 25 rows.
    if (nMid <= 2) {
        const std::vector<cv::Point> whole = calRedLineVerticalSearchPsPart(
            deskewed, static_cast<int>(S), static_cast<int>(W + S), yTop, yBottom, 0, 0);
        if (whole.size() < 3)
            return {};
        for (BookSearchPostionInfo &b : bands)
            b.rowRanges = whole;
        return bands;
    }
    for (BookSearchPostionInfo &b : bands)
        b.rowRanges.assign(nMid, cv::Point());
    // Band 1 has to be done before band 0, and band 3 before band 4, because the finished ranges
    // of the inner band are the reference for the outer one. The outputs were sized to nMid above,
    // since they are written through raw pointers.
    getSearchPositionIn(runs[1], runs[2].data(), bands[1].rowRanges.data(), nMid, yTop, yBottom);
    getSearchPositionIn(runs[0], bands[1].rowRanges.data(), bands[0].rowRanges.data(), nMid, yTop,
                        yBottom);
    getSearchPositionIn(runs[3], runs[2].data(), bands[3].rowRanges.data(), nMid, yTop, yBottom);
    getSearchPositionIn(runs[4], bands[3].rowRanges.data(), bands[4].rowRanges.data(), nMid, yTop,
                        yBottom);
    for (int j = 0; j < nMid; ++j)
        bands[2].rowRanges[j]
            = clampRange(cv::Point(runs[2][j].x - 25, runs[2][j].y + 25), yTop, yBottom);
    return bands;
}

// Counts the set pixels per row between x0 and x1, groups the rows into runs, merges down to four
// runs at most and returns them in image rows. Rows outside the image count as empty.
std::vector<cv::Point> BookDetectFun::calRedLineVerticalSearchPsPart(cv::Mat deskewed, int x0,
                                                                     int x1, int y0, int y1, int,
                                                                     int)
{
    const int n = std::max(y1 - y0, 0);
    std::vector<int> profile(n, 0);
    const int c0 = std::max(x0, 0);
    const int cEnd = std::min(x1, deskewed.cols);
    for (int i = 0; i < n; ++i) {
        const int y = y0 + i;
        if (y < 0 || y >= deskewed.rows || c0 >= cEnd)
            continue;
        const uchar *row = deskewed.ptr<uchar>(y);
        int count = 0;
        // Only full 255 counts, so the grey edge pixels that linear interpolation makes in the
        // turned mask are left out.
        for (int c = c0; c < cEnd; ++c)
            count += row[c] == 255;
        profile[i] = count > 5 ? count : 0;
    }

    std::vector<cv::Point> runs;
    int start = -1;
    // The bound leaves room for the look-ahead of 16 rows. A run still open when the loop ends is
    // not reported.
    for (int i = 0; i <= n - 17; ++i) {
        if (start < 0) {
            if (profile[i] != 0)
                start = i;
            continue;
        }
        if (profile[i] != 0)
            continue;
        const int len = i - start;
        if (len < 8) {
            start = -1;
            continue;
        }
        // Runs of 8 to 15 rows also need 400 pixels in total: ten rows of 45 pass with 450, ten
        // rows of 30 fail with 300. Longer runs pass on length alone.
        if (len <= 15) {
            int sum = 0;
            for (int k = start; k < i; ++k)
                sum += profile[k];
            if (sum < 400) {
                start = -1;
                continue;
            }
        }
        bool emptyAfter = true;
        for (int k = i; k <= i + 15; ++k)
            if (profile[k] != 0) {
                emptyAfter = false;
                break;
            }
        // Only 16 empty rows in succession close a run, so a shorter hole is bridged. The stored
        // end is the first empty row.
        if (emptyAfter) {
            runs.emplace_back(start, i);
            start = -1;
        }
    }
    // Joins the two runs with the smallest gap until four are left. Ends and starts of 50 to 100,
    // 120 to 128, 140 to 200 and 220 to 300 leave gaps of 50, 8, 60 and 80, so the second and
    // third runs merge.
    while (runs.size() > 4) {
        size_t best = 0;
        int bestGap = -1;
        for (size_t j = 0; j + 1 < runs.size(); ++j) {
            const int gap = std::abs(runs[j].y - runs[j + 1].x);
            if (bestGap < 0 || gap < bestGap) {
                bestGap = gap;
                best = j;
            }
        }
        runs[best].y = runs[best + 1].y;
        runs.erase(runs.begin() + static_cast<long>(best) + 1);
    }
    std::vector<cv::Point> kept;
    // Runs within 20 rows of either end are dropped only after the merge, so they still count
    // towards the four.
    for (const cv::Point &r : runs)
        if (r.x >= 20 && r.y <= (y1 - y0) - 20)
            kept.emplace_back(r.x + y0, r.y + y0);
    return kept;
}

void BookDetectFun::getSearchPositionIn(const std::vector<cv::Point> &runs,
                                        const cv::Point *reference, cv::Point *out, int count,
                                        int yTop, int yBottom)
{
    std::vector<int> centre(count);
    for (int j = 0; j < count; ++j) {
        centre[j] = (reference[j].x + reference[j].y) / 2;
        // Marks the position as unmatched. Real runs start at row 0 or later, so -1 cannot clash,
        // and the max and min below turn this pair and (300, 330) into (300, 330).
        out[j] = cv::Point(-1, 100000);
    }
    for (const cv::Point &run : runs) {
        const int e = (run.x + run.y) / 2;
        int best = -1;
        int bestDist = 0;
        for (int j = 0; j < count; ++j) {
            const int d = std::abs(e - centre[j]);
            if (best < 0 || d < bestDist) {
                best = j;
                bestDist = d;
            }
        }
        // A run goes to the nearest reference centre, and only if that is under 120 rows away;
        // other runs are ignored.
        if (best >= 0 && bestDist < 120)
            out[best] = cv::Point(std::max(out[best].x, run.x), std::min(out[best].y, run.y));
    }
    for (int j = 0; j < count; ++j) {
        // An unmatched line borrows the reference's start and ends 20 rows before the next line,
        // or 100 rows past its own end if it is last. References (300, 330) and (420, 450) give
        // (300, 400) and (420, 550).
        if (out[j].x < 0)
            out[j] = cv::Point(reference[j].x,
                               j < count - 1 ? reference[j + 1].x - 20 : reference[j].y + 100);
        else
            out[j] = cv::Point(out[j].x - 25, out[j].y + 25);
        out[j] = clampRange(out[j], yTop, yBottom);
    }
}

void BookDetectFun::calBookLineHorizionBorder(cv::Mat, int *rows, BookHorizionLineInfo *borders,
                                              cv::RotatedRect box)
{
    cv::Point2f corners[4];
    RotatedBox::points(box, corners);
    std::vector<cv::Point> leftPair;
    std::vector<cv::Point> rightPair;
    for (const cv::Point2f &p : corners) {
        const cv::Point q(static_cast<int>(p.x), static_cast<int>(p.y));
        (p.x < box.center.x ? leftPair : rightPair).push_back(q);
    }
    // A split other than two and two (a box standing on a corner): the two leftmost and the
    // two rightmost corners make the sides.
    if (leftPair.size() != 2) {
        std::vector<cv::Point> all(leftPair);
        all.insert(all.end(), rightPair.begin(), rightPair.end());
        std::stable_sort(all.begin(), all.end(),
                         [](const cv::Point &a, const cv::Point &b) { return a.x < b.x; });
        leftPair.assign(all.begin(), all.begin() + 2);
        rightPair.assign(all.begin() + 2, all.end());
    }
    auto split = [](const std::vector<cv::Point> &pair, cv::Point *topC, cv::Point *bottomC) {
        const bool firstTop = pair[0].y <= pair[1].y;
        *topC = firstTop ? pair[0] : pair[1];
        *bottomC = firstTop ? pair[1] : pair[0];
    };
    cv::Point TL, BL, TR, BR;
    split(leftPair, &TL, &BL);
    split(rightPair, &TR, &BR);
    // The side is written as y = k * x - c, so a row r crosses it at x = (r + c) / k. The 0.001
    // keeps an upright side from dividing by zero. Corners (100, 200) and (80, 800) put row 500 at
    // just under 90, which truncates to 89.
    const float kL = static_cast<float>((TL.y - BL.y) / (TL.x - BL.x + 0.001));
    const float cL = TL.x * kL - TL.y;
    const float kR = static_cast<float>((TR.y - BR.y) / (TR.x - BR.x + 0.001));
    const float cR = TR.x * kR - TR.y;
    const int G = (TL.y + TR.y) / 2 + 100;
    const int Hb = BL.y + 20;
    const int top = std::min(TL.y, TR.y);
    for (int k = 0; k < 4; ++k) {
        const int r = rows[k];
        BookHorizionLineInfo &e = borders[k];
        // A line without a row gets a 10 column placeholder, so code that subtracts leftX from
        // rightX still sees a positive length.
        if (r < 0) {
            e.valid = false;
            e.inside = false;
            e.leftX = 0;
            e.rightX = 10;
            continue;
        }
        // The two flags use different limits. With top corners at 200 and 220 and the lower left
        // at 800, valid covers 310 to 820 and inside covers 200 to 800, so row 250 is inside but
        // not valid.
        e.valid = G <= r && r <= Hb;
        e.inside = top <= r && r <= BL.y;
        // A level side (zero slope) has no crossing; its corner's column stands in.
        e.leftX = kL != 0.0f
            ? static_cast<int>(static_cast<double>(static_cast<float>(r) + cL) / kL)
            : TL.x;
        e.rightX = kR != 0.0f
            ? static_cast<int>(static_cast<double>(static_cast<float>(r) + cR) / kR)
            : TR.x;
    }
}

// Folds angles below -45 by a quarter turn, so -80 becomes 10 while -30 stays. Exactly -45 is
// returned unchanged.
float BookDetectFun::calBoxDegree(cv::RotatedRect box)
{
    return box.angle < -45.0f ? box.angle + 90.0f : box.angle;
}
