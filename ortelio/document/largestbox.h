// The contour choice shared by the border operations.
#pragma once

#include <opencv2/core.hpp>

#include <vector>

// Index of the contour whose minimum-area box has the largest area (width x height
// truncated to int). A later contour replaces the choice only when strictly larger, so
// the first wins ties and contour 0 is chosen when no area exceeds 0. contours must not
// be empty.
int largestBoxContour(const std::vector<std::vector<cv::Point>> &contours);
