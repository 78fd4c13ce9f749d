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
