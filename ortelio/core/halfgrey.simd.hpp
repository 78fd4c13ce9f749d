// The half-size grey rows in universal intrinsics, compiled once per target (core/simd.h).
#include "core/halfgrey.h"

#include "core/simdgrey.h"

#include <opencv2/core/hal/intrin.hpp>

namespace halfgrey {
ORTELIO_SIMD_BEGIN

void rowKernel(const unsigned char *top, const unsigned char *bottom, unsigned char *out, int width)
{
    // Both loops share x: the vector loop stops when fewer than n output pixels remain, and the
    // scalar loop finishes from there. Without CV_SIMD the scalar loop does the whole row.
    int x = 0;
#if CV_SIMD
    using namespace cv;
    constexpr int n = v_uint16::nlanes; // half pixels a step
    const v_uint16 low = vx_setall_u16(0xff);
    const v_uint16 two = vx_setall_u16(2);
    // Each channel's pairs of neighbours summed, as 16-bit lanes.
    const auto pairs = [&](const v_uint8 &c) {
        // Each 16-bit lane covers two neighbouring bytes of one channel, so masking and shifting
        // split the pair and their sum is at most 510.
        const v_uint16 w = v_reinterpret_as_u16(c);
        return (w & low) + (w >> 8);
    };
    // One step reads 6 * n bytes from each row, which is 2 * n BGR pixels, and writes n grey
    // bytes.
    for (; x + n <= width; x += n) {
        v_uint8 b0, g0, r0, b1, g1, r1;
        v_load_deinterleave(top + 6 * x, b0, g0, r0);
        v_load_deinterleave(bottom + 6 * x, b1, g1, r1);
        // Four bytes plus 2 reach at most 1022, so the 16-bit lanes cannot overflow, and the shift
        // brings the mean back to 0..255.
        const v_uint16 b = (pairs(b0) + pairs(b1) + two) >> 2;
        const v_uint16 g = (pairs(g0) + pairs(g1) + two) >> 2;
        const v_uint16 r = (pairs(r0) + pairs(r1) + two) >> 2;
        v_pack_store(out + x, simdgrey::ORTELIO_SIMD_SPACE::grey(b, g, r));
    }
#endif
    for (; x < width; ++x) {
        const unsigned char *a = top + 6 * x;
        const unsigned char *b = bottom + 6 * x;
        int mean[3];
        for (int c = 0; c < 3; ++c)
            mean[c] = (a[c] + a[c + 3] + b[c] + b[c + 3] + 2) >> 2;
        // Adding half of 1 << kBits before the shift rounds to nearest. The channel means were
        // already rounded: 10, 11, 12 and 12 give (45 + 2) >> 2 = 11.
        out[x]
            = static_cast<unsigned char>((mean[0] * simdgrey::kBlue + mean[1] * simdgrey::kGreen
                                          + mean[2] * simdgrey::kRed + (1 << (simdgrey::kBits - 1)))
                                         >> simdgrey::kBits);
    }
}

// Takes every second pixel of one row without averaging. A vector step loads the skipped pixels
// too, so row must hold 2 * width whole pixels.
void pickedKernel(const unsigned char *row, unsigned char *out, int width, int channels)
{
    int x = 0;
#if CV_SIMD
    using namespace cv;
    constexpr int n = v_uint16::nlanes; // picked pixels a step
    const v_uint16 low = vx_setall_u16(0xff);
    // The even pixels of a channel's lanes, as 16-bit lanes.
    const auto even = [&](const v_uint8 &c) { return v_reinterpret_as_u16(c) & low; };
    if (channels == 3) {
        for (; x + n <= width; x += n) {
            v_uint8 b, g, r;
            v_load_deinterleave(row + 6 * x, b, g, r);
            v_pack_store(out + x, simdgrey::ORTELIO_SIMD_SPACE::grey(even(b), even(g), even(r)));
        }
    } else {
        // Any channel count other than 3 is read here as four bytes a pixel; the fourth is loaded
        // only to keep the others aligned.
        for (; x + n <= width; x += n) {
            v_uint8 b, g, r, a;
            v_load_deinterleave(row + 8 * x, b, g, r, a);
            v_pack_store(out + x, simdgrey::ORTELIO_SIMD_SPACE::grey(even(b), even(g), even(r)));
        }
    }
#endif
    for (; x < width; ++x) {
        const unsigned char *p = row + 2 * channels * x;
        out[x] = static_cast<unsigned char>((p[0] * simdgrey::kBlue + p[1] * simdgrey::kGreen
                                             + p[2] * simdgrey::kRed + (1 << (simdgrey::kBits - 1)))
                                            >> simdgrey::kBits);
    }
}

ORTELIO_SIMD_END
} // namespace halfgrey
