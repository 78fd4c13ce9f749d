// The normalisation's division, compiled once per target (core/simd.h). Every copy takes
// the same single-precision steps (nothing fused), so each gives the same bytes.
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

ORTELIO_SIMD_END
} // namespace quotientrows
