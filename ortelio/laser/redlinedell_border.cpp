/*
 * Measures the unwanted margins round a photographed book in two separate ways. The first turns a
 * given box upright, makes a black and white mask of it and records for each column where white
 * begins at the top and the bottom; the outer ends of these two profiles are levelled and then
 * searched for a corner, whose distance from the side is stored as a left or right cut. The second
 * keeps the largest bright region of a whole picture and reads, from each side inward, how soon
 * that region fills the rows or columns, giving a rectangle inside the dark border.
 */
#include "core/linescan.h"
#include "laser/redlinedell.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdlib>

namespace {

// At the fourth consecutive good entry j from an end (above 0, within 3 of its inner
// neighbour) the entries toward that end are levelled: from the left to p[j], from the
// right to p[j - 1] (j included).
void repairProfileEnd(std::vector<int> &p, int a, bool fromLeft)
{
    const int n = static_cast<int>(p.size());
    int run = 0;
    for (int k = 0; k < a; ++k) {
        const int j = fromLeft ? k : n - 1 - k;
        const int inner = fromLeft ? j + 1 : j - 1;
        if (inner < 0 || inner >= n)
            break;
        if (p[j] > 0 && std::abs(p[j] - p[inner]) <= 3) {
            if (++run == 4) {
                // std::fill takes its value by reference, so the source entry must lie outside the
                // filled range. From the left, 0 9 10 10 11 11 reaches its fourth good entry at j
                // = 4, and entries 0 to 3 become 11.
                if (fromLeft)
                    std::fill(p.begin(), p.begin() + j, p[j]);
                else
                    std::fill(p.begin() + j, p.end(), p[j - 1]);
                return;
            }
        } else {
            run = 0;
        }
    }
}

} // namespace

// True means the box could be measured, not that a cut was found. A flag is set to 0 only for a
// side whose cut exceeds 15 columns; otherwise flag and stored cut keep their old values, so the
// caller must initialise them.
bool RedLineDell::useBookBoderCutEdge(cv::Mat work, cv::RotatedRect &box, int *edgeCutFlags)
{
    // Copies of a cv::Mat share pixels and a warp of equal size reuses the buffer, so without the
    // clone the caller's picture would be turned too.
    cv::Mat upright = work.clone();
    float turn = box.angle;
    int bw = static_cast<int>(box.size.width);
    int bh = static_cast<int>(box.size.height);
    // Takes the smaller equivalent turn by swapping the sides: 300 x 500 at -80 degrees becomes
    // 500 x 300 at 10.
    if (box.angle <= -45.0f) {
        turn = box.angle + 90.0f;
        bw = static_cast<int>(box.size.height);
        bh = static_cast<int>(box.size.width);
    }
    // Turning about the box's own centre leaves that centre in place, so the crop below can still
    // use box.center.
    cv::warpAffine(upright, upright, cv::getRotationMatrix2D(box.center, turn, 1.0), upright.size(),
                   cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
    const int hw = bw / 2;
    const int hh = bh / 2;
    const int r0 = std::max(static_cast<int>(box.center.y - hh), 0);
    const int r1 = std::min(static_cast<int>(box.center.y + hh), upright.rows - 1);
    const int c0 = std::max(static_cast<int>(box.center.x - hw), 0);
    const int c1 = std::min(static_cast<int>(box.center.x + hw), upright.cols - 1);
    // A box off the picture clips to an end before its start: nothing to measure.
    if (r1 <= r0 || c1 <= c0)
        return false;
    cv::Mat boxPicture = upright(cv::Range(r0, r1), cv::Range(c0, c1));

    cv::Mat grey;
    cv::cvtColor(boxPicture, grey, cv::COLOR_BGR2GRAY);
    cv::medianBlur(grey, grey, 3);
    cv::threshold(grey, grey, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    for (int r = 0; r < grey.rows; ++r) {
        const cv::Vec3b *px = boxPicture.ptr<cv::Vec3b>(r);
        uchar *g = grey.ptr<uchar>(r);
        for (int c = 0; c < grey.cols; ++c) {
            const int b = px[c][0], gr = px[c][1], red = px[c][2];
            // Clearly coloured pixels count as white even where Otsu's threshold made them black:
            // channels 40, 60, 120 differ by up to 80.
            if (std::abs(b - gr) > 50 || std::abs(b - red) > 50 || std::abs(gr - red) > 50)
                g[c] = 255;
        }
    }
    // Eroding first removes white specks narrower than 3 pixels, which the dilation would
    // otherwise enlarge.
    cv::erode(grey, grey, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
    cv::dilate(grey, grey, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 3)),
               cv::Point(3, 2));

    const int n = grey.cols;
    const int r = grey.rows;
    const int limit = static_cast<int>(r * 0.15);
    std::vector<int> top(n, -1);
    std::vector<int> bottom(n, -1);
    int carriedTop = -1;
    int carriedBottom = -1;
    for (int c = 0; c < n; ++c) {
        bool decided = false;
        for (int y = 0; y <= limit && y < r; ++y)
            if (grey.at<uchar>(y, c) != 0) {
                top[c] = y;
                carriedTop = y;
                decided = true;
                break;
            }
        // No white within the band. If the row just past it is white, the edge of an earlier
        // column is carried on (-1 if there was none yet); if black, the column has no edge. With
        // 210 rows the limit is 31, so rows 0 to 31 are searched and row 32 decides.
        if (!decided) {
            if (limit + 1 < r)
                top[c] = grey.at<uchar>(limit + 1, c) != 0 ? carriedTop : -1;
            else
                top[c] = 0;
        }
        decided = false;
        for (int y = r - 1; y >= r - limit && y >= 0; --y)
            if (grey.at<uchar>(y, c) != 0) {
                bottom[c] = y;
                carriedBottom = y;
                decided = true;
                break;
            }
        if (!decided) {
            const int y = r - limit - 1;
            bottom[c] = (y >= 0 && grey.at<uchar>(y, c) != 0) ? carriedBottom : -1;
        }
    }
    // The ends must be levelled before the corner search, which reads the outer eighth of the same
    // profiles.
    const int a = static_cast<int>(n * 0.1);
    repairProfileEnd(top, a, true);
    repairProfileEnd(top, a, false);
    repairProfileEnd(bottom, a, true);
    repairProfileEnd(bottom, a, false);

    int leftResult = -1;
    bookHorizionBorderCalByRake(grey, top.data(), bottom.data(), n, true, &leftResult);
    const int left = std::max(leftResult, 0);
    int rightResult = -1;
    bookHorizionBorderCalByRake(grey, top.data(), bottom.data(), n, false, &rightResult);
    // Without a corner the margin becomes 0 and no cut is reported. With 400 columns and a corner
    // at 370 the right cut is 30.
    const int right = rightResult > 0 ? rightResult : n;
    const int rightMargin = n - right;
    if (left > 15) {
        edgeCutFlags[0] = 0;
        leftEdgeCut = left;
    }
    if (rightMargin > 15) {
        edgeCutFlags[1] = 0;
        rightEdgeCut = rightMargin;
    }
    return true;
}

// Leaves *result untouched if no corner is found, so the caller must preset it. Both windows need
// room, hence m >= 41, which takes at least 328 columns.
void RedLineDell::bookHorizionBorderCalByRake(cv::Mat, int *top, int *bottom, int count,
                                              bool fromStart, int *result)
{
    const int m = static_cast<int>(count * 0.125);
    int corner[2] = { -1, -1 };
    if (m >= 41) {
        std::vector<int> t(m);
        std::vector<int> b(m);
        for (int k = 0; k < m; ++k) {
            // Samples run from the outer side inward for either end, so one search serves both.
            const int idx = fromStart ? k : count - 1 - k;
            t[k] = top[idx];
            b[k] = bottom[idx];
        }
        float barTop = 1.7f;
        float barBottom = 1.7f;
        for (int i = 20; i <= m - 21; ++i) {
            float aheadT = 0.0f, behindT = 0.0f, aheadB = 0.0f, behindB = 0.0f;
            for (int k = 0; k < 20; ++k) {
                aheadT += static_cast<float>(t[i] - t[i + k]);
                behindT += static_cast<float>(t[i - k] - t[i]);
                aheadB += static_cast<float>(b[i + k] - b[i]);
                behindB += static_cast<float>(b[i] - b[i - k]);
            }
            aheadT /= 20.0f;
            behindT /= 20.0f;
            aheadB /= 20.0f;
            behindB /= 20.0f;
            // High where the edge is steep outside i and flat inside it. A slope of one row per
            // column that ends at i gives behind = 190 / 20 = 9.5, ahead = 0 and score 9.5; a
            // slope running straight on scores 0. The bottom differences have the opposite sign
            // because its edge slopes the other way.
            const float scoreT = behindT - aheadT;
            const float scoreB = behindB - aheadB;
            if (aheadT < 2.3f && scoreT > barTop) {
                barTop = scoreT;
                corner[0] = i;
            }
            if (aheadB < 2.3f && scoreB > barBottom) {
                barBottom = scoreB;
                corner[1] = i;
            }
        }
    }
    int sum = 0;
    int found = 0;
    for (int &c : corner) {
        if (c < 0)
            continue;
        // Back from a distance to a column: 29 of 400 columns becomes 370. This must precede the
        // averaging of the top and bottom corners.
        if (!fromStart)
            c = count - 1 - c;
        sum += c;
        ++found;
    }
    if (found > 0)
        *result = sum / found;
}

// Expects shares ordered from the picture's side inward and returns how many samples belong to the
// border, at least 1.
int RedLineDell::getBorderLen(std::vector<float> profile)
{
    if (profile.empty())
        return 1;
    auto firstAbove = [&](float v) {
        return firstWhere(0, static_cast<int>(profile.size()), 1,
                          [&](int i) { return profile[i] > v; });
    };
    const int i05 = firstAbove(0.05f);
    const int i80 = firstAbove(0.8f);
    const int i90 = firstAbove(0.9f);
    const int i97 = firstAbove(0.97f);
    // A gradual rise ends at the 0.9 sample unless that lags the 0.8 one by 13 or more. First
    // crossings at 2, 5, 9 and 12 give 10; with 0.9 first passed at 20 and 0.97 at 22 the result
    // is 6.
    if (i97 - i05 >= 4) {
        int border = i80;
        if (i90 >= 0 && i90 - i80 < 13)
            border = i90;
        if (i80 == -1)
            border = i05;
        return border + 1;
    }
    // For an abrupt rise, or one that never passes 0.97, the first sample with any noticeable
    // white ends the border.
    for (size_t i = 0; i < profile.size(); ++i)
        if (static_cast<double>(profile[i]) > 0.001)
            return static_cast<int>(i) + 1;
    return 1;
}

void RedLineDell::blackBorderDell(cv::Mat img, int *rect)
{
    cv::Mat copy;
    cv::resize(img, copy, img.size(), 0, 0, cv::INTER_LINEAR);
    cv::Mat grey;
    cv::cvtColor(copy, grey, cv::COLOR_BGR2GRAY);
    cv::GaussianBlur(grey, grey, cv::Size(3, 3), 1.0, 1.0);
    cv::threshold(grey, grey, 40, 255, cv::THRESH_BINARY);
    imageFun.closeOperal(grey, 5);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(grey, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    grey.setTo(0);
    if (!contours.empty()) {
        size_t best = 0;
        for (size_t i = 1; i < contours.size(); ++i)
            if (contours[i].size() > contours[best].size())
                best = i;
        // Filling the outline makes dark print inside the region count as bright. With no contour
        // the mask stays black and each border length is 1.
        cv::drawContours(grey, contours, static_cast<int>(best), cv::Scalar(255), cv::FILLED, 8);
    }
    const int rows = grey.rows;
    const int cols = grey.cols;
    const int rowMargin = static_cast<int>(rows * 0.075f);
    const int colMargin = static_cast<int>(cols * 0.075f);
    auto rowShare = [&](int r) {
        // The outer 7.5 percent at both ends is left out, so the corners don't lower the share.
        const int n = cols - 2 * colMargin;
        return n > 0 ? static_cast<float>(cv::countNonZero(
                           grey(cv::Range(r, r + 1), cv::Range(colMargin, cols - colMargin))))
                / n
                     : 0.0f;
    };
    auto colShare = [&](int c) {
        const int n = rows - 2 * rowMargin;
        return n > 0 ? static_cast<float>(cv::countNonZero(
                           grey(cv::Range(rowMargin, rows - rowMargin), cv::Range(c, c + 1))))
                / n
                     : 0.0f;
    };
    std::vector<float> topP, bottomP, leftP, rightP;
    for (int r = 0; r < rowMargin; ++r)
        topP.push_back(rowShare(r));
    for (int r = rows - 1; r >= rows - rowMargin + 1; --r)
        bottomP.push_back(rowShare(r));
    for (int c = 0; c < colMargin; ++c)
        leftP.push_back(colShare(c));
    for (int c = cols - 1; c >= cols - colMargin + 1; --c)
        rightP.push_back(colShare(c));
    rect[0] = getBorderLen(leftP);
    rect[1] = getBorderLen(topP);
    // Lengths become the first position kept from each side: 10 of 1000 columns gives 10 on the
    // left and 989 on the right.
    rect[2] = cols - 1 - getBorderLen(rightP);
    rect[3] = rows - 1 - getBorderLen(bottomP);
}
