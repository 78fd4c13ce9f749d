/*
 * Finds the dominant region of a mask with its rotated box, tests whether that region survives the
 * removal of red pixels, and maps sizes, rectangles and boxes between a picture and its work copy.
 * Both region functions go through listContours and then largestByBoundingArea, so they pick by
 * the same rule. The scale from workScale multiplies on the way to the work copy and divides on
 * the way back, in toFullSize and boxMask. Nothing is kept between calls.
 */
#include "colour/regionutil.h"

#include "core/rotatedbox.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace colour {

Contours listContours(cv::Mat mask)
{
    // The outermost rows and columns count as background, as they always have for these
    // modes: a region touching the frame ends one pixel inside it.
    if (mask.rows > 0 && mask.cols > 0) {
        // A mask of one or two rows or columns is cleared entirely here and gives an empty list.
        mask.row(0).setTo(0);
        mask.row(mask.rows - 1).setTo(0);
        mask.col(0).setTo(0);
        mask.col(mask.cols - 1).setTo(0);
    }
    Contours contours;
    cv::findContours(mask, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
    return contours;
}

int largestByBoundingArea(const Contours &contours)
{
    int best = -1;
    int bestArea = 0;
    for (size_t i = 0; i < contours.size(); ++i) {
        const cv::Rect r = cv::boundingRect(contours[i]);
        const int area = r.width * r.height;
        // The strict comparison keeps the earlier contour on a tie.
        if (best < 0 || area > bestArea) {
            best = static_cast<int>(i);
            bestArea = area;
        }
    }
    return best;
}

cv::Rect effectRegion(const cv::Size &size, CvRect *rect)
{
    if (rect->height >= 501 && rect->width >= 501) {
        // Clipping can make the margin uneven: x = 4 and width 600 in a picture 1000 wide give x0
        // = 0 and x1 = 614.
        const int x0 = std::max(rect->x - 10, 0);
        const int y0 = std::max(rect->y - 10, 0);
        const int x1 = std::min(rect->x + rect->width + 10, size.width);
        const int y1 = std::min(rect->y + rect->height + 10, size.height);
        if (x1 <= x0 || y1 <= y0) // a rectangle outside the picture selects nothing of it
            return cv::Rect(0, 0, size.width, size.height);
        *rect = cvRect(x0, y0, x1 - x0, y1 - y0);
        return cv::Rect(x0, y0, x1 - x0, y1 - y0);
    }
    return cv::Rect(0, 0, size.width, size.height);
}

float workScale(const cv::Size &size)
{
    // Smaller pictures are enlarged: a longer side of 1000 gives 1.5, one of 4000 gives 0.375.
    return static_cast<float>(1500.0 / std::max(size.width, size.height));
}

cv::Size workSize(const cv::Size &size, float scale)
{
    // A picture more than 1500 times longer than wide would get a zero side.
    const int w = static_cast<int>(static_cast<float>(size.width) * scale);
    const int h = static_cast<int>(static_cast<float>(size.height) * scale);
    return cv::Size(std::max(w, 1), std::max(h, 1));
}

CvRect toFullSize(const CvRect &rect, float scale)
{
    // Position and size are truncated separately, so the far edge can fall short: x = 100 and
    // width 100 at 0.375 give 266 + 266 = 532, though 200 / 0.375 is 533.3.
    const double s = scale;
    return cvRect(static_cast<int>(rect.x / s), static_cast<int>(rect.y / s),
                  static_cast<int>(rect.width / s), static_cast<int>(rect.height / s));
}

CvBox2D largestRegion(cv::Mat foreground, CvRect *rect, bool *notRectangular)
{
    const Contours contours = listContours(foreground);
    const int best = largestByBoundingArea(contours);
    if (best < 0)
        return zeroBox();

    const cv::Rect bounds = cv::boundingRect(contours[best]);
    *rect = cvRect(bounds.x, bounds.y, bounds.width, bounds.height);

    // Only the chosen contour is drawn back, so holes inside it are filled and count as region
    // below.
    foreground.setTo(0);
    cv::drawContours(foreground, contours, best, cv::Scalar(255), cv::FILLED, cv::LINE_8);

    const CvBox2D box = cvBox2D(RotatedBox::minAreaRect(contours[best]));
    const int count = cv::countNonZero(foreground);
    const float area = box.size.height * box.size.width;
    const float ratio = static_cast<float>(count / static_cast<double>(area));
    *notRectangular = 0.99999 > ratio; // false for NaN
    return box;
}

bool staysWholeWithoutRed(const cv::Mat &colour, const cv::Mat &mask, CvBox2D box)
{
    // A cv::Mat copy shares its pixels, so without the clone the red removal and listContours
    // would change the caller's mask.
    cv::Mat m = mask.clone();
    for (int r = 0; r < m.rows; ++r) {
        const cv::Vec3b *c = colour.ptr<cv::Vec3b>(r);
        uchar *mr = m.ptr<uchar>(r);
        for (int x = 0; x < m.cols; ++x) {
            const int b = c[x][0], g = c[x][1], red = c[x][2];
            // Both differences must reach 16: BGR (100, 110, 126) is cleared, (100, 111, 126)
            // stays.
            if (red - b >= 16 && red - g >= 16 && mr[x] != 0)
                mr[x] = 0;
        }
    }
    const Contours contours = listContours(m);
    const int best = largestByBoundingArea(contours);
    float w2 = 0.0f, h2 = 0.0f;
    if (best >= 0) {
        const cv::RotatedRect inner = RotatedBox::minAreaRect(contours[best]);
        w2 = inner.size.width;
        h2 = inner.size.height;
    }
    // Box areas are compared, not pixel counts: red inside the region costs nothing, while losing
    // 80 of 1000 columns along one side gives 0.92 and fails.
    const float ratio = (h2 * w2) / (box.size.height * box.size.width);
    return ratio > 0.93; // false for NaN
}

cv::Mat boxMask(const cv::Size &size, CvBox2D box, float scale)
{
    cv::Mat result = cv::Mat::zeros(size, CV_8UC1);
    // One scale serves both axes, so the angle carries over unchanged.
    const cv::RotatedRect full(cv::Point2f(box.center.x / scale, box.center.y / scale),
                               cv::Size2f(box.size.width / scale, box.size.height / scale),
                               box.angle);
    cv::Point2f corners[4];
    full.points(corners);
    cv::Point quad[4];
    for (int i = 0; i < 4; ++i)
        quad[i] = cv::Point(cvRound(corners[i].x), cvRound(corners[i].y));
    const cv::Point *polys[1] = { quad };
    const int counts[1] = { 4 };
    cv::fillPoly(result, polys, counts, 1, cv::Scalar(255), cv::LINE_8, 0);
    return result;
}

CvBox2D zeroBox()
{
    return cvBox2D(cvPoint2D32f(0.0, 0.0), cvSize2D32f(0.0, 0.0), 0.0f);
}

void maxOfChannels(const cv::Mat &colour, cv::Mat target)
{
    // Rows are written through the shared pixels, so target must already be allocated at colour's
    // size.
    for (int r = 0; r < colour.rows; ++r) {
        const cv::Vec3b *p = colour.ptr<cv::Vec3b>(r);
        uchar *t = target.ptr<uchar>(r);
        for (int c = 0; c < colour.cols; ++c)
            t[c] = std::max(p[c][0], std::max(p[c][1], p[c][2]));
    }
}

} // namespace colour
