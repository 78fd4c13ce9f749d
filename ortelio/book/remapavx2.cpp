#include "book/remapfast.h"

#include <immintrin.h>

#include <algorithm>

namespace {

// Pixels i and i + 4 from the top and bottom 8 bytes of each (a 128-bit lane each) and the
// weights of all eight pixels, lane the shuffle picking theirs: 32-bit B, G, R, 0.
template<int lane> __m256i blend(__m256i rows, __m256i wx, __m256i wy)
{
    // Pairs (left, right) of each channel: top blue, bottom blue, top green, bottom green,
    // top red, bottom red.
    const __m256i pairs = _mm256_setr_epi8(0, 3, 8, 11, 1, 4, 9, 12, 2, 5, 10, 13, -1, -1, -1, -1,
                                           0, 3, 8, 11, 1, 4, 9, 12, 2, 5, 10, 13, -1, -1, -1, -1);
    const __m256i h
        = _mm256_maddubs_epi16(_mm256_shuffle_epi8(rows, pairs), _mm256_shuffle_epi32(wx, lane));
    const __m256i sum = _mm256_madd_epi16(h, _mm256_shuffle_epi32(wy, lane));
    return _mm256_srli_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(512)), 10);
}

} // namespace

int remapfast::remapRowAvx2(const Source &source, const Lines &lines, int y, int cols,
                            unsigned char *bgr, unsigned char *value)
{
    const __m256 rowY = _mm256_set1_ps(static_cast<float>(y));
    const __m256 parts = _mm256_set1_ps(32.0f);
    const __m256i mask = _mm256_set1_epi32(31);
    const __m256i full = _mm256_set1_epi32(32);
    const __m256i one = _mm256_set1_epi32(1);
    // Unsigned limits: a 2 x 2 neighbourhood read as two 8-byte loads staying in its rows
    // starts below column cols - 2 and row rows - 1; one with any sample on the picture
    // starts from -1 below cols and rows.
    const __m256i lastX = _mm256_set1_epi32(source.cols - 3);
    const __m256i lastY = _mm256_set1_epi32(source.rows - 2);
    const __m256i reachX = _mm256_set1_epi32(source.cols);
    const __m256i reachY = _mm256_set1_epi32(source.rows);
    const __m256i step = _mm256_set1_epi32(static_cast<int>(source.step));
    // Four BGR0 pixels to 12 bytes, and their largest channels to bytes 12 .. 15.
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0,
                                          1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i largest
        = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8, 12, -1, -1, -1,
                           -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8, 12);
    const __m256i gather = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    // Eight pixels of the fill colour and their largest channel.
    unsigned char fillBgr[24];
    for (int i = 0; i < 24; ++i)
        fillBgr[i] = source.fill[i % 3];
    const unsigned char fillValue
        = std::max(source.fill[0], std::max(source.fill[1], source.fill[2]));

    int x = 0;
    for (; x + 8 <= cols; x += 8) {
        const __m256 mx = _mm256_add_ps(_mm256_loadu_ps(lines.x0 + x),
                                        _mm256_mul_ps(_mm256_loadu_ps(lines.dx + x), rowY));
        const __m256 my = _mm256_add_ps(_mm256_loadu_ps(lines.y0 + x),
                                        _mm256_mul_ps(_mm256_loadu_ps(lines.dy + x), rowY));
        const __m256i X = _mm256_cvtps_epi32(_mm256_mul_ps(mx, parts));
        const __m256i Y = _mm256_cvtps_epi32(_mm256_mul_ps(my, parts));
        const __m256i sx = _mm256_srai_epi32(X, 5);
        const __m256i sy = _mm256_srai_epi32(Y, 5);
        // x <= limit as unsigned numbers.
        const auto within = [](__m256i v, __m256i limit) {
            return _mm256_cmpeq_epi32(_mm256_min_epu32(v, limit), v);
        };
        const int inside
            = _mm256_movemask_epi8(_mm256_and_si256(within(sx, lastX), within(sy, lastY)));
        unsigned char *out = bgr + 3 * x;
        if (inside != -1) {
            const int near
                = _mm256_movemask_epi8(_mm256_and_si256(within(_mm256_add_epi32(sx, one), reachX),
                                                        within(_mm256_add_epi32(sy, one), reachY)));
            if (near == 0) {
                std::copy(fillBgr, fillBgr + 24, out);
                std::fill(value + x, value + x + 8, fillValue);
            } else {
                remapPixels(source, lines, y, x, x + 8, bgr, value);
            }
            continue;
        }
        // Each pixel's 2 x 2 neighbourhood as the 8 bytes from its top left sample and the
        // 8 below them, pixels i and i + 4 in the two 128-bit lanes (single loads are much
        // faster than gathers here).
        alignas(32) int offsets[8];
        _mm256_store_si256(reinterpret_cast<__m256i *>(offsets),
                           _mm256_add_epi32(_mm256_mullo_epi32(sy, step),
                                            _mm256_add_epi32(sx, _mm256_add_epi32(sx, sx))));
        // The next canvas row reads one photo row further down: its short runs along a slanted
        // line are no stream the hardware would fetch ahead.
        _mm_prefetch(reinterpret_cast<const char *>(source.data + offsets[0] + 2 * source.step),
                     _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char *>(source.data + offsets[7] + 2 * source.step + 7),
                     _MM_HINT_T0);
        const auto neighbourhood = [&](int i) {
            const auto both = [&](int k) {
                const unsigned char *at = source.data + offsets[k];
                return _mm_castpd_si128(_mm_loadh_pd(
                    _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(at))),
                    reinterpret_cast<const double *>(at + source.step)));
            };
            return _mm256_inserti128_si256(_mm256_castsi128_si256(both(i)), both(i + 4), 1);
        };
        // Horizontal weights as byte pairs (32 - fx, fx), vertical as word pairs (32 - fy, fy).
        const __m256i fx = _mm256_and_si256(X, mask);
        const __m256i fy = _mm256_and_si256(Y, mask);
        __m256i wx = _mm256_or_si256(_mm256_sub_epi32(full, fx), _mm256_slli_epi32(fx, 8));
        wx = _mm256_or_si256(wx, _mm256_slli_epi32(wx, 16));
        const __m256i wy = _mm256_or_si256(_mm256_sub_epi32(full, fy), _mm256_slli_epi32(fy, 16));
        const __m256i p0 = blend<0x00>(neighbourhood(0), wx, wy);
        const __m256i p1 = blend<0x55>(neighbourhood(1), wx, wy);
        const __m256i p2 = blend<0xaa>(neighbourhood(2), wx, wy);
        const __m256i p3 = blend<0xff>(neighbourhood(3), wx, wy);
        // Pixels 0 - 3 and 4 - 7 as BGR0 in the two 128-bit lanes.
        const __m256i pixels
            = _mm256_packus_epi16(_mm256_packs_epi32(p0, p1), _mm256_packs_epi32(p2, p3));
        const __m256i high = _mm256_max_epu8(
            pixels, _mm256_max_epu8(_mm256_srli_epi32(pixels, 8), _mm256_srli_epi32(pixels, 16)));
        const __m256i packed = _mm256_permutevar8x32_epi32(
            _mm256_or_si256(_mm256_shuffle_epi8(pixels, pack), _mm256_shuffle_epi8(high, largest)),
            gather);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm256_castsi256_si128(packed));
        const __m128i rest = _mm256_extracti128_si256(packed, 1);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + 16), rest);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(value + x), _mm_unpackhi_epi64(rest, rest));
    }
    return x;
}
