#include "core/rotatedbox.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <utility>

cv::RotatedRect RotatedBox::minAreaRect(cv::InputArray points)
{
    return toLegacy(cv::minAreaRect(points));
}

cv::RotatedRect RotatedBox::toLegacy(const cv::RotatedRect &box)
{
    cv::RotatedRect out = box;
    if (!std::isfinite(out.angle))
        return out;
    // Whole half turns first, so that huge angles take no long loop.
    out.angle = static_cast<float>(std::fmod(static_cast<double>(out.angle), 180.0));
    while (out.angle >= 0.0f) {
        out.angle -= 90.0f;
        std::swap(out.size.width, out.size.height);
    }
    while (out.angle < -90.0f) {
        out.angle += 90.0f;
        std::swap(out.size.width, out.size.height);
    }
    return out;
}

void RotatedBox::points(const cv::RotatedRect &box, cv::Point2f corners[4])
{
    toLegacy(box).points(corners);
}

std::vector<cv::Point2f> RotatedBox::points(const cv::RotatedRect &box)
{
    cv::Point2f corners[4];
    points(box, corners);
    return std::vector<cv::Point2f>(corners, corners + 4);
}

cv::RotatedRect RotatedBox::mainContourBox(const cv::Mat &mask)
{
    cv::RotatedRect box(cv::Point2f(0.0f, 0.0f), cv::Size2f(0.0f, 0.0f), 0.0f);
    if (mask.empty())
        return box;
    // The box about the set pixels (and a pixel of margin) is searched, the contours coming
    // out in the mask's own points. Outer contours only (a page mask's text holes are most of
    // the contours): the box of a hole, or of a region inside one, lies inside the box of the
    // region about it. It matches it only where that region is one pixel thin all round the
    // hole, and then both contours run along the same pixels: the same box.
    const cv::Rect set = cv::boundingRect(mask);
    if (set.empty())
        return box;
    const cv::Rect around = cv::Rect(set.x - 1, set.y - 1, set.width + 2, set.height + 2)
        & cv::Rect(0, 0, mask.cols, mask.rows);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(mask(around), contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE,
                     around.tl());
    int best = -1;
    int bestArea = -1;
    for (size_t i = 0; i < contours.size(); ++i) {
        const int area = cv::boundingRect(contours[i]).area();
        if (area > bestArea) {
            bestArea = area;
            best = static_cast<int>(i);
        }
    }
    if (best < 0)
        return box;
    return minAreaRect(contours[static_cast<size_t>(best)]);
}

float RotatedBox::uprightAngle(const cv::RotatedRect &box, float *width, float *height)
{
    float angle = box.angle;
    float w = box.size.width;
    float h = box.size.height;
    if (angle < -45.0f) {
        angle += 90.0f;
        std::swap(w, h);
    }
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
    return angle;
}
