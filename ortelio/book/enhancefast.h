// The page enhancement's per-pixel step in universal intrinsics (core/simd.h): its curve and
// saturation worked out rather than looked up.
#pragma once

#include "core/simd.h"

namespace enhancefast {

// The step on count pixels of one row of 8-bit BGR, with the row's smoothed value and its
// background, written to out (which may be bgr itself), and, when grey is not null, the
// enhanced pixels' grey. Per pixel, in HSV terms: hue kept, saturation times 1.18, value from
// a hard-light blend of the value with its high-pass, then a contrast curve. Done on the
// channels directly: the largest becomes the new value V', the smallest V' - C' with the new
// chroma C' = V' S' / 255, the middle one keeps its place between them (its hue).
ORTELIO_SIMD_DECLARE(void enhanceRow(const unsigned char *bgr, unsigned char *out,
                                     const unsigned char *smooth, const unsigned char *background,
                                     unsigned char *grey, int count);)

} // namespace enhancefast
