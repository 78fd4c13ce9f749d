// The normalisation's division of grey by its background, in universal intrinsics
// (core/simd.h).
#pragma once

#include "core/simd.h"

namespace quotientrows {

// With q = g / (bg + 0.001) and l = 255 q: out[c] = min(q x (l <= 128 ? l x 255 / 128 : 255),
// 255), truncated, in single precision, for c < n.
ORTELIO_SIMD_DECLARE(void quotientRow(const unsigned char *g, const unsigned char *bg,
                                      unsigned char *out, int n);)

} // namespace quotientrows
