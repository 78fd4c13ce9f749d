#include "uprightorder.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace {

// Two sides this close to level alike (a page turned 32 to 58 degrees, more where it is seen
// at a slant): the print decides.
constexpr double kPrintDecides = 25.0;
// Lines of print: their rows' ink changes this many times more than their columns'.
constexpr double kLines = 1.6;

// The mean squared step between neighbours of a profile.
double steps(const cv::Mat &profile)
{
    const cv::Mat p = profile.reshape(1, 1);
    if (p.cols < 2)
        return 0.0;
    const cv::Mat d = p.colRange(1, p.cols) - p.colRange(0, p.cols - 1);
    return d.dot(d) / (p.cols - 1);
}

} // namespace

double rowsOverColumns(const cv::Mat &src, const std::array<cv::Point2d, 4> &c)
{
    if (src.empty() || src.depth() != CV_8U)
        return 1.0;
    const double w = (cv::norm(c[3] - c[0]) + cv::norm(c[2] - c[1])) / 2.0;
    const double h = (cv::norm(c[1] - c[0]) + cv::norm(c[2] - c[3])) / 2.0;
    // About 800 pixels along the longer side: the lines of body text stay apart.
    const double k = std::min(1.0, 800.0 / std::max({ w, h, 1.0 }));
    const int W = std::max(40, static_cast<int>(std::lround(w * k)));
    const int H = std::max(40, static_cast<int>(std::lround(h * k)));
    const cv::Point2f from[4]
        = { cv::Point2f(c[0]), cv::Point2f(c[1]), cv::Point2f(c[2]), cv::Point2f(c[3]) };
    const cv::Point2f to[4] = { { 0.0f, static_cast<float>(H - 1) },
                                { 0.0f, 0.0f },
                                { static_cast<float>(W - 1), 0.0f },
                                { static_cast<float>(W - 1), static_cast<float>(H - 1) } };
    cv::Mat page;
    cv::warpPerspective(src, page, cv::getPerspectiveTransform(from, to), cv::Size(W, H),
                        cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    if (page.channels() == 3)
        cv::cvtColor(page, page, cv::COLOR_BGR2GRAY);
    else if (page.channels() == 4)
        cv::cvtColor(page, page, cv::COLOR_BGRA2GRAY);
    // The page's middle: its edges, the desk and a curl's shade stay out.
    const cv::Mat inner = page(cv::Rect(W / 10, H / 10, W * 8 / 10, H * 8 / 10));
    cv::Mat ink;
    cv::adaptiveThreshold(inner, ink, 1, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV, 25, 12);
    cv::Mat rows, cols;
    cv::reduce(ink, rows, 1, cv::REDUCE_AVG, CV_64F);
    cv::reduce(ink, cols, 0, cv::REDUCE_AVG, CV_64F);
    const double eps = 1e-6;
    return (steps(rows) + eps) / (steps(cols) + eps);
}

std::array<cv::Point2d, 4> uprightOrder(std::array<cv::Point2d, 4> c, const cv::Mat &src,
                                        double toSource)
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
    auto from = [&](int s) -> std::array<cv::Point2d, 4> {
        return { c[s], c[(s + 1) % 4], c[(s + 2) % 4], c[(s + 3) % 4] };
    };
    // The other way the page could stand, its bottom side nearly as level.
    int other = -1;
    for (int s = 0; s < 4; ++s)
        if (s != least && turn[s] <= turn[least] + kPrintDecides
            && (other < 0 || turn[s] < turn[other]))
            other = s;
    if (other >= 0 && !src.empty()) {
        std::array<cv::Point2d, 4> inSource = from(least);
        for (cv::Point2d &p : inSource)
            p = (p + cv::Point2d(0.5, 0.5)) * toSource - cv::Point2d(0.5, 0.5);
        const double lines = rowsOverColumns(src, inSource);
        if (lines >= kLines)
            return from(least);
        if (lines <= 1.0 / kLines)
            return from(other);
    }
    auto standsUpright
        = [&](int s) { return cv::norm(c[(s + 3) % 4] - c[s]) <= cv::norm(c[(s + 1) % 4] - c[s]); };
    int start = least;
    for (int s = 0; s < 4; ++s)
        if (turn[s] <= turn[least] + 5.0 && standsUpright(s) && !standsUpright(start))
            start = s;
    return from(start);
}
