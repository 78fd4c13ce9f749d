// The seal mode's re-colouring of a run of pixels in one pass, in universal intrinsics
// (core/simd.h).
#pragma once

#include "core/simd.h"

namespace sealcolour {

// For count pixels: BGR to HSV (hue 0..179) as OpenCV converts 8-bit pixels, saturation
// min(255, (255 - n) s / 50) and value max(v, n) from the normalised grey n, back to BGR as
// OpenCV's vector loop converts 8-bit pixels (its scalar tail rounds instead), then vibrance
// by k toward the largest channel. bgr and out may be the same.
ORTELIO_SIMD_DECLARE(void recolour(const unsigned char *bgr, const unsigned char *n,
                                   unsigned char *out, int count, float k);)

} // namespace sealcolour
