#include "edgesupport.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Grey at the nearest pixel, or -1 outside the picture.
int at(const cv::Mat &grey, cv::Point2f p)
{
    const int x = cvRound(p.x);
    const int y = cvRound(p.y);
    if (x < 0 || y < 0 || x >= grey.cols || y >= grey.rows)
        return -1;
    return grey.at<uchar>(y, x);
}

// Step across the side at p with outward normal n, or 0 when the outside leaves the picture.
int step(const cv::Mat &grey, cv::Point2f p, cv::Point2f n)
{
    int outside = 0;
    for (int d = 3; d <= 6; ++d) {
        const int g = at(grey, p + n * static_cast<float>(d));
        if (g < 0)
            return 0;
        outside += g;
    }
    int inside = 0;
    for (int d = 2; d <= 24; ++d)
        inside = std::max(inside, at(grey, p - n * static_cast<float>(d)));
    return inside - outside / 4;
}

} // namespace

int supportedSides(const cv::Mat &grey, const cv::Point2f *P)
{
    int supported = 0;
    const cv::Point2f centre = (P[0] + P[1] + P[2] + P[3]) * 0.25f;
    for (int i = 0; i < 4; ++i) {
        const cv::Point2f a = P[i];
        const cv::Point2f b = P[(i + 1) % 4];
        const cv::Point2f d = b - a;
        const float length = std::sqrt(d.dot(d));
        if (!(length >= 1.0f))
            continue;
        cv::Point2f n(d.y / length, -d.x / length);
        if (n.dot((a + b) * 0.5f - centre) < 0.0f)
            n = -n;
        // Samples over the middle 80 % of the side, about one per 4 pixels.
        const int count = std::clamp(static_cast<int>(length / 4.0f), 8, 64);
        std::vector<int> steps(count);
        for (int k = 0; k < count; ++k)
            steps[k] = step(grey, a + d * (0.1f + 0.8f * (k + 0.5f) / count), n);
        std::nth_element(steps.begin(), steps.begin() + count / 2, steps.end());
        if (steps[count / 2] >= kEdgeStep)
            ++supported;
    }
    return supported;
}
