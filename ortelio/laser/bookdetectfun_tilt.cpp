// Text tilt of each page: the print edge next to the gutter (the centre estimator, which
// the laser path uses) or near the book's side (the border estimator, unused), measured in
// steps of 0.1 degree on the picture turned so that the spine stands upright.
#include "fingers/bookdetectfun.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace {

// Feature pixels of column x in rows [top, bottom); nothing outside the picture.
int columnCount(const cv::Mat &img, int x, int top, int bottom, uchar value)
{
    // Counting zero off the picture lets callers scan a window that overhangs its side.
    if (x < 0 || x >= img.cols)
        return 0;
    int n = 0;
    for (int r = std::max(top, 0); r < std::min(bottom, img.rows); ++r)
        n += img.at<uchar>(r, x) == value;
    return n;
}

} // namespace

// Turns the picture and the box about the spine point, then has the centre estimator measure both
// pages on two binary pictures: a local one for print and an Otsu one for dark areas.
void BookDetectFun::calExactDegreeForPage(cv::Mat photo, CenterLineInfo *info, cv::RotatedRect box)
{
    cv::Mat grey;
    cv::cvtColor(photo, grey, cv::COLOR_BGR2GRAY);
    const cv::Point2f spinePt(static_cast<float>(info->centerPt.x),
                              static_cast<float>(info->centerPt.y));
    cv::Mat upright = imageDellFun1.imageRotate(grey, info->centerDegree, spinePt);
    cv::Mat otsu;
    // Must come before the blur below, which overwrites upright; the Otsu picture is made from the
    // unsmoothed grey values.
    cv::threshold(upright, otsu, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    cv::GaussianBlur(upright, upright, cv::Size(3, 3), 0);
    // Erosion followed by dilation removes bright specks smaller than the 3x3 square before the
    // local threshold sees them.
    cv::erode(upright, upright, square);
    cv::dilate(upright, upright, square);
    imageDellFun1.localBinary(upright, upright, 0, 11, 15);

    cv::Point2f corners[4];
    box.points(corners);
    // The corners need the same turn as the picture, here in radians and with the sign reversed:
    // 90 degrees becomes about -1.571.
    const float turn = static_cast<float>(-info->centerDegree * 3.141593 / 180.0);
    for (cv::Point2f &c : corners)
        c = mathFun1.pointReverseRatito(c, spinePt, turn);
    // Zero stands for no measured tilt and remains for a page whose edge or gutter is rejected.
    float deg[2] = { 0.0f, 0.0f };
    calExactDegreeForPage_Center(upright, otsu, spinePt, corners, deg);
    info->leftPageDegree = deg[0];
    info->rightPageDegree = deg[1];
    info->leftPageBackDegree = -deg[0];
    info->rightPageBackDegree = -deg[1];
}

// Searches outwards from the spine for the first print column on either side, and measures a page
// only if the gutter between is blank. Entries of deg that are not measured keep the caller's
// value.
void BookDetectFun::calExactDegreeForPage_Center(cv::Mat feature, cv::Mat otsu, cv::Point2f spinePt,
                                                 const cv::Point2f *corners, float *deg)
{
    int yMax = -1, yMin = 100000;
    for (int i = 0; i < 4; ++i) {
        yMax = std::max(yMax, static_cast<int>(corners[i].y));
        yMin = std::min(yMin, static_cast<int>(corners[i].y));
    }
    // The band covers the middle 70 % of the box height. Corners from row 100 to 1100 give h = 350
    // and mid = 600, so rows 250 to 950.
    const int h = static_cast<int>(0.35 * (yMax - yMin));
    const int mid = (yMin + yMax) / 2;
    // The band is kept inside the picture: a book box larger than it measures what it shows.
    const int top = std::max(mid - h, 0);
    const int bottom = std::min(mid + h, feature.rows);
    if (top >= bottom)
        return;
    const float cx = spinePt.x;
    const int c0 = static_cast<int>(cx - 90);
    const int c1 = static_cast<int>(cx + 90);
    std::vector<int> count(static_cast<size_t>(std::max(c1 - c0, 0)), 0);
    for (int i = c0; i < c1; ++i)
        count[static_cast<size_t>(i - c0)] = columnCount(feature, i, top, bottom, 255);
    auto at = [&](int i) { return count[static_cast<size_t>(i - c0)]; };

    int right = -1;
    // Starts 7 columns off the spine to pass over its shadow or fold. Stopping 20 columns before
    // the window's end keeps i + 5 inside count.
    for (int i = static_cast<int>(cx + 7); i < c1 - 20; ++i) {
        // One stray column is not enough: the five columns beyond must hold more than 70 pixels
        // together. Five of 15 pass with 75, five of 14 fail with 70.
        if (at(i) > 0 && at(i + 1) >= 7
            && at(i + 1) + at(i + 2) + at(i + 3) + at(i + 4) + at(i + 5) > 70) {
            right = i;
            break;
        }
    }
    int left = -1;
    // Mirror of the search above, walking left, so the print lies at smaller columns.
    for (int i = static_cast<int>(cx - 7); i > c0 + 20; --i) {
        if (at(i) > 0 && at(i - 1) >= 7
            && at(i - 5) + at(i - 4) + at(i - 3) + at(i - 2) + at(i - 1) > 70) {
            left = i;
            break;
        }
    }
    // A clean gutter: fewer than 21 dark and 21 feature pixels between print and spine.
    auto cleanGutter = [&](int from, int to) {
        int dark = 0, features = 0;
        for (int x = from; x < to; ++x) {
            dark += columnCount(otsu, x, top, bottom, 0);
            // count covers just the window from c0 to c1, so columns outside it add nothing.
            features += (x >= c0 && x < c1) ? at(x) : 0;
        }
        return dark < 21 && features < 21;
    };
    // Requires 14 columns between print and spine, so that some gutter is left to test. With cx =
    // 500 and left = 480, columns 481 to 492 are checked.
    if (left > 0 && cx - left >= 14) {
        // Columns x with left < x < cx - 7.
        int to = static_cast<int>(std::ceil(cx - 7));
        if (cleanGutter(left + 1, to))
            deg[0] = calLRPageDegree_Center(feature, left, top, bottom, true);
    }
    if (right > 0 && right - cx >= 14) {
        if (cleanGutter(static_cast<int>(cx + 7), right))
            deg[1] = calLRPageDegree_Center(feature, right, top, bottom, false);
    }
}

// Turns a narrow strip around the print edge through 30 small angles and keeps the one whose
// projection has the fewest entries of 5 or more, the turn at which the print is packed most
// tightly. Returns 0 when the column or strip cannot be used.
float BookDetectFun::calLRPageDegree_Center(cv::Mat feature, int col, int top, int bottom,
                                            bool leftPage)
{
    if (col < 0 || col >= feature.cols)
        return 0.0f;
    top = std::max(top, 0);
    bottom = std::min(bottom, feature.rows);
    int first = 0;
    for (int r = top; r < bottom; ++r)
        if (feature.at<uchar>(r, col) == 255) {
            first = r;
            break;
        }
    const double q = 0.1 * (bottom - top);
    const int rTop = static_cast<int>(top + q);
    const int rBottom = static_cast<int>(bottom - q);
    // Rejects a column whose topmost feature pixel lies inside the middle 80 % of the band. For
    // rows 100 to 200 the limits are 110 and 190: a first pixel at 150 is refused, one at 105
    // accepted. With no pixel at all first stays 0, which passes.
    if (rTop < first && first < rBottom)
        return 0.0f;
    // The strip: 30 columns of print and 5 of gutter, cut to the picture.
    const int x0 = std::max(leftPage ? col - 30 : col - 5, 0);
    const int x1 = std::min(leftPage ? col + 5 : col + 30, feature.cols);
    if (rTop >= rBottom || x0 >= x1)
        return 0.0f;
    const cv::Mat strip = feature(cv::Range(rTop, rBottom), cv::Range(x0, x1));
    // The black border, 15 rows above and below and about half a strip width at each side, gives
    // print room to move when the canvas turns. Copying also leaves feature unchanged.
    cv::Mat canvas = cv::Mat::zeros(strip.rows + 30, 2 * strip.cols, CV_8UC1);
    strip.copyTo(canvas(cv::Rect(strip.cols / 2, 15, strip.cols, strip.rows)));
    const cv::Point2f centre(static_cast<float>(canvas.cols / 2),
                             static_cast<float>(canvas.rows / 2));
    int best = -15;
    int bestCount = 10000;
    cv::Mat turned;
    std::vector<int> counts;
    // Tries -1.5 to +1.4 degrees; each turn starts from the untouched canvas, so interpolation
    // blur does not build up.
    for (int j = -15; j <= 14; ++j) {
        const cv::Mat M = cv::getRotationMatrix2D(centre, j * 0.1, 1.0);
        cv::warpAffine(canvas, turned, M, canvas.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, 0);
        counts.clear();
        imageDellFun1.horizonProjectHV(turned, &counts, 180);
        int n = 0;
        for (int c : counts)
            n += c >= 5;
        // The first angle sets the mark and later ones must beat it strictly, so a tie keeps the
        // more negative angle.
        if (j == -15) {
            bestCount = std::min(n, 10000);
        } else if (n < bestCount) {
            bestCount = n;
            best = j;
        }
    }
    return 0.1f * static_cast<float>(best);
}

// Looks for the outer print edge of each page, right page first, in columns 60 to 95 % of the way
// from the spine to the box side, using the middle 60 % of the rows.
void BookDetectFun::calExactDegreeForPage_Border(cv::Mat feature, cv::Mat, cv::Point2f spinePt,
                                                 const cv::Point2f *corners, float *deg)
{
    float top = corners[0].y, bottom = corners[0].y, left = corners[0].x, right = corners[0].x;
    for (int i = 1; i < 4; ++i) {
        top = std::min(top, corners[i].y);
        bottom = std::max(bottom, corners[i].y);
        left = std::min(left, corners[i].x);
        right = std::max(right, corners[i].x);
    }
    const int t = mathFun1.dataRangeDetect(static_cast<int>(top), 0, feature.rows);
    const int b = mathFun1.dataRangeDetect(static_cast<int>(bottom), 0, feature.rows);
    const int l = mathFun1.dataRangeDetect(static_cast<int>(left), 0, feature.cols);
    const int r = mathFun1.dataRangeDetect(static_cast<int>(right), 0, feature.cols);
    const int r0 = static_cast<int>(t + 0.2 * (b - t));
    const int r1 = static_cast<int>(t + 0.8 * (b - t));
    const float cx = spinePt.x;

    // Outer print edge: print behind it (18 of 20 columns), blank margin beyond (13 of 14).
    auto edge = [](const std::vector<int> &sum) {
        const int size = static_cast<int>(sum.size());
        // These bounds keep k - 20 and k + 14 inside sum.
        for (int k = 20; k + 1 < size - 20; ++k) {
            if (sum[static_cast<size_t>(k)] > 5)
                continue;
            int inner = 0, outer = 0;
            for (int d = 1; d <= 20; ++d)
                inner += sum[static_cast<size_t>(k - d)] > 5;
            for (int d = 1; d <= 14; ++d)
                outer += sum[static_cast<size_t>(k + d)] <= 5;
            if (inner >= 18 && outer >= 13)
                return k;
        }
        return -1;
    };
    for (int side = 1; side >= 0; --side) {
        const bool leftPage = side == 0;
        const int d = static_cast<int>(leftPage ? cx - l : r - cx);
        // With cx = 1000 and r = 1800, d is 800 and the search runs from column 1480 to 1760. On
        // the left page it runs towards smaller columns, so in sum a larger k is farther from the
        // spine on both pages.
        const int s = static_cast<int>(leftPage ? cx - 0.6 * d : cx + 0.6 * d);
        const int e = static_cast<int>(leftPage ? cx - 0.95 * d : cx + 0.95 * d);
        if (s < 0 || e < 0 || s >= feature.cols || e >= feature.cols || std::abs(s - e) < 50)
            return;
        std::vector<int> sum(static_cast<size_t>(std::abs(e - s)));
        for (size_t k = 0; k < sum.size(); ++k)
            sum[k] = columnCount(
                feature, leftPage ? s - static_cast<int>(k) : s + static_cast<int>(k), r0, r1, 255);
        const int k = edge(sum);
        if (k >= 0)
            deg[side] = calLRPageDegree_Border(feature, leftPage ? s - k : s + k, r0, r1, leftPage);
    }
}

// Lays 39 slanted lines through one reference pixel and scores how well each separates print from
// margin. Returns the winning step, -19 to 19, not multiplied by 0.1 as in the centre estimator;
// 10000 means no result.
float BookDetectFun::calLRPageDegree_Border(cv::Mat feature, int col, int top, int bottom,
                                            bool leftPage)
{
    top = std::max(top, 0);
    bottom = std::min(bottom, feature.rows);
    if (bottom <= top || col < 0 || col >= feature.cols)
        return 10000.0f;
    auto on = [&](int r, int x) {
        return x >= 0 && x < feature.cols && r >= 0 && r < feature.rows
            && feature.at<uchar>(r, x) == 255;
    };
    const double q = 0.25 * (bottom - top);
    const int lo = static_cast<int>(top + q);
    const int hi = static_cast<int>(bottom - q);
    int ref = -1;
    for (int x = col - 1; x <= col + 1 && ref < 0; ++x)
        for (int r = top; r < bottom; ++r)
            if (on(r, x)) {
                // Only the topmost pixel of each of the three columns is tried, and it must lie in
                // the middle half of the band, so that the line has rows on both sides of it.
                if (!(lo < r && r < hi))
                    ref = r;
                break;
            }
    if (ref < 0)
        return 10000.0f;
    const int inner = leftPage ? 1 : -1; // towards the print
    int bestStep = -19;
    int bestScore = 0;
    for (int k = -19; k <= 19; ++k) {
        const int sign = k > 0 ? 1 : (k < 0 ? -1 : 0);
        const int *tan = tanTable[std::abs(k)];
        int score = 0;
        // A row scores best, +2, when both pixels on the print side are set and the line and
        // margin are blank. Margin pixels cost 2 each, which pushes the line out to just beyond
        // the print.
        auto scoreAt = [&](int r, int x) {
            if (on(r, x))
                score -= 1;
            score += on(r, x + inner) + on(r, x + 2 * inner);
            score -= 2 * (on(r, x - inner) + on(r, x - 2 * inner));
        };
        // The table gives the sideways shift for a distance from ref. Above ref it is subtracted
        // and below added, so a positive k leans right going down. The limits keep the distance at
        // 1999 or less.
        for (int r = std::max(top + 1, ref - 1999); r <= ref; ++r)
            scoreAt(r, col - sign * tan[ref - r]);
        for (int r = ref; r < std::min(bottom, ref + 2000); ++r)
            scoreAt(r, col + sign * tan[r - ref]);
        if (k == -19) {
            bestScore = std::max(score, -1);
        } else if (score > bestScore) {
            bestScore = score;
            bestStep = k;
        }
    }
    // A score of 40 takes, for example, 20 rows at the full +2 with no penalties.
    if (bestScore < 40)
        return 10000.0f;
    return static_cast<float>(bestStep);
}

// Treats 0 as not measured. A border value alone is damped to 80 %, a centre value alone is kept
// whole; with both, 1.0 and 0.5 give 0.4 + 0.3 = 0.7.
float BookDetectFun::combineDegreeCenterAndBorder(float centre, float border)
{
    if (centre == 0.0f && border == 0.0f)
        return 0.0f;
    if (border == 0.0f)
        return centre;
    if (centre == 0.0f)
        return 0.8f * border;
    return 0.4f * centre + 0.6f * border;
}
