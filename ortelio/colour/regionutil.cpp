#include "colour/regionutil.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace colour {

Contours listContours(const cv::Mat &mask)
{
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
    const double s = scale;
    return cvRect(static_cast<int>(rect.x / s), static_cast<int>(rect.y / s),
                  static_cast<int>(rect.width / s), static_cast<int>(rect.height / s));
}

CvBox2D zeroBox()
{
    return cvBox2D(cvPoint2D32f(0.0, 0.0), cvSize2D32f(0.0, 0.0), 0.0f);
}

} // namespace colour
