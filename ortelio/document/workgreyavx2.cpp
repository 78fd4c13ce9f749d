// Compiled for AVX2 and called only on CPUs that have it. No other headers: inline functions
// of std or OpenCV compiled here could be picked by the linker for code that runs everywhere.
#include "document/workgreyavx2.h"

#include <immintrin.h>

namespace {

// (3735 b + 19235 g + 9798 r + 2^14) >> 15, as in the portable conversion.
constexpr short kB = 3735, kG = 19235, kR = 9798;
constexpr int kShift = 15;

// Four output pixels from the two pairs at in (pixels 0 and 2) and in + 4 cn bytes (pixels
// 4 and 6): each lane's 16 bytes spread into b, g, r, 0 words of two pixels, then b*kB +
// g*kG and r*kR as two sums a pixel.
inline __m256i pairSums(const unsigned char *in, int cn, __m256i spread, __m256i weights)
{
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 4 * cn));
    const __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
    return _mm256_madd_epi16(_mm256_shuffle_epi8(v, spread), weights);
}

} // namespace

int evenGreyRowAvx2(const unsigned char *in, const unsigned char *next, int cn, int width,
                    unsigned char *out)
{
    // The second pixel of a 16-byte read starts 2 cn bytes in.
    const char s = static_cast<char>(2 * cn);
    const char z = static_cast<char>(0x80);
    const __m256i spread = _mm256_setr_epi8(0, z, 1, z, 2, z, z, z, s, z, s + 1, z, s + 2, z, z, z,
                                            0, z, 1, z, 2, z, z, z, s, z, s + 1, z, s + 2, z, z, z);
    const __m256i weights
        = _mm256_setr_epi16(kB, kG, kR, 0, kB, kG, kR, 0, kB, kG, kR, 0, kB, kG, kR, 0);
    const __m256i round = _mm256_set1_epi32(1 << (kShift - 1));
    // The last read of a step starts at pixel 2 (x + 14) and takes 16 bytes.
    const int reach = 14 + (16 + 2 * cn - 1) / (2 * cn);
    const int stride = 2 * cn; // bytes from one output pixel to the next
    int x = 0;
    for (; x + reach <= width; x += 16) {
        const unsigned char *p = in + stride * x;
        __builtin_prefetch(next + stride * x);
        __builtin_prefetch(next + stride * x + 64);
        // Lanes: pixels (0, 1 | 2, 3), (4, 5 | 6, 7), ... of this step, as two sums each.
        const __m256i s0 = pairSums(p, cn, spread, weights);
        const __m256i s1 = pairSums(p + 4 * stride, cn, spread, weights);
        const __m256i s2 = pairSums(p + 8 * stride, cn, spread, weights);
        const __m256i s3 = pairSums(p + 12 * stride, cn, spread, weights);
        // One sum a pixel: (0, 1, 4, 5 | 2, 3, 6, 7) and (8, 9, 12, 13 | 10, 11, 14, 15).
        const __m256i g01
            = _mm256_srai_epi32(_mm256_add_epi32(_mm256_hadd_epi32(s0, s1), round), kShift);
        const __m256i g23
            = _mm256_srai_epi32(_mm256_add_epi32(_mm256_hadd_epi32(s2, s3), round), kShift);
        // Bytes (0, 1, 4, 5, 8, 9, 12, 13 | 2, 3, 6, 7, 10, 11, 14, 15), then in order.
        const __m256i bytes
            = _mm256_packus_epi16(_mm256_packs_epi32(g01, g23), _mm256_setzero_si256());
        const __m128i grey
            = _mm_unpacklo_epi16(_mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x), grey);
    }
    return x;
}
