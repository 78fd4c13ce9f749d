// The page enhancement's per-pixel step in universal intrinsics, compiled once per target
// (core/simd.h). Vectors and the scalar tail work alike: 16-bit products, the saturation
// quotient truncated, the new channels in single precision rounded to nearest even.
#include "book/enhancefast.h"

#include "core/simdgrey.h"

#include <opencv2/core/hal/intrin.hpp>

#include <algorithm>

namespace enhancefast {
ORTELIO_SIMD_BEGIN

namespace {

// The value's hard-light blend with its high-pass p, then the contrast curve.
inline int level(int v, int p)
{
    const int g = p > 128 ? 255 - (((255 - p) * (255 - v)) >> 7) : (v * p) >> 7;
    return g > 128 ? 255 - (((255 - g) * (255 - g)) >> 7) : (g * g) >> 7;
}

// HSV saturation round(255 c / v) times 1.18 (as 118 / 100, 41944 / 2^22 for / 100), at most
// 255.
inline int saturation(int c, int v)
{
    const int s = (255 * c + v / 2) / std::max(v, 1);
    return std::min((s * 118 * 41944) >> 22, 255);
}

} // namespace

void enhanceRow(const unsigned char *bgr, unsigned char *out, const unsigned char *smooth,
                const unsigned char *background, unsigned char *grey, int count)
{
    int x = 0;
#if CV_SIMD
    using namespace cv;
    constexpr int n = v_uint8::nlanes;
    const v_uint16 k128 = vx_setall_u16(128);
    const v_uint16 k255 = vx_setall_u16(255);
    const v_uint16 one = vx_setall_u16(1);
    const v_int16 zero = vx_setzero_s16();
    const v_float32 floatZero = vx_setzero_f32();
    const v_float32 floatOne = vx_setall_f32(1.0f);
    const auto toFloats = [](const v_uint16 &w, v_float32 &low, v_float32 &high) {
        v_uint32 a, b;
        v_expand(w, a, b);
        low = v_cvt_f32(v_reinterpret_as_s32(a));
        high = v_cvt_f32(v_reinterpret_as_s32(b));
    };
    for (; x + n <= count; x += n) {
        v_uint8 channel8[3];
        v_load_deinterleave(bgr + 3 * x, channel8[0], channel8[1], channel8[2]);
        const v_uint8 hi8 = v_max(channel8[0], v_max(channel8[1], channel8[2]));
        const v_uint8 c8 = hi8 - v_min(channel8[0], v_min(channel8[1], channel8[2]));
        v_uint16 hiHalf[2], cHalf[2], channels[3][2];
        v_expand(hi8, hiHalf[0], hiHalf[1]);
        v_expand(c8, cHalf[0], cHalf[1]);
        for (int ch = 0; ch < 3; ++ch)
            v_expand(channel8[ch], channels[ch][0], channels[ch][1]);
        v_uint16 fresh[3][2];
        for (int h = 0; h < 2; ++h) {
            const int at = x + h * (n / 2);
            const v_uint16 hi = hiHalf[h];
            const v_uint16 c = cHalf[h];
            const v_uint16 v = vx_load_expand(smooth + at);
            const v_uint16 back = vx_load_expand(background + at);
            // The high-pass, the blend and the curve: products below 2^16.
            const v_uint16 p = v_reinterpret_as_u16(
                v_max(v_reinterpret_as_s16(v + k128) - v_reinterpret_as_s16(back), zero));
            const v_uint16 pc = v_min(p, k255);
            const v_uint16 dark = v_mul_wrap(v, pc) >> 7;
            const v_uint16 light = k255 - (v_mul_wrap(k255 - pc, k255 - v) >> 7);
            const v_uint16 g = v_select(pc > k128, light, dark);
            const v_uint16 ng = k255 - g;
            const v_uint16 lv
                = v_select(g > k128, k255 - (v_mul_wrap(ng, ng) >> 7), v_mul_wrap(g, g) >> 7);
            // The saturation's quotient, exact as a float quotient truncated.
            const v_uint16 chroma255 = v_mul_wrap(c, k255);
            v_float32 num[2], den[2];
            toFloats(chroma255 + (hi >> 1), num[0], num[1]);
            toFloats(v_max(hi, one), den[0], den[1]);
            const v_uint16 s
                = v_reinterpret_as_u16(v_pack(v_trunc(num[0] / den[0]), v_trunc(num[1] / den[1])));
            const v_uint16 sat = v_min(
                v_mul_hi(v_mul_wrap(s, vx_setall_u16(118)), vx_setall_u16(41944)) >> 6, k255);
            // k = level * sat / (255 c), 1 / (255 c) rounded first; 0 where c is 0.
            v_float32 product[2], chromaF[2], levelF[2], k[2];
            toFloats(v_mul_wrap(lv, sat), product[0], product[1]);
            toFloats(chroma255, chromaF[0], chromaF[1]);
            toFloats(lv, levelF[0], levelF[1]);
            for (int q = 0; q < 2; ++q)
                k[q] = product[q] * ((floatOne / chromaF[q]) & (chromaF[q] > floatZero));
            for (int ch = 0; ch < 3; ++ch) {
                v_float32 below[2];
                toFloats(hi - channels[ch][h], below[0], below[1]);
                fresh[ch][h] = v_pack_u(v_round(levelF[0] - below[0] * k[0]),
                                        v_round(levelF[1] - below[1] * k[1]));
            }
            if (grey != nullptr)
                v_pack_store(
                    grey + at,
                    simdgrey::ORTELIO_SIMD_SPACE::grey(fresh[0][h], fresh[1][h], fresh[2][h]));
        }
        v_store_interleave(out + 3 * x, v_pack(fresh[0][0], fresh[0][1]),
                           v_pack(fresh[1][0], fresh[1][1]), v_pack(fresh[2][0], fresh[2][1]));
    }
#endif
    for (; x < count; ++x) {
        const unsigned char *c = bgr + 3 * x;
        unsigned char *o = out + 3 * x;
        const int hi = std::max(c[0], std::max(c[1], c[2]));
        const int chroma = hi - std::min(c[0], std::min(c[1], c[2]));
        const int lv
            = level(smooth[x], std::min(std::max(smooth[x] + 128 - background[x], 0), 255));
        const float k = chroma > 0 ? static_cast<float>(lv * saturation(chroma, hi))
                * (1.0f / static_cast<float>(255 * chroma))
                                   : 0.0f;
        int fresh[3];
        for (int ch = 0; ch < 3; ++ch)
            fresh[ch] = std::min(
                std::max(cvRound(static_cast<float>(lv) - static_cast<float>(hi - c[ch]) * k), 0),
                255);
        for (int ch = 0; ch < 3; ++ch)
            o[ch] = static_cast<unsigned char>(fresh[ch]);
        if (grey != nullptr)
            grey[x] = static_cast<unsigned char>(
                (fresh[0] * simdgrey::kBlue + fresh[1] * simdgrey::kGreen
                 + fresh[2] * simdgrey::kRed + (1 << (simdgrey::kBits - 1)))
                >> simdgrey::kBits);
    }
}

ORTELIO_SIMD_END
} // namespace enhancefast
