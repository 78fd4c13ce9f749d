// The seal mode's re-colouring through OpenCV's conversions to and from HSV, on the pixels of
// a band of rows that are not white paper, with the strengthening and vibrance between them:
// the same pixels as the one-pass kernel (sealcolour.h) and as converting whole rows.
#pragma once

#include "colour/sealcolour.h"

#include <opencv2/core.hpp>

#include <vector>

namespace sealcolour {

// k of the vibrance for an amount (-3 for the mode's 30).
inline float vibranceFactor(int amount)
{
    return static_cast<float>(amount * -0.1);
}

// Vibrance by k of count BGR pixels in place: each channel below the largest moves toward it
// by t = |max - (b + 2g + r) / 4| / 127 x k of their distance, truncated, within 0..255.
void vibrance(unsigned char *bgr, int count, float k);

// Re-colours bands of rows, keeping its buffers between bands (one per thread).
class Recolourer
{
public:
    // noise: the channel spread taken for noise (kNoiseFloor under white light); gains: the
    // paper's gains that turn its tint grey, for colours taken from under a light.
    explicit Recolourer(int noise, const cv::Vec3f &gains = cv::Vec3f(255.0f, 255.0f, 255.0f));

    // dst (CV_8UC3) from src (CV_8UC3, the same size; may be dst) and the normalised grey n
    // (CV_8UC1, the same size), row by row as converting each whole row with cv::cvtColor to
    // HSV, saturation min(255, (255 - n) s' / 50) with s' the saturation above the noise and
    // value valueOf(v, n, s'), cv::cvtColor back to BGR, then vibrance (k of 30). Where n is
    // 255 that is white: pieces of a row that are all 255 are only whitened. With light (the
    // light on the paper, CV_8UC1 of the same size) each colour is first taken from under it:
    // channel x gains[channel] / max(light, 1), rounded, at most 255.
    void run(const cv::Mat &src, const cv::Mat &n, cv::Mat dst, const cv::Mat &light = cv::Mat());

private:
    // Conversion, strengthening, conversion back and vibrance of the pixels of bgr, in
    // place, from their normalised grey.
    void convert(cv::Mat &bgr, const cv::Mat &grey);
    // The channel values taken from under light l, [channel][value] (built when first asked).
    const unsigned char *lifted(int l);

    int noise_;
    cv::Mat floor_; // 1 x 256: the saturation of the noise at each value
    cv::Vec3f gains_;
    cv::Mat pieces_, tails_, greys_, tailGreys_, hsv_, planes_[3], floors_;
    std::vector<int> where_, columns_;
    std::vector<unsigned char> lifted_, sourceRow_;
    bool liftedBuilt_[256] = {};
};

} // namespace sealcolour
