// The lit mask of the ID-card mode in one pass over blocks of rows: grey, 5 x 5 Gaussian
// smoothing (replicated border) and the threshold at 25, with the grey sum over lit pixels.
#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

namespace colour {

struct CardLit
{
    std::int64_t sum = 0; // grey summed over the lit pixels
    std::int64_t count = 0; // lit pixels
    cv::Rect box; // bounding box of the lit pixels; empty when there are none
    // Per row: first and last unlit column; first > last when the row is all lit.
    std::vector<int> unlitFirst, unlitLast;
};

// Writes 255 (lit) or 0 into lit (CV_8UC1 of the picture's size) where
// GaussianBlur(cvtColor(picture, BGR2GRAY), 5 x 5, sigma 0, BORDER_REPLICATE) > 25; a
// one-channel picture is its own grey. Blocks of rows run in parallel.
// framed: lit is a view with one more pixel on every side in its parent; that ring is set
// to 0 as well.
CardLit markCardLit(const cv::Mat &picture, cv::Mat lit, bool framed = false);

// Drops the points of a closed outline of unit steps that lie inside straight runs (the step
// before equals the step after), as CHAIN_APPROX_SIMPLE would: horizontal, vertical and
// diagonal runs become single segments. Filling the shorter outline with cv::drawContours
// sets the same pixels; it costs a fraction, as each segment is also drawn as a line.
void mergeStraightRuns(std::vector<cv::Point> &outline);

} // namespace colour
