#include "book/remapfast.h"

// GCC 12 takes the undefined vectors inside its own AVX-512 intrinsics for uninitialised ones.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

#include <algorithm>

namespace {

// A 16-byte pattern in each of the four 128-bit lanes.
__m512i lanes(const unsigned char (&pattern)[16])
{
    return _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i *>(pattern)));
}

} // namespace

int remapfast::remapRowAvx512(const Source &source, const Lines &lines, int y, int cols,
                              unsigned char *bgr, unsigned char *value)
{
    const __m512 rowY = _mm512_set1_ps(static_cast<float>(y));
    const __m512 parts = _mm512_set1_ps(32.0f);
    const __m512i mask = _mm512_set1_epi32(31);
    const __m512i full = _mm512_set1_epi32(32);
    const __m512i half = _mm512_set1_epi32(512);
    // Sixteen pixels go together when their neighbourhoods lie in 64 bytes of each of four
    // rows: columns from baseX to baseX + 20, rows from baseY to baseY + 3.
    constexpr int kSpanX = 19;
    constexpr int kSpanY = 2;
    const int lastBaseX = source.cols - 22;
    const int lastBaseY = source.rows - 4;
    const int step = static_cast<int>(source.step);
    // With 16 pixels in four 128-bit lanes, 4j .. 4j + 3 in lane j: the byte pairs (left,
    // right) of blue, green and red and two zeros, of pixels 4j and 4j + 1 (or 4j + 2 and
    // 4j + 3) from their first byte's place.
    static const unsigned char kFirstPair[16] = { 0, 0, 0, 0, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4, 4, 4 };
    static const unsigned char kSecondPair[16]
        = { 8, 8, 8, 8, 8, 8, 8, 8, 12, 12, 12, 12, 12, 12, 12, 12 };
    static const unsigned char kPairs[16] = { 0, 3, 1, 4, 2, 5, 0, 0, 0, 3, 1, 4, 2, 5, 0, 0 };
    const __m512i firstPair = lanes(kFirstPair);
    const __m512i secondPair = lanes(kSecondPair);
    const __m512i pairs = lanes(kPairs);
    const __mmask64 pairBytes = 0x3f3f3f3f3f3f3f3full;
    // Sixteen BGR0 pixels to 48 bytes, then their largest channels (second table) to 16.
    alignas(64) unsigned char compact[64];
    for (int j = 0; j < 4; ++j)
        for (int p = 0; p < 4; ++p) {
            for (int c = 0; c < 3; ++c)
                compact[12 * j + 3 * p + c] = static_cast<unsigned char>(16 * j + 4 * p + c);
            compact[48 + 4 * j + p] = static_cast<unsigned char>(64 + 16 * j + 4 * p);
        }
    const __m512i pack = _mm512_load_si512(compact);

    int x = 0;
    for (; x + 16 <= cols; x += 16) {
        const __m512 mx = _mm512_add_ps(_mm512_loadu_ps(lines.x0 + x),
                                        _mm512_mul_ps(_mm512_loadu_ps(lines.dx + x), rowY));
        const __m512 my = _mm512_add_ps(_mm512_loadu_ps(lines.y0 + x),
                                        _mm512_mul_ps(_mm512_loadu_ps(lines.dy + x), rowY));
        const __m512i X = _mm512_cvtps_epi32(_mm512_mul_ps(mx, parts));
        const __m512i Y = _mm512_cvtps_epi32(_mm512_mul_ps(my, parts));
        const __m512i sx = _mm512_srai_epi32(X, 5);
        const __m512i sy = _mm512_srai_epi32(Y, 5);
        // The run from the first and last pixels' points, the lower of each.
        const int baseX = std::min(_mm512_cvtsi512_si32(sx),
                                   _mm_extract_epi32(_mm512_extracti32x4_epi32(sx, 3), 3));
        const int baseY = std::min(_mm512_cvtsi512_si32(sy),
                                   _mm_extract_epi32(_mm512_extracti32x4_epi32(sy, 3), 3));
        const __m512i dx = _mm512_sub_epi32(sx, _mm512_set1_epi32(baseX));
        const __m512i dy = _mm512_sub_epi32(sy, _mm512_set1_epi32(baseY));
        if (baseX < 0 || baseX > lastBaseX || baseY < 0 || baseY > lastBaseY
            || (_mm512_cmple_epu32_mask(dx, _mm512_set1_epi32(kSpanX))
                & _mm512_cmple_epu32_mask(dy, _mm512_set1_epi32(kSpanY)))
                != 0xffff) {
            const Lines from { lines.x0 + x, lines.y0 + x, lines.dx + x, lines.dy + x };
            remapRowAvx2(source, from, y, 16, bgr + 3 * x, value + x);
            continue;
        }
        const unsigned char *at = source.data + static_cast<ptrdiff_t>(baseY) * step
            + 3 * static_cast<ptrdiff_t>(baseX);
        const __m512i row0 = _mm512_loadu_si512(at);
        const __m512i row1 = _mm512_loadu_si512(at + step);
        const __m512i row2 = _mm512_loadu_si512(at + 2 * step);
        const __m512i row3 = _mm512_loadu_si512(at + 3 * step);
        // The next canvas row reads a photo row further down: its short runs along a slanted
        // line are no stream the hardware would fetch ahead.
        _mm_prefetch(reinterpret_cast<const char *>(at + 4 * step), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char *>(at + 4 * step + 63), _MM_HINT_T0);
        // Each pixel's top left byte as 3 dx + 64 dy: bit 6 picks the second of a pair of
        // rows, bit 7 the pair (rows 0 and 1, or 2 and 3); its bottom left byte 64 further.
        const __m512i first = _mm512_add_epi32(_mm512_add_epi32(dx, _mm512_add_epi32(dx, dx)),
                                               _mm512_slli_epi32(dy, 6));
        const auto samples = [&](__m512i index) {
            const __mmask64 far = _mm512_movepi8_mask(index);
            return _mm512_or_si512(
                _mm512_maskz_permutex2var_epi8(pairBytes & ~far, row0, index, row1),
                _mm512_maskz_permutex2var_epi8(pairBytes & far, row2, index, row3));
        };
        const __m512i down = _mm512_set1_epi8(64);
        const __m512i indexA = _mm512_add_epi8(_mm512_shuffle_epi8(first, firstPair), pairs);
        const __m512i indexB = _mm512_add_epi8(_mm512_shuffle_epi8(first, secondPair), pairs);
        const __m512i topA = samples(indexA);
        const __m512i bottomA = samples(_mm512_add_epi8(indexA, down));
        const __m512i topB = samples(indexB);
        const __m512i bottomB = samples(_mm512_add_epi8(indexB, down));

        // Horizontal weights as byte pairs (32 - fx, fx), vertical as word pairs (32 - fy, fy).
        const __m512i fx = _mm512_and_si512(X, mask);
        const __m512i fy = _mm512_and_si512(Y, mask);
        __m512i wx = _mm512_or_si512(_mm512_sub_epi32(full, fx), _mm512_slli_epi32(fx, 8));
        wx = _mm512_or_si512(wx, _mm512_slli_epi32(wx, 16));
        const __m512i wy = _mm512_or_si512(_mm512_sub_epi32(full, fy), _mm512_slli_epi32(fy, 16));
        const __m512i wxA = _mm512_unpacklo_epi32(wx, wx);
        const __m512i wxB = _mm512_unpackhi_epi32(wx, wx);
        // Rows' sums per channel as words B, G, R, 0 of two pixels in each lane.
        const __m512i hTopA = _mm512_maddubs_epi16(topA, wxA);
        const __m512i hBottomA = _mm512_maddubs_epi16(bottomA, wxA);
        const __m512i hTopB = _mm512_maddubs_epi16(topB, wxB);
        const __m512i hBottomB = _mm512_maddubs_epi16(bottomB, wxB);
        const auto vertical = [&](__m512i rows, __m512i weights) {
            return _mm512_srli_epi32(_mm512_add_epi32(_mm512_madd_epi16(rows, weights), half), 10);
        };
        // Pixels 4j, 4j + 1, 4j + 2, 4j + 3 in lane j of each, as 32-bit B, G, R, 0.
        const __m512i p0 = vertical(_mm512_unpacklo_epi16(hTopA, hBottomA),
                                    _mm512_shuffle_epi32(wy, _MM_PERM_AAAA));
        const __m512i p1 = vertical(_mm512_unpackhi_epi16(hTopA, hBottomA),
                                    _mm512_shuffle_epi32(wy, _MM_PERM_BBBB));
        const __m512i p2 = vertical(_mm512_unpacklo_epi16(hTopB, hBottomB),
                                    _mm512_shuffle_epi32(wy, _MM_PERM_CCCC));
        const __m512i p3 = vertical(_mm512_unpackhi_epi16(hTopB, hBottomB),
                                    _mm512_shuffle_epi32(wy, _MM_PERM_DDDD));
        const __m512i pixels
            = _mm512_packus_epi16(_mm512_packs_epi32(p0, p1), _mm512_packs_epi32(p2, p3));
        const __m512i high = _mm512_max_epu8(
            pixels, _mm512_max_epu8(_mm512_srli_epi32(pixels, 8), _mm512_srli_epi32(pixels, 16)));
        const __m512i packed = _mm512_permutex2var_epi8(pixels, pack, high);
        _mm512_mask_storeu_epi8(bgr + 3 * x, (1ull << 48) - 1, packed);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(value + x),
                         _mm512_extracti32x4_epi32(packed, 3));
    }
    if (x < cols) {
        const Lines rest { lines.x0 + x, lines.y0 + x, lines.dx + x, lines.dy + x };
        x += remapRowAvx2(source, rest, y, cols - x, bgr + 3 * x, value + x);
    }
    return x;
}
