// The grey work picture of the single-document search.
#pragma once

#include <opencv2/core.hpp>

// src (8-bit BGR or BGRA) shrunk to size by nearest neighbours and converted to grey: byte
// for byte what cv::resize with INTER_NEAREST followed by cv::cvtColor gives.
cv::Mat workGrey(const cv::Mat &src, cv::Size size);
