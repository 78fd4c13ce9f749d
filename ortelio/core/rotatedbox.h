// Rotated boxes in the angle convention the library's rules were written for.
//
// cv::minAreaRect reports angles in (0, 90] since OpenCV 4.5.1; the library's rules expect
// the earlier convention: angle in [-90, 0), width along the direction of the angle. A box
// has exactly one such form, so converting changes only angle and the order of width and
// height, and with them the order of the corners. Every box and corner list the library
// takes from minAreaRect goes through these functions.
#pragma once

#include <opencv2/core.hpp>

#include <vector>

class RotatedBox
{
public:
    // The minimum-area box of a point set (cv::Point or cv::Point2f), angle in [-90, 0).
    static cv::RotatedRect minAreaRect(cv::InputArray points);

    // The same box with its angle brought into [-90, 0); width and height swap with each
    // quarter turn.
    static cv::RotatedRect toLegacy(const cv::RotatedRect &box);

    // The four corners of the box in the legacy form, in cv::RotatedRect::points order.
    static void points(const cv::RotatedRect &box, cv::Point2f corners[4]);
    static std::vector<cv::Point2f> points(const cv::RotatedRect &box);

    // The turn that stands a legacy box upright: its angle, plus 90 below -45 degrees, in
    // [-45, 45); *width and *height receive the sides along and across that angle.
    static float uprightAngle(const cv::RotatedRect &box, float *width, float *height);

    // Box of a mask's main contour: of all contours (list mode, simple chains), the first with
    // the largest upright bounding rectangle. All zero without a contour.
    static cv::RotatedRect mainContourBox(const cv::Mat &mask);
};
