// The page enhancement's per-pixel step in universal intrinsics (core/simd.h): its curve and
// saturation worked out rather than looked up.
#pragma once

#include "core/simd.h"

namespace enhancefast {

// The step on count pixels of one row of 8-bit BGR, with the row's smoothed value and its
// background, written to out (which may be bgr itself). Per pixel, in HSV terms: hue kept,
// saturation times 1.18, value the pixel's own, sharpened by half its difference from the
// smoothed value, its distance from the background stretched by 1.25, over the background and
// times the background's level through a contrast curve (linear in the pixel's value, so a
// level between ink and paper keeps its place: strokes keep their width). When
// grey is not null it receives the grey the page's checks read, on which their limits were
// set: the same pixels with the value from a hard-light blend of the smoothed value with its
// high-pass, then the contrast curve. Done on the channels directly: the largest becomes the
// new value V', the smallest V' - C' with the new chroma C' = V' S' / 255, the middle one
// keeps its place between them (its hue).
ORTELIO_SIMD_DECLARE(void enhanceRow(const unsigned char *bgr, unsigned char *out,
                                     const unsigned char *smooth, const unsigned char *background,
                                     unsigned char *grey, int count);)

} // namespace enhancefast
