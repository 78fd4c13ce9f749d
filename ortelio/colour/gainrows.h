// The ID-card mode's gain kernels in universal intrinsics (core/simd.h).
#pragma once

#include "core/simd.h"

#include <cstddef>
#include <cstdint>

namespace gainrows {

// d[x] = min(255, ((s[x] << 4) g[x]) >> 16) for x < n: byte times a gain in 1/4096 (g at most
// 32768).
// The same with g[x] = (a[x] wa >> 16) + (b[x] wb >> 16): a gain between two others.
ORTELIO_SIMD_DECLARE(void gain(const unsigned char *s, const std::uint16_t *g, unsigned char *d,
                               std::size_t n);
                     void gainBetween(const unsigned char *s, const std::uint16_t *a,
                                      const std::uint16_t *b, std::uint16_t wa, std::uint16_t wb,
                                      unsigned char *d, std::size_t n);)

} // namespace gainrows
