// Median filter of a CV_8UC1 picture split into horizontal strips run in parallel.
#pragma once

#include <opencv2/core.hpp>

namespace colour {

// Same pixels as cv::medianBlur(src, dst, ksize) (replicated border): each strip is
// filtered with ksize / 2 rows of real neighbours above and below, so only the picture's
// own top and bottom rows are replicated. A dst of the right size is written in place
// (never src itself: that gets a new buffer).
void medianBlurStrips(const cv::Mat &src, cv::Mat &dst, int ksize);

} // namespace colour
