// Synthetic photographs for the colour-mode tests: a printed page (optionally with a red
// seal) or an ID card, warped in perspective onto a desk, unevenly lit, with sensor noise
// and JPEG compression. Every random choice comes from the seed.
#pragma once

#include <opencv2/core.hpp>

#include <cstdint>

namespace colourtest {

struct Scene
{
    cv::Mat photo; // CV_8UC3, BGR
    cv::Mat page; // CV_8UC1: 255 on the document (card or page)
    cv::Mat text; // CV_8UC1: 255 on black print
    cv::Mat seal; // CV_8UC1: 255 on red seal ink (empty without a seal)
};

struct PageOptions
{
    cv::Size size { 1600, 1200 };
    bool seal = false;
    cv::Scalar desk { 24, 20, 18 }; // BGR: a dark desk
    double darkest = 0.55; // light falloff across the page (1 = even)
    double noise = 4.0; // sigma of the sensor noise
    int jpegQuality = 85;
    std::uint64_t seed = 1;
};

Scene drawPageScene(const PageOptions &options);

struct CardOptions
{
    cv::Size size { 1600, 1200 };
    cv::Scalar desk { 160, 110, 40 }; // a blue desk
    double brightness = 1.0; // exposure: scales the whole photograph
    std::uint64_t seed = 7;
};

Scene drawCardScene(const CardOptions &options);

// Fraction of the pixels under mask (non-zero) whose grey value lies in [lo, hi].
double fractionGrey(const cv::Mat &grey, const cv::Mat &mask, int lo, int hi);

// The mask shrunk by r pixels (to measure away from edges).
cv::Mat shrink(const cv::Mat &mask, int r);

} // namespace colourtest
