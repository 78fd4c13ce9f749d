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

// The contrast curve.
inline int curve(int g)
{
    return g > 128 ? 255 - (((255 - g) * (255 - g)) >> 7) : (g * g) >> 7;
}

// The value's hard-light blend with its high-pass p, then the contrast curve.
inline int level(int v, int p)
{
    const int g = p > 128 ? 255 - (((255 - p) * (255 - v)) >> 7) : (v * p) >> 7;
    return curve(g);
}

// The page's value: the pixel's own value, sharpened against its smoothed value by half
// their difference (the remap's interpolation softens the print), its distance from the
// background stretched by a quarter, over the background and times the background's level
// through the contrast curve. Paper goes to the curve's paper, ink deepens, and a level
// between ink and paper keeps its place between them: strokes keep their width and a grey
// box's noise is not raised into speckle, as it is by the curve on the value itself.
constexpr float kSharpen = 0.5f;
constexpr float kStretch = 1.25f;

inline float sharpened(float v, float smooth)
{
    return std::min(std::max(v + kSharpen * (v - smooth), 0.0f), 255.0f);
}

inline int lifted(int v, int smooth, int b)
{
    const int paper = curve(b);
    const float back = static_cast<float>(std::max(b, 1));
    const float level = static_cast<float>(paper)
        + (sharpened(static_cast<float>(v), static_cast<float>(smooth)) - back) * kStretch
            * static_cast<float>(paper) / back;
    return std::min(cvRound(level), 255);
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
            // The page's value (see lifted).
            const v_uint16 nb = k255 - back;
            const v_uint16 paper = v_select(back > k128, k255 - (v_mul_wrap(nb, nb) >> 7),
                                            v_mul_wrap(back, back) >> 7);
            v_float32 hiF[2], paperF[2], backF[2], smoothF[2];
            toFloats(hi, hiF[0], hiF[1]);
            toFloats(v, smoothF[0], smoothF[1]);
            toFloats(paper, paperF[0], paperF[1]);
            toFloats(v_max(back, one), backF[0], backF[1]);
            const v_float32 amount = vx_setall_f32(kSharpen);
            const v_float32 top = vx_setall_f32(255.0f);
            for (int q = 0; q < 2; ++q)
                hiF[q] = v_min(v_max(hiF[q] + amount * (hiF[q] - smoothF[q]), floatZero), top);
            const v_float32 stretch = vx_setall_f32(kStretch);
            const v_uint16 lifted = v_min(
                v_pack_u(v_round(paperF[0] + (hiF[0] - backF[0]) * stretch * paperF[0] / backF[0]),
                         v_round(paperF[1] + (hiF[1] - backF[1]) * stretch * paperF[1] / backF[1])),
                k255);
            // The saturation's quotient, exact as a float quotient truncated.
            const v_uint16 chroma255 = v_mul_wrap(c, k255);
            v_float32 num[2], den[2];
            toFloats(chroma255 + (hi >> 1), num[0], num[1]);
            toFloats(v_max(hi, one), den[0], den[1]);
            const v_uint16 s
                = v_reinterpret_as_u16(v_pack(v_trunc(num[0] / den[0]), v_trunc(num[1] / den[1])));
            const v_uint16 sat = v_min(
                v_mul_hi(v_mul_wrap(s, vx_setall_u16(118)), vx_setall_u16(41944)) >> 6, k255);
            v_float32 chromaF[2], inverse[2], below[3][2];
            toFloats(chroma255, chromaF[0], chromaF[1]);
            for (int q = 0; q < 2; ++q)
                inverse[q] = (floatOne / chromaF[q]) & (chromaF[q] > floatZero);
            for (int ch = 0; ch < 3; ++ch)
                toFloats(hi - channels[ch][h], below[ch][0], below[ch][1]);
            // The channels for a new value: k = value * sat / (255 c), 1 / (255 c) rounded
            // first; 0 where c is 0.
            const auto channelsFor = [&](const v_uint16 &value, v_uint16 *to) {
                v_float32 product[2], valueF[2], k[2];
                toFloats(v_mul_wrap(value, sat), product[0], product[1]);
                toFloats(value, valueF[0], valueF[1]);
                for (int q = 0; q < 2; ++q)
                    k[q] = product[q] * inverse[q];
                for (int ch = 0; ch < 3; ++ch)
                    to[ch] = v_pack_u(v_round(valueF[0] - below[ch][0] * k[0]),
                                      v_round(valueF[1] - below[ch][1] * k[1]));
            };
            v_uint16 page[3];
            channelsFor(lifted, page);
            for (int ch = 0; ch < 3; ++ch)
                fresh[ch][h] = page[ch];
            if (grey != nullptr) {
                v_uint16 curved[3];
                channelsFor(lv, curved);
                v_pack_store(grey + at,
                             simdgrey::ORTELIO_SIMD_SPACE::grey(curved[0], curved[1], curved[2]));
            }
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
        const int sat = saturation(chroma, hi);
        const float inverse = chroma > 0 ? 1.0f / static_cast<float>(255 * chroma) : 0.0f;
        const auto channelsFor = [&](int value, int *to) {
            const float k = static_cast<float>(value * sat) * inverse;
            for (int ch = 0; ch < 3; ++ch)
                to[ch] = std::min(
                    std::max(
                        cvRound(static_cast<float>(value) - static_cast<float>(hi - c[ch]) * k), 0),
                    255);
        };
        // Both from the pixel as it was: out may be bgr itself.
        int fresh[3];
        channelsFor(lifted(hi, smooth[x], background[x]), fresh);
        if (grey != nullptr) {
            int curved[3];
            channelsFor(lv, curved);
            grey[x] = static_cast<unsigned char>(
                (curved[0] * simdgrey::kBlue + curved[1] * simdgrey::kGreen
                 + curved[2] * simdgrey::kRed + (1 << (simdgrey::kBits - 1)))
                >> simdgrey::kBits);
        }
        for (int ch = 0; ch < 3; ++ch)
            o[ch] = static_cast<unsigned char>(fresh[ch]);
    }
}

ORTELIO_SIMD_END
} // namespace enhancefast
