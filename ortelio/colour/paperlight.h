// The light that falls on the paper of a photographed page, and the black-and-white page
// thresholded against it: a lamp's gradient, low, warm or vignetted light leave no dark
// background and no lost strokes.
#pragma once

#include <opencv2/core.hpp>

namespace colour {

// Side of the copy that the light is estimated on.
constexpr int kLightSide = 256;

// Grey copy of picture (8-bit, 1, 3 or 4 channels) with its longer side at most kLightSide.
cv::Mat lightCopy(const cv::Mat &picture);

// The light on the paper of the grey copy small (CV_8UC1, same size, at least 1): the
// brightest level near each pixel (print removed), averaged over the pixels that are paper
// (within 0.6 of the brightest level around them, not far below the picture's paper, and
// joined to paper as bright as the picture's).
// Where no paper lies near, as on a wide dark desk, the light is the picture's paper level
// (*level when given), so that the desk stays as it is.
cv::Mat paperLightOfCopy(const cv::Mat &small, int *level = nullptr);

// The light on the paper of grey (CV_8UC1) at grey's size, into light (kept when it has that
// size and type CV_8UC1).
void paperLight(const cv::Mat &grey, cv::Mat &light);
cv::Mat paperLight(const cv::Mat &grey);

// Ink share of the paper's level: a pixel darker than this fraction of the light on it is
// print (its contrast to the paper at least 28 %, well above the noise of a dim photo).
constexpr double kInkLevel = 0.72;
// Grey levels that print lies below the paper at least.
constexpr int kMinContrast = 8;
// Print also lies this far below its neighbourhood's mean: the Gaussian mean over the
// kLocalBlock square about it (as cv::adaptiveThreshold's), so that beside a wide dark area
// (a picture's or a band's edge) only a narrow strip falls below it.
constexpr int kLocalBlock = 31;
constexpr int kLocalContrast = 6;

// mean = the neighbourhood's mean of grey (CV_8UC1): kept when it has grey's size and type
// CV_8UC1. Bands of rows in parallel; the same pixels whatever the bands.
void localMean(const cv::Mat &grey, cv::Mat &mean);

} // namespace colour
