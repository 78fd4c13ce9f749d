// The grey work picture of the single-document search and its first masks.
#pragma once

#include <opencv2/core.hpp>

// src (8-bit BGR or BGRA) shrunk to size by nearest neighbours (cv::resize, INTER_NEAREST) and
// converted to grey (cv::cvtColor).
cv::Mat workGrey(const cv::Mat &src, cv::Size size);

// 255 where grey is above Otsu's level or above the mean of its 27x27 neighbourhood, else 0:
// byte for byte cv::threshold (THRESH_OTSU) added to cv::adaptiveThreshold (mean, block 27,
// constant 0).
void thresholdUnion(const cv::Mat &grey, cv::Mat &out);

// The 3x3 median of a mask of 0 and 255 only: 255 where at least five of the nine are, edges
// replicated; byte for byte cv::medianBlur with aperture 3 on such a mask.
void majority3(const cv::Mat &mask, cv::Mat &out);
