// The order a page's corners are corrected in.
#pragma once

#include <opencv2/core.hpp>

#include <algorithm>
#include <array>
#include <cmath>

// The corners (in order around the page) as bottom-left, top-left, top-right, bottom-right,
// the bottom side the one nearest to running left to right across the picture. A page turned
// by about 45 degrees (two sides within 5 degrees of that) stands on its shorter side.
inline std::array<cv::Point2d, 4> uprightOrder(std::array<cv::Point2d, 4> c)
{
    double sum = 0.0;
    for (int i = 0; i < 4; ++i)
        sum += c[i].cross(c[(i + 1) % 4]);
    // Clockwise on the screen (rows down) as bottom-left, top-left, top-right, bottom-right are.
    if (sum < 0.0)
        std::reverse(c.begin(), c.end());
    double turn[4];
    for (int s = 0; s < 4; ++s) {
        const cv::Point2d bottom = c[(s + 3) % 4] - c[s];
        turn[s] = std::fabs(std::atan2(bottom.y, bottom.x)) * 180.0 / CV_PI;
    }
    const int least = static_cast<int>(std::min_element(turn, turn + 4) - turn);
    auto standsUpright
        = [&](int s) { return cv::norm(c[(s + 3) % 4] - c[s]) <= cv::norm(c[(s + 1) % 4] - c[s]); };
    int start = least;
    for (int s = 0; s < 4; ++s)
        if (turn[s] <= turn[least] + 5.0 && standsUpright(s) && !standsUpright(start))
            start = s;
    return { c[start], c[(start + 1) % 4], c[(start + 2) % 4], c[(start + 3) % 4] };
}
