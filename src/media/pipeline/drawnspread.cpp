// The drawn spread: page outline, text lines and gutter shadow, in fractions of the frame.

#include "pipeline/drawnspread.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace pipeline {

namespace {

// Outer page edges and spine, as fractions of the width.
constexpr double kOuterLeft = 0.08, kOuterRight = 0.92, kSpine = 0.5;

// The top edge at column x, in rows: highest at the outer edges, dipping into the gutter, with
// a slight crest where the sheet rises from it. The bottom edge mirrors it.
double topEdge(double x, cv::Size size)
{
    const double half = (kSpine - kOuterLeft) * size.width;
    const double d = std::min(1.0, std::abs(x - kSpine * size.width) / half);
    return size.height * (0.08 + 0.03 * std::exp(-d / 0.15) - 0.008 * std::sin(CV_PI * d));
}

double bottomEdge(double x, cv::Size size)
{
    return size.height - 1 - topEdge(x, size);
}

} // namespace

cv::Mat drawnSpread(cv::Size size)
{
    if (size.width < 16 || size.height < 16)
        return cv::Mat();
    cv::Mat spread(size, CV_8UC3, cv::Scalar(22, 23, 22));
    const double w = size.width;

    // The pages' outline, one point every few columns.
    const int step = std::max(2, size.width / 400);
    std::vector<cv::Point> outline;
    for (int x = int(kOuterLeft * w); x <= int(kOuterRight * w); x += step)
        outline.emplace_back(x, int(topEdge(x, size)));
    for (int x = int(kOuterRight * w); x >= int(kOuterLeft * w); x -= step)
        outline.emplace_back(x, int(bottomEdge(x, size)));
    cv::fillPoly(spread, std::vector<std::vector<cv::Point>> { outline }, cv::Scalar(226, 233, 237),
                 cv::LINE_8);

    // Full lines of short words on each page, following its curl, clear of the margins and
    // the gutter. The gaps stay narrow: the path's flat-page check follows every line across
    // the page in narrow bands, and a band where a line shows no ink reads as a bent line.
    const int thickness = std::max(2, size.height / 400);
    std::uint32_t seed = 12345;
    auto next = [&seed](double from, double to) {
        seed = seed * 1664525u + 1013904223u;
        return from + (to - from) * double(seed >> 8) / double(1u << 24);
    };
    for (int side = 0; side < 2; ++side) {
        const double from = (side == 0 ? kOuterLeft + 0.04 : kSpine + 0.04) * w;
        const double to = (side == 0 ? kSpine - 0.04 : kOuterRight - 0.04) * w;
        for (double t = 0.07; t < 0.93; t += 0.032) {
            for (double x = from; x < to;) {
                const double last = std::min(to, x + next(0.01, 0.03) * w);
                std::vector<cv::Point> word;
                for (double px = x; px <= last; px += 4 * step) {
                    const double top = topEdge(px, size);
                    word.emplace_back(int(px), int(top + t * (bottomEdge(px, size) - top)));
                }
                if (word.size() > 1)
                    cv::polylines(spread, word, false, cv::Scalar(45, 42, 40), thickness,
                                  cv::LINE_8);
                x = last + next(0.003, 0.005) * w;
            }
        }
    }

    // The gutter's shadow: paper darkening towards the spine.
    const int spine = int(kSpine * w);
    const int band = std::max(1, int(0.05 * w));
    for (int x = std::max(0, spine - band); x < std::min(size.width, spine + band); ++x) {
        const double shade = 1.0 - 0.45 * std::exp(-std::abs(x - spine) / (0.012 * w));
        const int top = int(topEdge(x, size)), bottom = int(bottomEdge(x, size));
        for (int y = std::max(0, top); y <= std::min(size.height - 1, bottom); ++y) {
            cv::Vec3b &p = spread.at<cv::Vec3b>(y, x);
            for (int c = 0; c < 3; ++c)
                p[c] = cv::saturate_cast<uchar>(p[c] * shade);
        }
    }
    return spread;
}

} // namespace pipeline
