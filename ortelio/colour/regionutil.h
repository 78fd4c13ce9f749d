// Small region helpers shared by the colour-mode classes.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/core/types_c.h>

#include <vector>

namespace colour {

using Contours = std::vector<std::vector<cv::Point>>;

// All outer and hole boundaries of a CV_8UC1 mask, in one flat list (simple chains).
// The mask is not changed.
Contours listContours(const cv::Mat &mask);

// Index of the contour with the largest bounding-rectangle area (first among equals),
// -1 for an empty list.
int largestByBoundingArea(const Contours &contours);

// Region of a document box rectangle, enlarged by 10 pixels on each side within a picture
// of size, when the rectangle is at least 501 x 501; rect is then rewritten. Otherwise the
// whole picture and rect is left alone.
cv::Rect effectRegion(const cv::Size &size, CvRect *rect);

// Work-copy size for a picture whose longer side becomes 1500 pixels: scale as
// 1500 / longer side (single precision), each side at least 1 pixel.
float workScale(const cv::Size &size);
cv::Size workSize(const cv::Size &size, float scale);

// Rectangle of the work copy brought back to full size: each field trunc(value / scale).
CvRect toFullSize(const CvRect &rect, float scale);

CvBox2D zeroBox();

} // namespace colour
