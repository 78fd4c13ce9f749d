// The page enhancement: the page's largest channel smoothed (3 x 3 Gaussian, sigma 0.7), its
// background taken (13 x 13 Gaussian, sigma 13, of the smoothed plane), then each pixel's
// value, sharpened against the smoothed one, stretched from its background, divided by it and
// brought to the background's level through a contrast curve, its hue kept and its saturation
// raised; the page's checks read a grey of their own from the same step (enhancefast.h).
#pragma once

#include <opencv2/core.hpp>

#include <functional>

namespace pageenhance {

// Rows [r0, r1) of value's smoothed plane and of its background, as cv::GaussianBlur makes
// them on the whole plane with its edges replicated, each given to row with its index.
using BlurredRow = std::function<void(int y, const uchar *smooth, const uchar *background)>;
void blurRows(const cv::Mat &value, int r0, int r1, const BlurredRow &row);

// The per-pixel step on rows [r0, r1) of page (8-bit BGR) from its smoothed value and
// background (planes of the page's size); grey, when of the page's size, receives the
// grey the checks read (see enhancefast.h).
void enhancePixels(cv::Mat page, const cv::Mat &smooth, const cv::Mat &background, cv::Mat grey,
                   int r0, int r1);

// Both: rows [r0, r1) of page enhanced, value being the page's largest channel.
void enhanceRows(cv::Mat page, const cv::Mat &value, cv::Mat grey, int r0, int r1);
// The same, the enhanced rows written into out (of page's size and type, or page itself).
void enhanceRows(const cv::Mat &page, const cv::Mat &value, cv::Mat out, cv::Mat grey, int r0,
                 int r1);

} // namespace pageenhance
