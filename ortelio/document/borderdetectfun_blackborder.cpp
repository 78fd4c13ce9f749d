/*
 * Cuts the dark border off a picture and locates rows whose count of white pixels lies in a fixed
 * band. For the cut, a mask of the paper is reduced to one filled outline, each side's outer strip
 * becomes a profile of paper fractions from the edge inwards, and getBorderLen turns that profile
 * into a number of lines to drop. Separately, detecBorder searches the row counts of
 * verticalProject from both ends and writes two rectangles per call. The functions here pass
 * everything through arguments and results, so calls do not depend on each other.
 */
#include "borderdetectfun.h"

#include "core/imagedellfun1.h"
#include "core/linescan.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace {

// Fraction of paper pixels in count rows (or columns) from first in steps of step (edge
// inwards), counted over the band of columns (or rows).
std::vector<float> lineProfile(const cv::Mat &paper, bool rows, int first, int step, int count,
                               cv::Range band)
{
    std::vector<float> profile;
    const float length = static_cast<float>(band.size());
    for (int i = 0; i < count; ++i) {
        const int at = first + i * step;
        const cv::Mat line = rows ? paper.row(at).colRange(band) : paper.col(at).rowRange(band);
        // The band must not be empty, since its length is the divisor.
        profile.push_back(static_cast<float>(cv::countNonZero(line)) / length);
    }
    return profile;
}

} // namespace

void BorderDetectFun::blackBorderDell(cv::Mat &img)
{
    cv::Mat paper;
    cv::cvtColor(img, paper, img.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
    cv::GaussianBlur(paper, paper, cv::Size(3, 3), 1.0);
    cv::threshold(paper, paper, 40, 255, cv::THRESH_BINARY);
    ImageDellFun1 dell1;
    dell1.closeOperal(paper, 5);

    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(paper, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    if (contours.empty())
        return; // no paper to measure the border against: nothing is cut
    size_t chosen = 0;
    size_t most = 0;
    for (size_t i = 0; i < contours.size(); ++i) {
        // With CHAIN_APPROX_NONE the point count measures outline length, not area; on a tie the
        // earlier contour stays.
        if (contours[i].size() > most) {
            most = contours[i].size();
            chosen = i;
        }
    }
    // Redrawing the outline filled makes dark print inside the page count as paper and drops every
    // other bright patch.
    paper.setTo(0);
    cv::drawContours(paper, contours, static_cast<int>(chosen), cv::Scalar(255), cv::FILLED,
                     cv::LINE_8);

    const int rows = img.rows;
    const int cols = img.cols;
    // Only the outer 7.5 % of each side is searched, 75 rows of 1000; the bands leave out the same
    // share at both ends, so the neighbouring borders do not lower the fractions.
    const int a = static_cast<int>(rows * 0.075f);
    const int b = static_cast<int>(cols * 0.075f);
    const cv::Range colBand(b, cols - b);
    const cv::Range rowBand(a, rows - a);
    const bool kRows = true, kColumns = false;
    const int top = getBorderLen(lineProfile(paper, kRows, 0, 1, a, colBand));
    const int bottom
        = getBorderLen(lineProfile(paper, kRows, rows - 1, -1, std::max(a - 1, 0), colBand));
    const int left = getBorderLen(lineProfile(paper, kColumns, 0, 1, b, rowBand));
    const int right
        = getBorderLen(lineProfile(paper, kColumns, cols - 1, -1, std::max(b - 1, 0), rowBand));
    // The end of a cv::Range is exclusive: 1000 rows with top 10 and bottom 10 keep rows 10 to
    // 988. The result still shares the original pixels.
    img = img(cv::Range(top, rows - 1 - bottom), cv::Range(left, cols - 1 - right));
}

int BorderDetectFun::getBorderLen(std::vector<float> profile)
{
    auto firstAbove = [&](float level) {
        return firstWhere(0, static_cast<int>(profile.size()), 1,
                          [&](int i) { return profile[i] > level; });
    };
    const int i05 = firstAbove(0.05f);
    const int i80 = firstAbove(0.8f);
    const int i90 = firstAbove(0.9f);
    const int i97 = firstAbove(0.97f);
    // A slanted or soft edge climbs slowly: first indices 2, 7, 9 and 11 give 11 - 2 > 3 and 9 - 7
    // <= 12, so 10 lines. A level that is not reached gives a negative index, so without 0.97 the
    // loop below decides.
    if (i97 - i05 > 3)
        return (i90 - i80 <= 12 ? i90 : i80) + 1;
    for (size_t i = 0; i < profile.size(); ++i)
        if (static_cast<double>(profile[i]) > 0.001)
            return static_cast<int>(i) + 1;
    return 1;
}

// Appends one count per row, so counts must arrive empty for its index to equal the row; m must be
// 8-bit with one channel.
void BorderDetectFun::verticalProject(cv::Mat m, std::vector<int> *counts)
{
    for (int y = 0; y < m.rows; ++y) {
        const uchar *row = m.ptr<uchar>(y);
        int n = 0;
        for (int x = 0; x < m.cols; ++x)
            n += row[x] == 255;
        counts->push_back(n);
    }
}

void BorderDetectFun::detecBorder(cv::Mat m, bool right, int (*out)[4])
{
    std::vector<int> counts;
    verticalProject(m, &counts);
    const int n = static_cast<int>(counts.size());
    auto inBand = [&](int row) { return counts[row] >= 26 && counts[row] <= 44; };
    auto outOfBand = [&](int row) { return !inBand(row); };

    // The first run of rows in band from the top (row 0 on) and from the bottom (down to
    // row 1): where it starts and the row where it stops.
    int top = 0;
    int topEnd = 1;
    const int fromTop = firstWhere(0, n, 1, inBand);
    if (fromTop >= 0) {
        top = fromTop;
        const int stop = firstWhere(fromTop + 1, n, 1, outOfBand);
        // With rows 10 to 19 in band, top is 10 and topEnd 20, while the search from below gives
        // bottom 19 and bottomEnd 9.
        topEnd = stop < 0 ? n : stop;
    }
    int bottom = 1;
    int bottomEnd = 0;
    const int fromBottom = firstWhere(n - 1, 0, -1, inBand);
    if (fromBottom >= 0) {
        bottom = fromBottom;
        const int stop = firstWhere(fromBottom - 1, 0, -1, outOfBand);
        bottomEnd = stop < 0 ? 0 : stop;
    }

    // The outermost bright pixel of the top row on the chosen side.
    const uchar *row = (top < m.rows) ? m.ptr<uchar>(top) : nullptr;
    auto bright = [&](int c) { return row[c] > 100; };
    int first = 0;
    int last = 0;
    if (right) {
        const int c = row ? firstWhere(m.cols - 1, -1, -1, bright) : -1;
        // Without a bright pixel the picture's edge stands in. The ranges are not clamped, so they
        // can reach past the picture.
        const int x = c < 0 ? m.cols : c;
        first = x - 40;
        last = x + 5;
    } else {
        const int c = row ? firstWhere(0, m.cols, 1, bright) : -1;
        const int x = c < 0 ? 0 : c;
        first = x - 5;
        last = x + 40;
    }
    // The right side fills out[0] and out[1], the left out[2] and out[3], each as x from, x to, y
    // from, y to.
    const int k = right ? 0 : 1;
    const int recTop[4] = { first, last, top, topEnd };
    const int recBottom[4] = { first, last, bottomEnd, bottom };
    std::copy(recTop, recTop + 4, out[2 * k]);
    std::copy(recBottom, recBottom + 4, out[2 * k + 1]);
}

int BorderDetectFun::dataLimit(int value, int low, int high)
{
    if (value > high)
        return high;
    if (value < low)
        return low;
    return value;
}
