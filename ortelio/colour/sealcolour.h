// The seal mode's re-colouring of a run of pixels in one pass, in universal intrinsics
// (core/simd.h). It takes about half the time of the same through OpenCV's conversions
// (sealrecolour.h), 7 to 9 % of the mode's at 1920 x 1080, and stays because the mode would
// otherwise pass its limit of 1.5 times its median.
#pragma once

#include "core/simd.h"

namespace sealcolour {

// Spread between a pixel's largest and smallest channel that is taken for noise, not colour,
// under white light: the saturation that is strengthened is the one above it, so dim print
// stays grey. Coloured light raises it (sealpattern.cpp).
constexpr int kNoiseFloor = 12;

// OpenCV's fixed-point 255 / v for 8-bit BGR to HSV (12 fraction bits), 0 for 0.
inline int saturationScale(int v)
{
    return v == 0 ? 0 : static_cast<int>(((255 << 12) * 2 + v) / (2 * v));
}

// The saturation of a pixel of value v and saturation s above a noise floor (a channel
// spread): s less the floor's saturation at v, at least 0.
inline int saturationAboveNoise(int s, int v, int noise)
{
    const int floor = (noise * saturationScale(v) + (1 << 11)) >> 12;
    return s > floor ? s - floor : 0;
}

// Saturation above the noise floor from which a mark keeps at least its own value; below it
// the value moves toward the normalised grey's, which it is for a grey mark.
constexpr int kColourRamp = 32;

// The value of a pixel of value v and saturation above the noise `above` from the
// normalised grey n: n + (max(v, n) - n) min(above, kColourRamp) / kColourRamp, truncated.
inline int valueOf(int v, int n, int above)
{
    const int top = v > n ? v : n;
    return n + (((top - n) * (above < kColourRamp ? above : kColourRamp)) >> 5);
}

// For count pixels: BGR to HSV (hue 0..179) as OpenCV converts 8-bit pixels, saturation
// min(255, (255 - n) s' / 50) with s' saturationAboveNoise(s, v, noise) and value
// valueOf(v, n, s') from the normalised grey n, back to BGR as OpenCV's vector loop converts
// 8-bit pixels (its scalar tail rounds instead), then vibrance by k toward the largest
// channel. bgr and out may be the same. With light (not null) each colour is first taken
// from under it: channel x gains[channel] / max(light, 1), rounded, at most 255
// (Recolourer, sealrecolour.h, does the same through OpenCV's conversions).
ORTELIO_SIMD_DECLARE(void recolour(const unsigned char *bgr, const unsigned char *n,
                                   unsigned char *out, int count, float k, int noise,
                                   const unsigned char *light = nullptr,
                                   const float *gains = nullptr);)

} // namespace sealcolour
