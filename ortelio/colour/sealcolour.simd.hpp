// The seal mode's one-pass re-colouring, compiled once per target (core/simd.h). OpenCV
// converts back from HSV with a multiply and add fused where it builds for AVX2 and FMA, and
// without elsewhere: each copy does as OpenCV's copy for the same processor.
#include "colour/sealcolour.h"

#include <opencv2/core/hal/intrin.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace sealcolour {
ORTELIO_SIMD_BEGIN

namespace {

// OpenCV's fixed-point reciprocals for 8-bit BGR to HSV (12 fraction bits): saturation
// 255 / v, hue (180 / 6) / (max - min); 0 for 0.
struct Tables
{
    std::array<int, 256> saturation {}, hue {};
    Tables()
    {
        for (int i = 1; i < 256; ++i) {
            saturation[static_cast<size_t>(i)]
                = static_cast<int>(std::lrint((255 << 12) / static_cast<double>(i)));
            hue[static_cast<size_t>(i)]
                = static_cast<int>(std::lrint((180 << 12) / (6.0 * static_cast<double>(i))));
        }
    }
};

const Tables &tables()
{
    static const Tables t;
    return t;
}

constexpr float kHueScale = 6.0f / 180.0f;
constexpr float kByte = 1.0f / 255.0f;

// 1 - a b, rounded once where OpenCV's conversion fuses it.
inline float oneLess(float a, float b)
{
#ifdef ORTELIO_SIMD_TARGET_AVX2
    return std::fma(-a, b, 1.0f);
#else
    return 1.0f - a * b;
#endif
}

inline int clampByte(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// One pixel, step for step as the vector loop below.
void pixel(const unsigned char *p, int n, unsigned char *o, float k, int noise, const Tables &t)
{
    const int b = p[0], g = p[1], r = p[2];
    const int v = std::max(b, std::max(g, r));
    const int diff = v - std::min(b, std::min(g, r));
    const int scale = t.saturation[static_cast<size_t>(v)];
    const int s = (diff * scale + (1 << 11)) >> 12;
    const int floor = (noise * scale + (1 << 11)) >> 12;
    const int above = s > floor ? s - floor : 0;
    int h = v == r ? g - b : (v == g ? b - r + 2 * diff : r - g + 4 * diff);
    h = (h * t.hue[static_cast<size_t>(diff)] + (1 << 11)) >> 12;
    h += h < 0 ? 180 : 0;

    const int s2 = std::min(255, ((255 - n) * above) / 50);
    const int v2 = valueOf(v, n, above);

    const float hh = static_cast<float>(h) * kHueScale;
    const float whole = std::trunc(hh);
    const float f = hh - whole;
    const int sector = static_cast<int>(whole);
    const float sf = static_cast<float>(s2) * kByte, vf = static_cast<float>(v2) * kByte;
    const float tab[4] = { vf, vf * (1.0f - sf), vf * oneLess(sf, f), vf * oneLess(sf, 1.0f - f) };
    static const int kSector[6][3]
        = { { 1, 3, 0 }, { 1, 0, 2 }, { 3, 0, 1 }, { 0, 2, 1 }, { 0, 1, 3 }, { 2, 1, 0 } };
    int c[3];
    for (int ch = 0; ch < 3; ++ch)
        c[ch] = static_cast<int>(tab[kSector[sector][ch]] * 255.0f);

    const int avg = (c[0] + 2 * c[1] + c[2]) / 4;
    const int mx = std::max(c[0], std::max(c[1], c[2]));
    const float tv = (static_cast<float>(mx - avg) / 127.0f) * k;
    for (int ch = 0; ch < 3; ++ch)
        o[ch] = static_cast<unsigned char>(clampByte(
            static_cast<int>(static_cast<float>(c[ch]) + static_cast<float>(mx - c[ch]) * tv)));
}

#if CV_SIMD
using namespace cv;

inline v_int32 s32(const v_uint32 &x)
{
    return v_reinterpret_as_s32(x);
}

inline v_float32 oneLess(const v_float32 &a, const v_float32 &b)
{
#ifdef ORTELIO_SIMD_TARGET_AVX2
    return v_fma(vx_setzero_f32() - a, b, vx_setall_f32(1.0f));
#else
    return vx_setall_f32(1.0f) - a * b;
#endif
}

// x / 127 for whole numbers x of 0..255, correctly rounded: with FMA the product by the
// reciprocal corrected once by its remainder, which gives the quotient for each of them.
inline v_float32 by127(const v_float32 &x)
{
#ifdef ORTELIO_SIMD_TARGET_AVX2
    const v_float32 d = vx_setall_f32(127.0f), r = vx_setall_f32(1.0f / 127.0f);
    const v_float32 q = x * r;
    return v_fma(v_fma(vx_setzero_f32() - q, d, x), r, q);
#else
    return x / vx_setall_f32(127.0f);
#endif
}

// A channel taken from under its light: c x gain x f, rounded, at most 255.
inline v_int32 lift(const v_int32 &c, const v_float32 &gain, const v_float32 &f)
{
    return v_trunc(v_min(vx_setall_f32(255.0f), v_cvt_f32(c) * gain * f + vx_setall_f32(0.5f)));
}

// A channel moved toward mx by t, truncated.
inline v_int32 vibrance(const v_int32 &c, const v_int32 &mx, const v_float32 &t)
{
    return v_trunc(v_cvt_f32(c) + v_cvt_f32(mx - c) * t);
}

// The pixels of one 32-bit lane group: channels b, g, r and grey n to the re-coloured
// channels. Back from HSV the largest channel is the value's, the smallest the one of
// value times (1 - saturation), and the third the one that moves with the hue; sectors
// 0 to 5 give them to blue, green and red in turn. Vibrance leaves the largest alone.
inline void recolourLanes(const v_int32 &b, const v_int32 &g, const v_int32 &r, const v_int32 &n,
                          const Tables &t, float k, int noise, v_int32 &ob, v_int32 &og,
                          v_int32 &orr)
{
    const v_int32 round = vx_setall_s32(1 << 11), byteMax = vx_setall_s32(255);
    const v_float32 one = vx_setall_f32(1.0f), byte = vx_setall_f32(kByte);
    const v_float32 full = vx_setall_f32(255.0f);

    const v_int32 v = v_max(b, v_max(g, r));
    const v_int32 d = v - v_min(b, v_min(g, r));
    // The saturation above the noise floor's at this value.
    const v_int32 scale = v_lut(t.saturation.data(), v);
    const v_int32 s
        = v_max(((d * scale + round) >> 12) - ((vx_setall_s32(noise) * scale + round) >> 12),
                vx_setzero_s32());
    const v_int32 num = v_select(v == r, g - b, v_select(v == g, b - r + d + d, r - g + (d << 2)));
    v_int32 h = (num * v_lut(t.hue.data(), d) + round) >> 12;
    h = h + (vx_setall_s32(180) & (h < vx_setzero_s32()));
    // (255 - n) s / 50 as ((x >> 1) 20972) >> 19: exact for x <= 65025.
    const v_int32 s2 = v_min((((byteMax - n) * s >> 1) * vx_setall_s32(20972)) >> 19, byteMax);
    // A grey mark takes the normalised grey's value, a coloured one at least its own.
    const v_int32 v2 = n + (((v_max(v, n) - n) * v_min(s, vx_setall_s32(kColourRamp))) >> 5);

    const v_float32 hh = v_cvt_f32(h) * vx_setall_f32(kHueScale);
    const v_int32 sector = v_trunc(hh);
    const v_float32 f = hh - v_cvt_f32(sector);
    const v_float32 sf = v_cvt_f32(s2) * byte, vf = v_cvt_f32(v2) * byte;
    // Even sectors rise with the hue (1 - s (1 - f)), odd ones fall (1 - s f).
    const v_int32 odd = (sector & vx_setall_s32(1)) == vx_setall_s32(1);
    const v_float32 fx = v_select(v_reinterpret_as_f32(odd), f, one - f);
    const v_int32 top = v_trunc(vf * full);
    const v_int32 low = v_trunc((vf * (one - sf)) * full);
    const v_int32 mid = v_trunc((vf * oneLess(sf, fx)) * full);

    const v_int32 s0 = sector == vx_setzero_s32(), s1 = sector == vx_setall_s32(1);
    const v_int32 s2m = sector == vx_setall_s32(2), s3 = sector == vx_setall_s32(3);
    const v_int32 s4 = sector == vx_setall_s32(4), s5 = sector == vx_setall_s32(5);
    // Green: the value in 1 and 2, the smallest in 4 and 5, the moving one in 0 and 3.
    const v_int32 green = v_select(s1 | s2m, top, v_select(s4 | s5, low, mid));
    const v_int32 avg = (top + low + mid + green) >> 2;
    const v_float32 tv = by127(v_cvt_f32(top - avg)) * vx_setall_f32(k);
    const v_int32 vlow = vibrance(low, top, tv), vmid = vibrance(mid, top, tv);
    ob = v_select(s3 | s4, top, v_select(s0 | s1, vlow, vmid));
    og = v_select(s1 | s2m, top, v_select(s4 | s5, vlow, vmid));
    orr = v_select(s0 | s5, top, v_select(s2m | s3, vlow, vmid));
}
#endif

} // namespace

void recolour(const unsigned char *bgr, const unsigned char *n, unsigned char *out, int count,
              float k, int noise, const unsigned char *light, const float *gains)
{
    const Tables &t = tables();
    int x = 0;
#if CV_SIMD
    constexpr int lanes = v_uint8::nlanes;
    const v_float32 gain[3]
        = { vx_setall_f32(light ? gains[0] : 1.0f), vx_setall_f32(light ? gains[1] : 1.0f),
            vx_setall_f32(light ? gains[2] : 1.0f) };
    v_uint16 l16[2];
    const v_uint32 white = vx_setall_u32(255);
    const v_uint8 white8 = vx_setall_u8(255);
    for (; x + lanes <= count; x += lanes) {
        // Paper that the normalisation made white stays white.
        const v_uint8 n8 = vx_load(n + x);
        if (v_check_all(n8 == white8)) {
            v_store_interleave(out + 3 * x, white8, white8, white8);
            continue;
        }
        v_uint8 b8, g8, r8;
        v_load_deinterleave(bgr + 3 * x, b8, g8, r8);
        v_uint16 b16[2], g16[2], r16[2], n16[2];
        v_expand(b8, b16[0], b16[1]);
        v_expand(g8, g16[0], g16[1]);
        v_expand(r8, r16[0], r16[1]);
        v_expand(n8, n16[0], n16[1]);
        if (light)
            v_expand(v_max(vx_load(light + x), vx_setall_u8(1)), l16[0], l16[1]);
        v_int16 ob[2], og[2], orr[2];
        for (int half = 0; half < 2; ++half) {
            v_uint32 b32[2], g32[2], r32[2], n32[2];
            v_expand(b16[half], b32[0], b32[1]);
            v_expand(g16[half], g32[0], g32[1]);
            v_expand(r16[half], r32[0], r32[1]);
            v_expand(n16[half], n32[0], n32[1]);
            v_uint32 l32[2];
            if (light)
                v_expand(l16[half], l32[0], l32[1]);
            v_int32 cb[2], cg[2], cr[2];
            for (int q = 0; q < 2; ++q) {
                // Where the grey is all 255 the pixels are white: value 255, saturation 0.
                if (v_check_all(n32[q] == white)) {
                    cb[q] = cg[q] = cr[q] = vx_setall_s32(255);
                    continue;
                }
                v_int32 b = s32(b32[q]), g = s32(g32[q]), r = s32(r32[q]);
                if (light) {
                    const v_float32 f = vx_setall_f32(1.0f) / v_cvt_f32(s32(l32[q]));
                    b = lift(b, gain[0], f);
                    g = lift(g, gain[1], f);
                    r = lift(r, gain[2], f);
                }
                recolourLanes(b, g, r, s32(n32[q]), t, k, noise, cb[q], cg[q], cr[q]);
            }
            ob[half] = v_pack(cb[0], cb[1]);
            og[half] = v_pack(cg[0], cg[1]);
            orr[half] = v_pack(cr[0], cr[1]);
        }
        // Saturating packs clamp to [0, 255].
        v_store_interleave(out + 3 * x, v_pack_u(ob[0], ob[1]), v_pack_u(og[0], og[1]),
                           v_pack_u(orr[0], orr[1]));
    }
#endif
    for (; x < count; ++x) {
        if (!light) {
            pixel(bgr + 3 * x, n[x], out + 3 * x, k, noise, t);
            continue;
        }
        const float f = 1.0f / static_cast<float>(std::max<int>(light[x], 1));
        unsigned char p[3];
        for (int ch = 0; ch < 3; ++ch)
            p[ch] = static_cast<unsigned char>(
                std::min(255.0f, static_cast<float>(bgr[3 * x + ch]) * gains[ch] * f + 0.5f));
        pixel(p, n[x], out + 3 * x, k, noise, t);
    }
}

ORTELIO_SIMD_END
} // namespace sealcolour
