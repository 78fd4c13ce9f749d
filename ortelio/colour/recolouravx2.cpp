// Compiled for AVX2 and FMA and called only on CPUs that have them. No other headers: inline
// functions of std or OpenCV compiled here could be picked by the linker for code that runs
// everywhere.
#include "colour/recolourfast.h"

#include <immintrin.h>

namespace colour {

namespace {

// Byte shuffles between 48 interleaved bytes (16 pixels of three channels) and three
// vectors of 16: take[c][j] gathers channel c from the j-th 16 bytes, put[c][j] spreads
// channel c into them.
struct Shuffles
{
    alignas(16) unsigned char take[3][3][16];
    alignas(16) unsigned char put[3][3][16];
};

constexpr Shuffles makeShuffles()
{
    Shuffles s {};
    for (int c = 0; c < 3; ++c)
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 16; ++i) {
                const int from = 3 * i + c;
                s.take[c][j][i] = static_cast<unsigned char>(from / 16 == j ? from % 16 : 0x80);
                const int to = 16 * j + i;
                s.put[c][j][i] = static_cast<unsigned char>(to % 3 == c ? to / 3 : 0x80);
            }
    return s;
}

constexpr Shuffles kShuffles = makeShuffles();

inline __m128i mask(const unsigned char (&m)[16])
{
    return _mm_load_si128(reinterpret_cast<const __m128i *>(m));
}

inline __m128i channel(const __m128i (&a)[3], int c)
{
    return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a[0], mask(kShuffles.take[c][0])),
                                     _mm_shuffle_epi8(a[1], mask(kShuffles.take[c][1]))),
                        _mm_shuffle_epi8(a[2], mask(kShuffles.take[c][2])));
}

inline __m128i spread(const __m128i (&ch)[3], int j)
{
    return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(ch[0], mask(kShuffles.put[0][j])),
                                     _mm_shuffle_epi8(ch[1], mask(kShuffles.put[1][j]))),
                        _mm_shuffle_epi8(ch[2], mask(kShuffles.put[2][j])));
}

// Eight pixels from HSV (hue 0..179) to BGR, each channel truncated from x * 255.
inline void fromHsv(__m256i hue, __m256i sat, __m256i val, __m256i (&bgr)[3])
{
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 h = _mm256_mul_ps(_mm256_cvtepi32_ps(hue), _mm256_set1_ps(6.0f / 180.0f));
    const __m256 s = _mm256_mul_ps(_mm256_cvtepi32_ps(sat), _mm256_set1_ps(1.0f / 255.0f));
    const __m256 v = _mm256_mul_ps(_mm256_cvtepi32_ps(val), _mm256_set1_ps(1.0f / 255.0f));
    const __m256 sector = _mm256_round_ps(h, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); // 0..5
    const __m256 f = _mm256_sub_ps(h, sector);
    const __m256 tab[4] = { v, _mm256_mul_ps(v, _mm256_sub_ps(one, s)),
                            _mm256_mul_ps(v, _mm256_fnmadd_ps(s, f, one)),
                            _mm256_mul_ps(v, _mm256_fnmadd_ps(s, _mm256_sub_ps(one, f), one)) };
    __m256 in[6];
    for (int k = 0; k < 6; ++k)
        in[k] = _mm256_cmp_ps(sector, _mm256_set1_ps(static_cast<float>(k)), _CMP_EQ_OQ);
    // Which entry each channel takes in sectors 0..5.
    static constexpr int kTake[3][6]
        = { { 1, 1, 3, 0, 0, 2 }, { 3, 0, 0, 2, 1, 1 }, { 0, 2, 1, 1, 3, 0 } };
    const __m256 scale = _mm256_set1_ps(255.0f);
    for (int c = 0; c < 3; ++c) {
        __m256 x = tab[kTake[c][0]];
        for (int k = 1; k < 6; ++k)
            x = _mm256_blendv_ps(x, tab[kTake[c][k]], in[k]);
        bgr[c] = _mm256_cvttps_epi32(_mm256_mul_ps(x, scale));
    }
}

// Vibrance of eight pixels: each channel moves toward the largest by
// t = (max - (b + 2g + r) / 4) / 127 x k of its distance, truncated.
inline void vibrance(__m256i (&bgr)[3], __m256 k)
{
    const __m256i avg = _mm256_srli_epi32(
        _mm256_add_epi32(_mm256_add_epi32(bgr[0], bgr[1]), _mm256_add_epi32(bgr[1], bgr[2])), 2);
    const __m256i mx = _mm256_max_epi32(bgr[0], _mm256_max_epi32(bgr[1], bgr[2]));
    const __m256 t = _mm256_mul_ps(
        _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(mx, avg)), _mm256_set1_ps(127.0f)), k);
    for (__m256i &c : bgr)
        c = _mm256_cvttps_epi32(_mm256_add_ps(
            _mm256_cvtepi32_ps(c), _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(mx, c)), t)));
}

// 16 lanes in two vectors of eight to 16 bytes, saturated to 0..255.
inline __m128i toBytes(__m256i a, __m256i b)
{
    const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8);
    return _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
}

inline __m256i low8(__m256i words)
{
    return _mm256_cvtepu16_epi32(_mm256_castsi256_si128(words));
}

inline __m256i high8(__m256i words)
{
    return _mm256_cvtepu16_epi32(_mm256_extracti128_si256(words, 1));
}

} // namespace

void recolourPiecesAvx2(const unsigned char *hsv, const unsigned char *grey, unsigned char *bgr,
                        int count, float k)
{
    const __m256 kk = _mm256_set1_ps(k);
    for (int c = 0; c + 16 <= count; c += 16) {
        const __m128i in[3]
            = { _mm_loadu_si128(reinterpret_cast<const __m128i *>(hsv + 3 * c)),
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(hsv + 3 * c + 16)),
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(hsv + 3 * c + 32)) };
        const __m256i hue = _mm256_cvtepu8_epi16(channel(in, 0));
        __m256i sat = _mm256_cvtepu8_epi16(channel(in, 1));
        __m256i val = _mm256_cvtepu8_epi16(channel(in, 2));
        if (grey) {
            // Saturation (255 - g) s / 50 with x / 50 = ((x >> 1) * 20972) >> 19, exact for
            // x <= 65025; value at least g.
            const __m256i g = _mm256_cvtepu8_epi16(
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(grey + c)));
            const __m256i x = _mm256_mullo_epi16(_mm256_sub_epi16(_mm256_set1_epi16(255), g), sat);
            sat = _mm256_srli_epi16(
                _mm256_mulhi_epu16(_mm256_srli_epi16(x, 1), _mm256_set1_epi16(20972)), 3);
            sat = _mm256_min_epu16(sat, _mm256_set1_epi16(255));
            val = _mm256_max_epu16(val, g);
        }
        __m256i lo[3], hi[3];
        fromHsv(low8(hue), low8(sat), low8(val), lo);
        fromHsv(high8(hue), high8(sat), high8(val), hi);
        vibrance(lo, kk);
        vibrance(hi, kk);
        const __m128i ch[3]
            = { toBytes(lo[0], hi[0]), toBytes(lo[1], hi[1]), toBytes(lo[2], hi[2]) };
        for (int j = 0; j < 3; ++j)
            _mm_storeu_si128(reinterpret_cast<__m128i *>(bgr + 3 * c + 16 * j), spread(ch, j));
    }
}

} // namespace colour
