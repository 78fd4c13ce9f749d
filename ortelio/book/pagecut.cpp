// RoughDetect: page contour, the working cut and deskew, the full-resolution cut.
#include "book/roughdetect.h"

#include "core/rotatedbox.h"
#include "core/warppart.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Rotation by whole degrees about centre (positive: counter-clockwise on the screen), float.
cv::Mat rotation(cv::Point2f centre, double degrees)
{
    cv::Mat m;
    cv::getRotationMatrix2D(centre, degrees, 1.0).convertTo(m, CV_32F);
    return m;
}

// Labels turned by m in place (black outside): only about the set ones and outside the
// columns skip, the rest is 0.
void turnLabels(cv::Mat labels, const cv::Mat &m, cv::Range skip)
{
    const cv::Rect set = cv::boundingRect(labels);
    if (set.empty())
        return;
    // Where the set box lands, and a margin for the interpolation's reach and the fixed-point
    // rounding of the inverse map.
    std::vector<cv::Point2f> corners {
        cv::Point2f(set.tl()), cv::Point2f(set.br()),
        cv::Point2f(static_cast<float>(set.x), static_cast<float>(set.y + set.height)),
        cv::Point2f(static_cast<float>(set.x + set.width), static_cast<float>(set.y))
    };
    cv::transform(corners, corners, m);
    const cv::Rect part = (cv::boundingRect(corners) + cv::Size(6, 6) - cv::Point(3, 3))
        & cv::Rect(0, 0, labels.cols, labels.rows);
    cv::Mat turned = cv::Mat::zeros(labels.size(), labels.type());
    const cv::Range sides[2] = { cv::Range(part.x, std::min(part.x + part.width, skip.start)),
                                 cv::Range(std::max(part.x, skip.end), part.x + part.width) };
    for (const cv::Range &side : sides) {
        if (side.size() <= 0)
            continue;
        const cv::Rect piece(side.start, part.y, side.size(), part.height);
        cv::Mat to = turned(piece);
        warpAffinePart(labels, to, m, piece);
    }
    turned.copyTo(labels);
}

} // namespace

cv::RotatedRect RoughDetect::counterDetect(cv::Mat mask)
{
    return RotatedBox::mainContourBox(mask);
}

int RoughDetect::cutAngle(cv::RotatedRect box, float *width, float *height)
{
    return static_cast<int>(RotatedBox::uprightAngle(box, width, height));
}

cv::Mat RoughDetect::imageCutandAdjust(cv::Mat workImage, cv::Mat pageMask, cv::Mat fingerLabels,
                                       cv::RotatedRect contourBox, cv::RotatedRect *cutBox,
                                       cv::Rect *cutRect)
{
    float boxW = 0.0f;
    float boxH = 0.0f;
    const int d = cutAngle(contourBox, &boxW, &boxH);
    const float cx = contourBox.center.x;
    const float cy = contourBox.center.y;
    const cv::Mat m = rotation(contourBox.center, d);

    const int rows = workImage.rows;
    const int cols = workImage.cols;
    // Of the turned pictures only what is read is made below (the mask's edge bands, the
    // labels where they can be set and are read, the cut); a turn by 0 degrees leaves every
    // pixel as it is.
    const int margin = 3 * (cols / 600) + 3;
    const int hw = static_cast<int>(boxW) / 2;
    const int hh = static_cast<int>(boxH) / 2;
    const int top = static_cast<int>(
        std::max(0.0f, cy - static_cast<float>(hh) - static_cast<float>(margin)));
    const int bottom = std::min(
        rows,
        static_cast<int>(std::min(static_cast<float>(rows),
                                  cy + static_cast<float>(hh) + static_cast<float>(margin))));
    int left = std::max(0, static_cast<int>(cx - static_cast<float>(hw)));
    int right = std::min(cols, static_cast<int>(cx + static_cast<float>(hw)));

    // Edge tightening: the first three columns from each side whose top and bottom bands
    // both hold page pixels.
    const int s = static_cast<int>(0.4 * (right - left));
    if (right - left >= 201 && bottom - top >= 201 && s >= 1) {
        const int b = static_cast<int>(0.2 * (bottom - top));
        // The bands are read between the box's sides only.
        cv::Mat mask = pageMask;
        if (d != 0) {
            mask = cv::Mat(rows, cols, CV_8UC1);
            for (const cv::Rect band : { cv::Rect(left, top, right - left, b),
                                         cv::Rect(left, bottom - b, right - left, b) }) {
                cv::Mat to = mask(band);
                warpAffinePart(pageMask, to, m, band);
            }
        }
        const auto both = [&](int x0, int x1) {
            return getRectWhitePiexNum(mask, x0, x1, top, top + b) > 30
                && getRectWhitePiexNum(mask, x0, x1, bottom - b, bottom) > 30;
        };
        const int leftFrom = left;
        for (int x = leftFrom; x < leftFrom + s; ++x)
            if (both(x, x + 3)) {
                left = x;
                break;
            }
        const int rightFrom = right;
        for (int x = rightFrom; x > rightFrom - s; --x)
            if (both(x - 3, x)) {
                right = x;
                break;
            }
    }

    const int l = std::max(left, 0);
    const int r = std::min(right, cols);
    const int bt = std::min(bottom, rows);
    // The finger strips read the labels beside the cut and in its outer eighths only.
    if (d != 0)
        turnLabels(fingerLabels, m,
                   cv::Range(l + (r - l) / 8, std::max(l + (r - l) / 8, r - (r - l) / 8)));
    cv::Mat cut;
    if (bt > top && r > l) {
        const cv::Rect part(l, top, r - l, bt - top);
        if (d != 0)
            warpAffinePart(workImage, cut, m, part);
        else
            cut = workImage(part).clone();
    }

    if (cutBox != nullptr && cutRect != nullptr) {
        *cutRect = cv::Rect(l, top, r - l, bt - top);
        // The cut's centre carried back into the unturned picture: turning about it gives
        // the same region, so the working cut, the full-resolution cut and every later use
        // of the page box agree on one region.
        const cv::Point2f mid(0.5f * static_cast<float>(l + r),
                              0.5f * static_cast<float>(top + bt));
        const double t = d * 3.141592653589793 / 180.0;
        const double ox = mid.x - cx;
        const double oy = mid.y - cy;
        cutBox->center = cv::Point2f(static_cast<float>(cx + std::cos(t) * ox - std::sin(t) * oy),
                                     static_cast<float>(cy + std::sin(t) * ox + std::cos(t) * oy));
        cutBox->angle = static_cast<float>(d);
    }
    return cut;
}

cv::Mat RoughDetect::imageCutandAdjustDirection(cv::Mat src, cv::RotatedRect cutBox,
                                                cv::Rect cutRect)
{
    return turnedPageCut(src, cutBox, cutRect, false);
}

cv::Mat RoughDetect::turnedPageCut(cv::Mat src, cv::RotatedRect cutBox, cv::Rect cutRect, bool kept,
                                   const std::vector<cv::Rect> &parts)
{
    pageBox = cv::RotatedRect(
        cutBox.center,
        cv::Size2f(static_cast<float>(cutRect.width), static_cast<float>(cutRect.height)),
        cutBox.angle);
    const int y0 = std::max(cutRect.y, 0);
    const int y1 = std::min(cutRect.y + cutRect.height, src.rows - 1);
    const int x0 = std::max(cutRect.x, 0);
    const int x1 = std::min(cutRect.x + cutRect.width, src.cols - 1);
    if (y1 <= y0 || x1 <= x0)
        return cv::Mat();
    cv::Mat cut;
    if (kept)
        cut = scratch(kFullCut, y1 - y0, x1 - x0, src.type());
    else if (!parts.empty())
        cut.create(y1 - y0, x1 - x0, src.type());
    const cv::Rect all(0, 0, x1 - x0, y1 - y0);
    std::vector<cv::Rect> turn { all };
    if (!parts.empty()) {
        turn.clear();
        for (const cv::Rect &p : parts)
            if (!(p & all).empty())
                turn.push_back(p & all);
    }
    for (const cv::Rect &r : turn) {
        cv::Mat part = cut.empty() ? cv::Mat() : cut(r);
        if (cutBox.angle == 0.0f) {
            src(r + cv::Point(x0, y0)).copyTo(part);
        } else {
            // Only the cut region is turned: the matrix moves its corner to the origin.
            cv::Mat m = rotation(cutBox.center, cutBox.angle);
            m.at<float>(0, 2) -= static_cast<float>(x0 + r.x);
            m.at<float>(1, 2) -= static_cast<float>(y0 + r.y);
            warpAffinePart(src, part, m, cv::Rect(cv::Point(0, 0), r.size()), cv::Scalar::all(0));
        }
        if (cut.empty())
            cut = part;
    }
    return cut;
}

void RoughDetect::getMaxThroughValue(cv::Mat colour, cv::Mat gray)
{
    if (colour.type() != CV_8UC3 || gray.type() != CV_8UC1 || colour.size() != gray.size())
        return;
    for (int y = 0; y < colour.rows; ++y) {
        const cv::Vec3b *c = colour.ptr<cv::Vec3b>(y);
        uchar *g = gray.ptr<uchar>(y);
        for (int x = 0; x < colour.cols; ++x)
            g[x] = std::max({ c[x][0], c[x][1], c[x][2] });
    }
}

int RoughDetect::getRectWhitePiexNum(cv::Mat mask, int x0, int x1, int y0, int y1)
{
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, mask.cols);
    y1 = std::min(y1, mask.rows);
    if (x0 >= x1 || y0 >= y1)
        return 0;
    return cv::countNonZero(mask(cv::Range(y0, y1), cv::Range(x0, x1)));
}

cv::Mat RoughDetect::binaryzation_Globle(cv::Mat image)
{
    cv::Mat mask;
    if (image.empty())
        return mask;
    cv::cvtColor(image, mask, image.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
    cv::threshold(mask, mask, 25, 255, cv::THRESH_BINARY);
    cv::medianBlur(mask, mask, 3);
    cv::erode(mask, mask, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)),
              cv::Point(-1, -1), 2);
    cv::dilate(mask, mask,
               cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 3), cv::Point(3, 2)),
               cv::Point(3, 2), 2);
    return mask;
}

int RoughDetect::BasicGlobalThreshold(const int *histogram, int first, int end)
{
    if (histogram == nullptr || end <= first)
        return first;
    const auto mean = [&](int a, int b) { // bins a .. b - 1; 0 when empty
        double sum = 0.0;
        double weighted = 0.0;
        for (int i = a; i < b; ++i) {
            sum += histogram[i];
            weighted += static_cast<double>(i) * histogram[i];
        }
        return sum > 0.0 ? weighted / sum : 0.0;
    };
    int t = static_cast<int>(mean(first, end));
    for (int guard = 0; guard < 256; ++guard) {
        const int next = static_cast<int>(0.5 * (mean(first, t + 1) + mean(t + 1, end)));
        if (next == t)
            break;
        t = next;
    }
    return t;
}

cv::Mat RoughDetect::cutImageBorder(cv::Mat grey, int *left, int *, int *top, int *)
{
    if (grey.empty() || grey.channels() != 1)
        return cv::Mat();
    const cv::Mat bright = grey > 30;
    std::vector<cv::Point> points;
    cv::findNonZero(bright, points);
    int l = 0;
    int t = 0;
    int r = 0;
    int b = 0;
    if (!points.empty()) {
        const cv::Rect box = cv::boundingRect(points);
        l = box.x;
        t = box.y;
        r = box.x + box.width - 1;
        b = box.y + box.height - 1;
    }
    if (left != nullptr)
        *left = l;
    if (top != nullptr)
        *top = t;
    if (r <= l || b <= t)
        return cv::Mat();
    return grey(cv::Range(t, b), cv::Range(l, r)).clone();
}

void RoughDetect::imageCutandAdjust_findLRBorderline(cv::Mat mask, int *leftLine, int *rightLine,
                                                     int *firstColumn, int *lastColumn)
{
    int left = 0;
    int right = 0;
    int first = 0;
    int last = 0;
    if (!mask.empty() && mask.type() == CV_8UC1) {
        const int rows = mask.rows;
        const int cols = mask.cols;
        const int h = static_cast<int>(0.15 * rows);
        const int limit = 25 * (cols / 600) + 25;
        // Per column: any set pixel, set pixels in the top band, in the bottom band.
        std::vector<int> any(static_cast<size_t>(cols), 0);
        std::vector<int> top(static_cast<size_t>(cols), 0);
        std::vector<int> bottom(static_cast<size_t>(cols), 0);
        for (int y = 0; y < rows; ++y) {
            const uchar *m = mask.ptr<uchar>(y);
            for (int x = 0; x < cols; ++x) {
                if (m[x] == 0)
                    continue;
                any[static_cast<size_t>(x)] = 1;
                top[static_cast<size_t>(x)] += y < h;
                bottom[static_cast<size_t>(x)] += y >= rows - h;
            }
        }
        const auto setFirst = std::find(any.begin(), any.end(), 1);
        if (setFirst != any.end()) {
            first = static_cast<int>(setFirst - any.begin());
            last = cols - 1
                - static_cast<int>(std::find(any.rbegin(), any.rend(), 1) - any.rbegin());
        }
        // Both bands set in the column, and more than limit band pixels in eight columns.
        const auto line = [&](int x, int from, int to) {
            if (top[static_cast<size_t>(x)] == 0 || bottom[static_cast<size_t>(x)] == 0)
                return false;
            int sum = 0;
            for (int k = std::max(from, 0); k <= std::min(to, cols - 1); ++k)
                sum += top[static_cast<size_t>(k)] + bottom[static_cast<size_t>(k)];
            return sum > limit;
        };
        for (int x = first; x < last; ++x)
            if (line(x, x, x + 7)) {
                left = x;
                break;
            }
        for (int x = last; x > first; --x)
            if (line(x, x - 7, x)) {
                right = x;
                break;
            }
    }
    if (leftLine != nullptr)
        *leftLine = left;
    if (rightLine != nullptr)
        *rightLine = right;
    if (firstColumn != nullptr)
        *firstColumn = first;
    if (lastColumn != nullptr)
        *lastColumn = last;
}

namespace {

// Per column of a one-channel mask: first and last set row (0 when none) and their difference.
struct ColumnProfiles
{
    std::vector<int> top;
    std::vector<int> bottom;
    std::vector<int> height;
    explicit ColumnProfiles(const cv::Mat &mask)
        : top(static_cast<size_t>(mask.cols), 0)
        , bottom(static_cast<size_t>(mask.cols), 0)
        , height(static_cast<size_t>(mask.cols), 0)
    {
        std::vector<char> seen(static_cast<size_t>(mask.cols), 0);
        for (int y = 0; y < mask.rows; ++y) {
            const uchar *m = mask.ptr<uchar>(y);
            for (int x = 0; x < mask.cols; ++x)
                if (m[x] != 0) {
                    if (!seen[static_cast<size_t>(x)])
                        top[static_cast<size_t>(x)] = y;
                    seen[static_cast<size_t>(x)] = 1;
                    bottom[static_cast<size_t>(x)] = y;
                }
        }
        for (size_t x = 0; x < height.size(); ++x)
            height[x] = bottom[x] - top[x];
    }
    int h(int x) const { return height[static_cast<size_t>(x)]; }
};

// The page edge from the middle column outwards (dir +1: right, -1: left): the first column
// that stands clearly above the column ten further out (or that one is empty), whose ten
// columns outwards mostly fall away (empty, under a quarter of the rows, or above their outer
// neighbour), and that stands above the column five further out. -1 when none does.
int pageEdge(const ColumnProfiles &p, int rows, int dir)
{
    const int cols = static_cast<int>(p.height.size());
    for (int c = cols / 2; dir > 0 ? c <= cols - 11 : c >= 11; c += dir) {
        if (p.h(c + 10 * dir) != 0 && p.h(c) - p.h(c + 10 * dir) <= 45)
            continue;
        int falling = 0;
        for (int k = 0; k < 10; ++k) {
            const int j = c + k * dir;
            falling += p.h(j) == 0 || p.h(j) < rows / 4 || p.h(j) > p.h(j + dir);
        }
        if (falling >= 8 && p.h(c) - p.h(c + 5 * dir) > 22)
            return c;
    }
    return -1;
}

// Left and right page edge of a mask's profiles; where no edge stands out, the outermost set
// column. False when the mask holds nothing.
bool pageEdges(const ColumnProfiles &p, int rows, int *left, int *right)
{
    const int cols = static_cast<int>(p.height.size());
    int first = -1, last = -1;
    for (int x = 0; x < cols; ++x)
        if (p.h(x) > 0) {
            last = x;
            if (first < 0)
                first = x;
        }
    if (first < 0)
        return false;
    *right = pageEdge(p, rows, 1);
    *left = pageEdge(p, rows, -1);
    if (*right < 0)
        *right = last;
    if (*left < 0)
        *left = first;
    return *left < *right;
}

// The page's tilt in whole degrees, read from its outer side beyond the right edge: along the
// top profile when it changes more than the bottom one over ten columns, else the bottom one,
// over the run of columns where it keeps moving steeply the same way. 0 when there is none, or
// when a short run gives more than 20 degrees.
int pageTurn(const ColumnProfiles &p, int right)
{
    const int cols = static_cast<int>(p.height.size());
    int reach = right;
    for (int j = right + 1; j <= std::min(right + 10, cols - 1) && p.h(j) > 0; ++j)
        reach = j;
    const auto change = [&](const std::vector<int> &v) {
        return std::abs(v[static_cast<size_t>(reach)] - v[static_cast<size_t>(right)]);
    };
    const bool useTop = change(p.bottom) < change(p.top);
    const std::vector<int> &v = useTop ? p.top : p.bottom;
    const auto at = [&](int x) { return v[static_cast<size_t>(x)]; };
    // The slanted side starts where the profile first moves by more than a pixel.
    int start = right;
    while (start + 1 < cols && p.h(start + 1) > 0 && std::abs(at(start + 1) - at(start)) < 2)
        ++start;
    if (start + 1 >= cols || p.h(start + 1) == 0)
        return 0;
    const int dir = at(start + 1) > at(start) ? 1 : -1;
    int end = start + 1;
    while (end + 1 < cols && p.h(end + 1) > 0 && (at(end + 1) - at(end)) * dir > 0)
        ++end;
    const int run = end - start;
    const int rise = at(end) - at(start);
    const int t = static_cast<int>(std::atan(static_cast<double>(rise) / run) * 180.0 / 3.1416
                                   + (useTop ? -90.0 : 90.0));
    return std::abs(t) <= 20 || run >= 15 ? t : 0;
}

} // namespace

cv::Mat RoughDetect::getCounter(cv::Mat mask, cv::Mat image)
{
    if (mask.empty() || mask.type() != CV_8UC1 || image.empty() || image.size() != mask.size()
        || mask.cols < 23)
        return cv::Mat();
    const int rows = mask.rows;
    const int cols = mask.cols;
    ColumnProfiles profiles(mask);
    int left = 0, right = 0;
    if (!pageEdges(profiles, rows, &left, &right))
        return cv::Mat();
    const int turn = pageTurn(profiles, right);
    cv::Mat turnedMask = mask;
    cv::Mat turned = image;
    if (turn != 0) {
        const cv::Mat m = cv::getRotationMatrix2D(
            cv::Point2f(cols * 0.5f + 0.5f, rows * 0.5f + 0.5f), turn, 1.0);
        cv::warpAffine(mask, turnedMask, m, mask.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                       cv::Scalar());
        cv::warpAffine(image, turned, m, image.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                       cv::Scalar::all(0));
        // The upright page's sides stand elsewhere than the slanted ones: found again.
        profiles = ColumnProfiles(turnedMask);
        if (!pageEdges(profiles, rows, &left, &right))
            return cv::Mat();
    }
    int top = 100000, bottom = -1;
    for (int x = left; x <= right; ++x)
        if (profiles.h(x) > 0
            || turnedMask.at<uchar>(profiles.top[static_cast<size_t>(x)], x) != 0) {
            top = std::min(top, profiles.top[static_cast<size_t>(x)]);
            bottom = std::max(bottom, profiles.bottom[static_cast<size_t>(x)]);
        }
    if (bottom < top)
        return cv::Mat();
    return turned(cv::Range(top, bottom + 1), cv::Range(left, right + 1)).clone();
}
