// The ID-card mode's gain kernels in universal intrinsics, compiled once per target
// (core/simd.h).
#include "colour/gainrows.h"

#include <opencv2/core/hal/intrin.hpp>

#include <algorithm>

namespace gainrows {
ORTELIO_SIMD_BEGIN

void gain(const unsigned char *s, const std::uint16_t *g, unsigned char *d, std::size_t n)
{
    std::size_t x = 0;
#if CV_SIMD
    using namespace cv;
    constexpr std::size_t lanes = v_uint8::nlanes;
    constexpr std::size_t half = v_uint16::nlanes;
    for (; x + lanes <= n; x += lanes) {
        v_uint16 lo, hi;
        v_expand(vx_load(s + x), lo, hi);
        // A byte shifted left by 4 is at most 4080, so it fits its 16-bit lane, and v_mul_hi keeps
        // the upper half of the product just as the scalar >> 16 does. A gain of 4096 leaves the
        // tone alone: 200 gives 3200 * 4096 >> 16 = 200.
        lo = v_mul_hi(v_shl<4>(lo), vx_load(g + x));
        hi = v_mul_hi(v_shl<4>(hi), vx_load(g + x + half));
        v_store(d + x, v_pack(lo, hi)); // saturating
    }
#endif
    // Takes the bytes left over after the last full vector, or the whole row without CV_SIMD, with
    // the same truncation, so a byte's result does not depend on its place in the row.
    for (; x < n; ++x) {
        const std::uint32_t v = (std::uint32_t(s[x] << 4) * g[x]) >> 16;
        d[x] = static_cast<unsigned char>(std::min<std::uint32_t>(v, 255));
    }
}

void gainBetween(const unsigned char *s, const std::uint16_t *a, const std::uint16_t *b,
                 std::uint16_t wa, std::uint16_t wb, unsigned char *d, std::size_t n)
{
    std::size_t x = 0;
#if CV_SIMD
    using namespace cv;
    constexpr std::size_t lanes = v_uint8::nlanes;
    constexpr std::size_t half = v_uint16::nlanes;
    const v_uint16 va = vx_setall_u16(wa), vb = vx_setall_u16(wb);
    for (; x + lanes <= n; x += lanes) {
        v_uint16 lo, hi;
        v_expand(vx_load(s + x), lo, hi);
        // Each share is truncated before the sum, as in the tail loop: gains of 4097 at weights of
        // 32768 give 2048 + 2048 = 4096. The sum must fit 16 bits for both loops to agree.
        const v_uint16 glo = v_mul_hi(vx_load(a + x), va) + v_mul_hi(vx_load(b + x), vb);
        const v_uint16 ghi
            = v_mul_hi(vx_load(a + x + half), va) + v_mul_hi(vx_load(b + x + half), vb);
        v_store(d + x, v_pack(v_mul_hi(v_shl<4>(lo), glo), v_mul_hi(v_shl<4>(hi), ghi)));
    }
#endif
    for (; x < n; ++x) {
        const std::uint32_t g
            = ((std::uint32_t(a[x]) * wa) >> 16) + ((std::uint32_t(b[x]) * wb) >> 16);
        const std::uint32_t v = (std::uint32_t(s[x] << 4) * g) >> 16;
        d[x] = static_cast<unsigned char>(std::min<std::uint32_t>(v, 255));
    }
}

ORTELIO_SIMD_END
} // namespace gainrows
