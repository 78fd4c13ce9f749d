// The laser path's results checked before they are reported: the pages must have the size of
// the book box the finger detector traces, and the split between them must lie in the spine
// band of that box where no text line crosses it. A result that fails is no result (-2).
#include "laser/redlinedell.h"

#include "book/flatpage.h"
#include "book/textcrossing.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A laser page's print: within flatpage's bend over the whole page, at most this tilt
// (degrees).
constexpr double kLaserTurn = 0.6;
// Lines that bow one way in the top half of a page and the other way in the bottom half read
// nearly straight over the whole height: each half is measured on its own, and reads about
// half of the lines' largest distance from straight (rows, or this share of the page's rows
// where that is more: 1.6 rows is about 3 px on a page of 1000 rows).
constexpr double kLaserHalfBend = 1.6;
constexpr double kLaserHalfBendShare = 0.0015;
// A crop of the photo is not flattened: it is a page only of a book that lies flat.
constexpr double kCropHalfBend = 1.0;
constexpr double kCropHalfBendShare = 0.001;
// The print is followed to this share of the page's width from each side.
constexpr double kToTheSide = 0.02;
// A bend confined to a side (where the page stood up from the gutter, or curled at its outer
// edge) shows over few bands of the whole width: each side's strip, this share of the width,
// is followed on its own in narrower bands. Straight pages read under half a row there.
constexpr double kSideStrip = 0.24;
constexpr double kSideHalfBend = 1.0;
constexpr double kSideHalfBendShare = 0.0007;

// Both pages' print turned the same way by this much (degrees) and agreeing this closely:
// the spine's line was taken off upright, and the pages are turned back (a smaller turn is
// left: turning resamples the page once more, which costs some reading).
constexpr double kLeastTurnBack = 0.4;
constexpr double kMostTurnBack = 2.0;
constexpr double kTurnsAgree = 0.3;

// Half width of the spine band about the book box's centre, as a share of the book's width.
constexpr float kSpineBand = 0.06f;
// A page's width and height against the book box's (half its width for one page of two).
constexpr float kSmallestPage = 0.6f;
constexpr float kLargestPage = 1.6f;

// The larger of flatpage::printBend's bends over all of columns [x0, x1) in the top and the
// bottom half of grey.
double halvesAcross(const cv::Mat &grey, int x0, int x1)
{
    const int half = grey.rows / 2;
    return std::max(flatpage::printBend(grey(cv::Range(0, half), cv::Range(x0, x1)), 1.0),
                    flatpage::printBend(grey(cv::Range(half, grey.rows), cv::Range(x0, x1)), 1.0));
}

bool fits(const cv::Mat &page, float width, float height)
{
    if (page.empty() || !(width > 0.0f) || !(height > 0.0f))
        return false;
    const float w = page.cols / width;
    const float h = page.rows / height;
    return w >= kSmallestPage && w <= kLargestPage && h >= kSmallestPage && h <= kLargestPage;
}

} // namespace

cv::RotatedRect RedLineDell::traceBookBox(cv::Mat src, cv::Size workSize, bool useCot)
{
    cv::Mat work;
    cv::resize(src, work, workSize, 0, 0, cv::INTER_LINEAR);
    cv::Mat fingerMask = cv::Mat::zeros(workSize, CV_8UC1);
    const float scale = static_cast<float>(static_cast<double>(workSize.height) / src.rows);
    // fillMode 0: the fingers are found, nothing is painted.
    if (bookDetect.machineType == 2)
        return useCot ? bookDetect.detectFingerCot_K9Z(src, work, fingerMask, scale, 0)
                      : bookDetect.detectFinger_K9Z(src, work, fingerMask, scale, 0);
    return useCot ? bookDetect.detectFingerCot(src, work, fingerMask, scale, 0)
                  : bookDetect.detectFinger(src, work, fingerMask, scale, 0);
}

cv::Size2f RedLineDell::bookSize(cv::RotatedRect box, double scaleX, double scaleY)
{
    const float across = std::max(box.size.width, box.size.height);
    const float along = std::min(box.size.width, box.size.height);
    return { static_cast<float>(across * scaleX), static_cast<float>(along * scaleY) };
}

bool RedLineDell::inSpineBand(float x, cv::RotatedRect box)
{
    const float across = std::max(box.size.width, box.size.height);
    return across > 0.0f && std::fabs(x - box.center.x) <= kSpineBand * across;
}

bool RedLineDell::pagesFitBook(const cv::Mat &whole, const cv::Mat &left, const cv::Mat &right,
                               int splitPages, cv::Size2f book)
{
    if (splitPages == 0)
        return fits(whole, book.width, book.height);
    return fits(left, 0.5f * book.width, book.height)
        && fits(right, 0.5f * book.width, book.height);
}

bool RedLineDell::textCrossesSplit(cv::Mat picture, int column, int reach)
{
    cv::Mat grey;
    if (picture.channels() == 3)
        cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
    else
        grey = picture;
    // A gutter is a narrow band that text lines don't cross; print that leans (a turned
    // book's columns) may come close to the split without crossing the gutter beside it.
    for (int c = column - reach; c <= column + reach; ++c)
        if (textcrossing::crossedShare(grey, c - 3, c + 4) <= textcrossing::kMostCrossed)
            return false;
    return true;
}

double RedLineDell::printTurn(const cv::Mat &grey)
{
    const int R = grey.rows, C = grey.cols;
    if (R < 100 || C < 100)
        return 0.0;
    // Ink profile over the middle rows of each band: 255 - mean grey per row, mean removed.
    const int y0 = R / 10, y1 = R * 9 / 10;
    const auto profile = [&](int x0, int x1) {
        cv::Mat mean;
        cv::reduce(grey(cv::Range(y0, y1), cv::Range(x0, x1)), mean, 1, cv::REDUCE_AVG, CV_64F);
        mean = 255.0 - mean;
        mean -= cv::mean(mean)[0];
        return mean;
    };
    const cv::Mat a = profile(C / 5, C * 2 / 5);
    const cv::Mat b = profile(C * 3 / 5, C * 4 / 5);
    const int reach = std::max(3, R / 25);
    double best = 0.0;
    int shift = 0;
    for (int s = -reach; s <= reach; ++s) {
        const int from = std::max(0, -s), to = std::min(a.rows, a.rows - s);
        if (to - from < a.rows / 2)
            continue;
        const double dot = a.rowRange(from, to).dot(b.rowRange(from + s, to + s));
        if (dot > best) {
            best = dot;
            shift = s;
        }
    }
    if (best <= 0.0)
        return 0.0;
    // Sub-row shift from the two neighbours of the best one.
    const auto at = [&](int s) {
        const int from = std::max(0, -s), to = std::min(a.rows, a.rows - s);
        return a.rowRange(from, to).dot(b.rowRange(from + s, to + s));
    };
    double offset = shift;
    if (shift > -reach && shift < reach) {
        const double l = at(shift - 1), m = best, r = at(shift + 1);
        const double d = l - 2.0 * m + r;
        if (d < 0.0)
            offset += 0.5 * (l - r) / d;
    }
    return std::atan2(offset, 0.4 * C) * 180.0 / 3.14159265358979;
}

double RedLineDell::commonTurn(const cv::Mat &left, const cv::Mat &right)
{
    if (left.empty() || right.empty())
        return 0.0;
    cv::Mat a, b;
    cv::cvtColor(left, a, cv::COLOR_BGR2GRAY);
    cv::cvtColor(right, b, cv::COLOR_BGR2GRAY);
    const double ta = printTurn(a), tb = printTurn(b);
    const double mean = 0.5 * (ta + tb);
    if (std::fabs(ta - tb) > kTurnsAgree || std::fabs(mean) < kLeastTurnBack
        || std::fabs(mean) > kMostTurnBack || std::fabs(ta) < 0.5 * kLeastTurnBack
        || std::fabs(tb) < 0.5 * kLeastTurnBack)
        return 0.0;
    return mean;
}

void RedLineDell::turnPage(cv::Mat &page, double degrees)
{
    if (page.empty() || degrees == 0.0)
        return;
    const cv::Point2f centre(0.5f * static_cast<float>(page.cols - 1),
                             0.5f * static_cast<float>(page.rows - 1));
    cv::Mat turned;
    cv::warpAffine(page, turned, cv::getRotationMatrix2D(centre, degrees, 1.0), page.size(),
                   cv::INTER_CUBIC, cv::BORDER_REPLICATE);
    page = turned;
}

bool RedLineDell::darkAtSides(const cv::Mat &page)
{
    constexpr int kEdge = 3;
    const int cx = std::max(2, page.cols * 15 / 1000), cy = std::max(2, page.rows * 15 / 1000);
    if (page.cols <= 2 * (cx + kEdge) || page.rows <= 2 * (cy + kEdge))
        return true;
    cv::Mat grey;
    if (page.channels() == 3)
        cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    else
        grey = page;
    const cv::Mat dark = grey < 100;
    const int W = page.cols, H = page.rows;
    return cv::countNonZero(dark.colRange(kEdge, kEdge + cx)) * 20 > cx * H
        || cv::countNonZero(dark.colRange(W - kEdge - cx, W - kEdge)) * 20 > cx * H
        || cv::countNonZero(dark.rowRange(kEdge, kEdge + cy)) * 20 > cy * W
        || cv::countNonZero(dark.rowRange(H - kEdge - cy, H - kEdge)) * 20 > cy * W;
}

double RedLineDell::halvesBend(const cv::Mat &grey)
{
    const int side = static_cast<int>(kToTheSide * grey.cols);
    return halvesAcross(grey, side, grey.cols - side);
}

double RedLineDell::sidesBend(const cv::Mat &grey)
{
    const int side = static_cast<int>(kToTheSide * grey.cols);
    const int strip = static_cast<int>(kSideStrip * grey.cols);
    if (strip <= 0)
        return 0.0;
    return std::max(halvesAcross(grey, side, side + strip),
                    halvesAcross(grey, grey.cols - side - strip, grey.cols - side));
}

double RedLineDell::pageBend(const cv::Mat &page, bool crop)
{
    if (page.empty())
        return std::numeric_limits<double>::infinity();
    cv::Mat grey;
    if (page.channels() == 3)
        cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    else
        grey = page;
    const double rows = grey.rows;
    const double halves = halvesBend(grey);
    const double halfLimit = crop ? std::max(kCropHalfBend, kCropHalfBendShare * rows)
                                  : std::max(kLaserHalfBend, kLaserHalfBendShare * rows);
    const double sideLimit
        = std::min(halfLimit, std::max(kSideHalfBend, kSideHalfBendShare * rows));
    if (!flatpage::printStraight(grey) || !(std::fabs(printTurn(grey)) <= kLaserTurn)
        || !(halves <= halfLimit) || !(sidesBend(grey) <= sideLimit))
        return std::numeric_limits<double>::infinity();
    // Pages of other sizes compare by their bend's share of their height.
    return halves / std::max(1.0, rows / 1000.0);
}

bool RedLineDell::laserPageStraight(const cv::Mat &page, bool crop)
{
    return std::isfinite(pageBend(page, crop));
}

double RedLineDell::pagesBend(const cv::Mat &whole, const cv::Mat &left, const cv::Mat &right,
                              bool *darkSides)
{
    // The pages given, or both halves of the spread side by side.
    cv::Mat a = left, b = right;
    if (a.empty() && b.empty()) {
        if (whole.empty())
            return std::numeric_limits<double>::infinity();
        a = whole.colRange(0, whole.cols / 2);
        b = whole.colRange(whole.cols / 2, whole.cols);
    }
    double worst = 0.0;
    bool dark = false;
    for (const cv::Mat *page : { &a, &b })
        if (!page->empty()) {
            worst = std::max(worst, pageBend(*page, false));
            dark = dark || darkAtSides(*page);
        }
    if (darkSides != nullptr)
        *darkSides = dark;
    return worst;
}
