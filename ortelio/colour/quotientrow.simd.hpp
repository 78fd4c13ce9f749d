// The normalisation's division, and the colours taken from under the light it divided by,
// compiled once per target (core/simd.h). Every copy takes the same single-precision steps
// (nothing fused), so each gives the same bytes.
#include "colour/quotientrow.h"

#include <opencv2/core/hal/intrin.hpp>

#include <algorithm>

namespace quotientrows {
ORTELIO_SIMD_BEGIN

namespace {

// The grey as a share q of the light on the paper, brightened to 255 q, and darkened further
// (by 255 q / 128) where that is below 128: what counts as dark is measured against the
// paper's own level, so paper in dim light comes out as white as paper in bright light.
inline float quotient(float g, float bg)
{
    const float q = g / (bg + 0.001f);
    const float level = q * 255.0f;
    const float s = level <= 128.0f ? level * (255.0f / 128.0f) : 255.0f;
    return std::min(q * s, 255.0f);
}

#if CV_SIMD
// The same for a vector of 32-bit lanes, lane by lane with the same steps.
inline cv::v_int32 quotientLanes(const cv::v_uint32 &g, const cv::v_uint32 &bg)
{
    using namespace cv;
    const v_float32 v = v_cvt_f32(v_reinterpret_as_s32(g));
    const v_float32 b = v_cvt_f32(v_reinterpret_as_s32(bg));
    const v_float32 q = v / (b + vx_setall_f32(0.001f));
    const v_float32 level = q * vx_setall_f32(255.0f);
    const v_float32 s = v_select(level <= vx_setall_f32(128.0f),
                                 level * vx_setall_f32(255.0f / 128.0f), vx_setall_f32(255.0f));
    return v_trunc(v_min(q * s, vx_setall_f32(255.0f)));
}
#endif

} // namespace

void quotientRow(const unsigned char *g, const unsigned char *bg, unsigned char *out, int n)
{
    int c = 0;
#if CV_SIMD
    using namespace cv;
    constexpr int lanes = v_uint8::nlanes;
    for (; c + lanes <= n; c += lanes) {
        v_uint16 gh[2], bh[2];
        v_expand(vx_load(g + c), gh[0], gh[1]);
        v_expand(vx_load(bg + c), bh[0], bh[1]);
        v_int16 half[2];
        for (int h = 0; h < 2; ++h) {
            v_uint32 gw[2], bw[2];
            v_expand(gh[h], gw[0], gw[1]);
            v_expand(bh[h], bw[0], bw[1]);
            half[h] = v_pack(quotientLanes(gw[0], bw[0]), quotientLanes(gw[1], bw[1]));
        }
        v_store(out + c, v_pack_u(half[0], half[1]));
    }
#endif
    for (; c < n; ++c)
        out[c] = static_cast<unsigned char>(static_cast<int>(quotient(g[c], bg[c])));
}

namespace {

// One channel of a pixel taken from under its light: value x k x f, rounded, at most 255.
inline unsigned char lifted(unsigned char value, float k, float f)
{
    return static_cast<unsigned char>(std::min(255.0f, static_cast<float>(value) * k * f + 0.5f));
}

#if CV_SIMD
inline cv::v_int32 liftedLanes(const cv::v_uint32 &v, const cv::v_float32 &k,
                               const cv::v_float32 &f)
{
    using namespace cv;
    const v_float32 x = v_cvt_f32(v_reinterpret_as_s32(v)) * k * f;
    return v_trunc(v_min(vx_setall_f32(255.0f), x + vx_setall_f32(0.5f)));
}
#endif

} // namespace

void liftRow(const unsigned char *bgr, const unsigned char *bg, const unsigned char *n,
             unsigned char *out, int count, const float *gains)
{
    int c = 0;
#if CV_SIMD
    using namespace cv;
    constexpr int lanes = v_uint8::nlanes;
    const v_float32 k[3]
        = { vx_setall_f32(gains[0]), vx_setall_f32(gains[1]), vx_setall_f32(gains[2]) };
    for (; c + lanes <= count; c += lanes) {
        if (v_check_all(vx_load(n + c) == vx_setall_u8(255)))
            continue;
        v_uint8 channel[3];
        v_load_deinterleave(bgr + 3 * c, channel[0], channel[1], channel[2]);
        v_uint16 light[2];
        v_expand(v_max(vx_load(bg + c), vx_setall_u8(1)), light[0], light[1]);
        v_uint16 wide[3][2];
        for (int ch = 0; ch < 3; ++ch)
            v_expand(channel[ch], wide[ch][0], wide[ch][1]);
        v_int16 half[3][2];
        for (int h = 0; h < 2; ++h) {
            v_uint32 lw[2];
            v_expand(light[h], lw[0], lw[1]);
            const v_float32 f[2] = { vx_setall_f32(1.0f) / v_cvt_f32(v_reinterpret_as_s32(lw[0])),
                                     vx_setall_f32(1.0f) / v_cvt_f32(v_reinterpret_as_s32(lw[1])) };
            for (int ch = 0; ch < 3; ++ch) {
                v_uint32 w[2];
                v_expand(wide[ch][h], w[0], w[1]);
                half[ch][h]
                    = v_pack(liftedLanes(w[0], k[ch], f[0]), liftedLanes(w[1], k[ch], f[1]));
            }
        }
        v_store_interleave(out + 3 * c, v_pack_u(half[0][0], half[0][1]),
                           v_pack_u(half[1][0], half[1][1]), v_pack_u(half[2][0], half[2][1]));
    }
#endif
    for (; c < count; ++c) {
        if (n[c] == 255)
            continue;
        const float f = 1.0f / static_cast<float>(std::max<int>(bg[c], 1));
        for (int ch = 0; ch < 3; ++ch)
            out[3 * c + ch] = lifted(bgr[3 * c + ch], gains[ch], f);
    }
}

ORTELIO_SIMD_END
} // namespace quotientrows
