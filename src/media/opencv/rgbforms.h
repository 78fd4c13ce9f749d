#pragma once

#include <opencv2/core.hpp>

// The int-RGB forms of the per-pixel colour-space conversions, which work on BGR bytes:
// channels saturated to bytes on the way in, the bytes' order swapped on the way out.
namespace rgbforms {

template<typename ToSpace> void fromRgb(ToSpace toSpace, int red, int green, int blue, float *out)
{
    const uchar bgr[3] = { cv::saturate_cast<uchar>(blue), cv::saturate_cast<uchar>(green),
                           cv::saturate_cast<uchar>(red) };
    toSpace(bgr, out);
}

template<typename FromSpace>
void toRgb(FromSpace fromSpace, const float *in, int &red, int &green, int &blue)
{
    uchar bgr[3];
    fromSpace(in, bgr);
    blue = bgr[0], green = bgr[1], red = bgr[2];
}

} // namespace rgbforms
