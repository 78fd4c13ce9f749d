// The normalisation's division of grey by its background, and the colours taken from under
// that light, in universal intrinsics
// (core/simd.h).
#pragma once

#include "core/simd.h"

namespace quotientrows {

// With q = g / (bg + 0.001) and l = 255 q: out[c] = min(q x (l <= 128 ? l x 255 / 128 : 255),
// 255), truncated, in single precision, for c < n.
ORTELIO_SIMD_DECLARE(void quotientRow(const unsigned char *g, const unsigned char *bg,
                                      unsigned char *out, int n);)

// For count BGR pixels where n is below 255: each channel x gains[channel] / max(bg, 1),
// rounded, at most 255 (in single precision: value x gain x (1 / light)), into out (3 count
// bytes; pixels where n is 255 may be skipped).
ORTELIO_SIMD_DECLARE(void liftRow(const unsigned char *bgr, const unsigned char *bg,
                                  const unsigned char *n, unsigned char *out, int count,
                                  const float *gains);)

} // namespace quotientrows
