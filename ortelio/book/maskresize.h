// Upscaling of a finger strip mask to the full-resolution cut: cv::resize (INTER_LINEAR) on an
// 8-bit one-channel picture, within one grey level, made only in the rows that can hold
// anything but 0.
#pragma once

#include <opencv2/core.hpp>

namespace maskresize {

// dst = cv::resize(src, size, INTER_LINEAR) for an 8-bit one-channel src, each pixel within 1
// of the resize's. Where size is no smaller than src on either side only the rows taken from
// src rows holding a pixel that is not 0 are worked out (the rest are 0, as the resize gives
// them); otherwise cv::resize is called. Returns the rows of dst outside which it is all 0 (empty
// for an all-0 src).
cv::Range linear(const cv::Mat &src, cv::Mat &dst, cv::Size size);

} // namespace maskresize
