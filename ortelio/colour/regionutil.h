// Small region helpers shared by the colour-mode classes.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/core/types_c.h>

#include <vector>

namespace colour {

using Contours = std::vector<std::vector<cv::Point>>;

// All outer and hole boundaries of a CV_8UC1 mask, in one flat list (simple chains), with
// the mask's outermost rows and columns taken as 0: they are cleared in the mask itself,
// which every caller overwrites or throws away next.
Contours listContours(cv::Mat mask);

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

// Largest region of a CV_8UC1 mask by bounding-rectangle area: *rect its bounding
// rectangle, *notRectangular whether it fills less than 0.99999 of its minimum-area box,
// the mask rewritten to that region alone, filled with 255. Returns the box (legacy angle
// convention); with no region the zero box, and nothing is written.
CvBox2D largestRegion(cv::Mat foreground, CvRect *rect, bool *notRectangular);

// Whether the region of mask, without the red pixels of colour (BGR; R - B >= 16 and
// R - G >= 16), keeps a box of more than 0.93 of box's area.
bool staysWholeWithoutRed(const cv::Mat &colour, const cv::Mat &mask, CvBox2D box);

// CV_8UC1 mask of size with box (given at work scale: work = full x scale) filled.
cv::Mat boxMask(const cv::Size &size, CvBox2D box, float scale);

// Writes into target (CV_8UC1, colour's size) the largest of the three channels of each
// pixel of colour (CV_8UC3).
void maxOfChannels(const cv::Mat &colour, cv::Mat target);

} // namespace colour
