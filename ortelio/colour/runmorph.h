// Dilation and erosion of masks by elements made of one run per row (ellipses, squares).
#pragma once

#include <opencv2/core.hpp>

namespace colour {

// dst = src dilated (or eroded) once by element at anchor, the border replicated: the same
// pixels as cv::dilate / cv::erode with BORDER_REPLICATE. For masks (CV_8UC1 of 0 and 255)
// and elements whose set pixels form one run in each row it works on the mask's bits: per
// row the union (or intersection) of each run's shifts, then across the element's rows, on
// OpenCV's threads. Other pictures and elements go to OpenCV. dst may be src.
void morphByRuns(const cv::Mat &src, cv::Mat &dst, const cv::Mat &element, cv::Point anchor,
                 bool dilate);

// Closing: dst = src dilated and then eroded by element at anchor, as the two calls above
// (on a mask the two steps run on its bits without unpacking in between). dst may be src.
void closeByRuns(const cv::Mat &src, cv::Mat &dst, const cv::Mat &element, cv::Point anchor);

// The closing of the mask of grey's pixels above level (255 there, else 0): the same pixels
// as cv::threshold(THRESH_BINARY) and closeByRuns, without writing the mask in between.
// dst may be grey.
void closeAboveByRuns(const cv::Mat &grey, int level, cv::Mat &dst, const cv::Mat &element,
                      cv::Point anchor);

} // namespace colour
