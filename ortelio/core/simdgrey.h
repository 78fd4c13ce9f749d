// OpenCV's 8-bit grey of BGR lanes in universal intrinsics, for the *.simd.hpp kernels: in the
// namespace of the target the including kernel is compiled for (core/simd.h).
#pragma once

#include "core/simd.h"

#include <opencv2/core/hal/intrin.hpp>

namespace simdgrey {

constexpr int kBlue = 3735;
constexpr int kGreen = 19235;
constexpr int kRed = 9798;
constexpr int kBits = 15;

ORTELIO_SIMD_BEGIN

#if CV_SIMD
// (3735 b + 19235 g + 9798 r + 2^14) >> 15 of 16-bit lanes of at most 255 each.
inline cv::v_uint16 grey(const cv::v_uint16 &b, const cv::v_uint16 &g, const cv::v_uint16 &r)
{
    using namespace cv;
    const v_int16 blueGreen = v_reinterpret_as_s16(vx_setall_s32((kGreen << 16) | kBlue));
    const v_int16 redHalf = v_reinterpret_as_s16(vx_setall_s32(((1 << (kBits - 1)) << 16) | kRed));
    v_uint16 bg[2], rh[2];
    v_zip(b, g, bg[0], bg[1]);
    v_zip(r, vx_setall_u16(1), rh[0], rh[1]);
    v_int32 sums[2];
    for (int q = 0; q < 2; ++q)
        sums[q] = (v_dotprod(v_reinterpret_as_s16(bg[q]), blueGreen)
                   + v_dotprod(v_reinterpret_as_s16(rh[q]), redHalf))
            >> kBits;
    return v_pack_u(sums[0], sums[1]);
}
#endif

ORTELIO_SIMD_END
} // namespace simdgrey
