// Compiled for AVX2 and called only on CPUs that have it. No other headers: inline functions
// of std or OpenCV compiled here could be picked by the linker for code that runs everywhere.
#include "book/halfgrey.h"

#include <immintrin.h>

namespace {

// (3735 b + 19235 g + 9798 r + 2^14) >> 15, as OpenCV's 8-bit grey conversion.
constexpr short kB = 3735, kG = 19235, kR = 9798;
constexpr int kShift = 15;

// 16 pixels of one row in each 128-bit lane (48 bytes at p, and at p + 48 in the high lane),
// as the sums of their pairs' blue, green and red (eight words each a lane).
inline void pairSums(const unsigned char *p, __m256i &b, __m256i &g, __m256i &r)
{
    const auto load = [&](int offset) {
        return _mm256_loadu2_m128i(reinterpret_cast<const __m128i *>(p + 48 + offset),
                                   reinterpret_cast<const __m128i *>(p + offset));
    };
    const __m256i x = load(0);
    const __m256i y = load(16);
    const __m256i z = load(32);
    const char n = static_cast<char>(0x80);
    // Blue of pixel k lies at byte 3k, green at 3k + 1, red at 3k + 2.
    const __m256i bx = _mm256_setr_epi8(0, 3, 6, 9, 12, 15, n, n, n, n, n, n, n, n, n, n, 0, 3, 6,
                                        9, 12, 15, n, n, n, n, n, n, n, n, n, n);
    const __m256i by = _mm256_setr_epi8(n, n, n, n, n, n, 2, 5, 8, 11, 14, n, n, n, n, n, n, n, n,
                                        n, n, n, 2, 5, 8, 11, 14, n, n, n, n, n);
    const __m256i bz = _mm256_setr_epi8(n, n, n, n, n, n, n, n, n, n, n, 1, 4, 7, 10, 13, n, n, n,
                                        n, n, n, n, n, n, n, n, 1, 4, 7, 10, 13);
    const __m256i gx = _mm256_setr_epi8(1, 4, 7, 10, 13, n, n, n, n, n, n, n, n, n, n, n, 1, 4, 7,
                                        10, 13, n, n, n, n, n, n, n, n, n, n, n);
    const __m256i gy = _mm256_setr_epi8(n, n, n, n, n, 0, 3, 6, 9, 12, 15, n, n, n, n, n, n, n, n,
                                        n, n, 0, 3, 6, 9, 12, 15, n, n, n, n, n);
    const __m256i gz = _mm256_setr_epi8(n, n, n, n, n, n, n, n, n, n, n, 2, 5, 8, 11, 14, n, n, n,
                                        n, n, n, n, n, n, n, n, 2, 5, 8, 11, 14);
    const __m256i rx = _mm256_setr_epi8(2, 5, 8, 11, 14, n, n, n, n, n, n, n, n, n, n, n, 2, 5, 8,
                                        11, 14, n, n, n, n, n, n, n, n, n, n, n);
    const __m256i ry = _mm256_setr_epi8(n, n, n, n, n, 1, 4, 7, 10, 13, n, n, n, n, n, n, n, n, n,
                                        n, n, 1, 4, 7, 10, 13, n, n, n, n, n, n);
    const __m256i rz = _mm256_setr_epi8(n, n, n, n, n, n, n, n, n, n, 0, 3, 6, 9, 12, 15, n, n, n,
                                        n, n, n, n, n, n, n, 0, 3, 6, 9, 12, 15);
    const __m256i ones = _mm256_set1_epi8(1);
    const auto channel = [&](__m256i sx, __m256i sy, __m256i sz) {
        const __m256i v = _mm256_or_si256(
            _mm256_or_si256(_mm256_shuffle_epi8(x, sx), _mm256_shuffle_epi8(y, sy)),
            _mm256_shuffle_epi8(z, sz));
        return _mm256_maddubs_epi16(v, ones);
    };
    b = channel(bx, by, bz);
    g = channel(gx, gy, gz);
    r = channel(rx, ry, rz);
}

} // namespace

int halfgrey::rowAvx2(const unsigned char *top, const unsigned char *bottom, unsigned char *out,
                      int width)
{
    const __m256i two = _mm256_set1_epi16(2);
    const __m256i blueGreen
        = _mm256_setr_epi16(kB, kG, kB, kG, kB, kG, kB, kG, kB, kG, kB, kG, kB, kG, kB, kG);
    const __m256i redHalf
        = _mm256_setr_epi16(kR, 1, kR, 1, kR, 1, kR, 1, kR, 1, kR, 1, kR, 1, kR, 1);
    const __m256i round = _mm256_set1_epi16(1 << (kShift - 1));
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        __m256i b0, g0, r0, b1, g1, r1;
        pairSums(top + 6 * x, b0, g0, r0);
        pairSums(bottom + 6 * x, b1, g1, r1);
        // The means of the two by two pixels, rounded.
        const __m256i b = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(b0, b1), two), 2);
        const __m256i g = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(g0, g1), two), 2);
        const __m256i r = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(r0, r1), two), 2);
        const __m256i lo
            = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(b, g), blueGreen),
                               _mm256_madd_epi16(_mm256_unpacklo_epi16(r, round), redHalf));
        const __m256i hi
            = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(b, g), blueGreen),
                               _mm256_madd_epi16(_mm256_unpackhi_epi16(r, round), redHalf));
        // Each lane's eight words back in order, then its eight bytes.
        const __m256i words
            = _mm256_packs_epi32(_mm256_srli_epi32(lo, kShift), _mm256_srli_epi32(hi, kShift));
        const __m256i bytes = _mm256_packus_epi16(words, words);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + x), _mm256_castsi256_si128(bytes));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + x + 8),
                         _mm256_extracti128_si256(bytes, 1));
    }
    return x;
}
