#pragma once

// An open book drawn in memory, as a book scanner sees one: two pages of lines of text curled
// into the gutter, nearly filling the frame, on the scanner's dark base. The pipeline readies
// the book path on it; the benchmarks do the same. OpenCV only. Any thread.

#include <opencv2/core.hpp>

namespace pipeline {

// The spread at size (8-bit BGR); empty for a size under 16 x 16.
cv::Mat drawnSpread(cv::Size size);

} // namespace pipeline
