// Dilation and erosion of masks by elements made of one run per row (ellipses, squares).
#pragma once

#include <opencv2/core.hpp>

namespace colour {

// dst = src dilated (or eroded) once by element at anchor, the border replicated: the same
// pixels as cv::dilate / cv::erode with BORDER_REPLICATE. For CV_8UC1 pictures and elements
// whose set pixels form one run in each row it takes one sliding maximum (or minimum) per
// distinct run and one across the element's rows, in row bands on OpenCV's threads; other
// pictures and elements go to OpenCV. dst may be src.
void morphByRuns(const cv::Mat &src, cv::Mat &dst, const cv::Mat &element, cv::Point anchor, bool dilate);

// Closing: dst = src dilated and then eroded by element at anchor, as the two calls above
// (on a mask the two steps run on its bits without unpacking in between). dst may be src.
void closeByRuns(const cv::Mat &src, cv::Mat &dst, const cv::Mat &element, cv::Point anchor);

} // namespace colour
