#include "book/enhancefast.h"

#include <immintrin.h>

int enhancefast::enhanceRowAvx2(unsigned char *bgr, const unsigned char *smooth,
                                const unsigned char *background, unsigned char *grey, int count,
                                const Tables &tables)
{
    const __m256i lowByte = _mm256_set1_epi32(0xff);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i maxByte = _mm256_set1_epi32(255);
    const __m256i bias = _mm256_set1_epi32(128);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 k255 = _mm256_set1_ps(255.0f);
    // Four pixels' three bytes spread to a 32-bit lane each, in each 128-bit lane.
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0,
                                            1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    // Four pixels' low three bytes packed to the front of each 128-bit lane.
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0,
                                          1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i greyBlue = _mm256_set1_epi32(kGreyBlue);
    const __m256i greyGreen = _mm256_set1_epi32(kGreyGreen);
    const __m256i greyRed = _mm256_set1_epi32(kGreyRed);
    const __m256i greyHalf = _mm256_set1_epi32(1 << (kGreyBits - 1));
    const int *curve = reinterpret_cast<const int *>(tables.curve);
    const int *saturation = reinterpret_cast<const int *>(tables.saturation);
    int x = 0;
    // The last two pixels of the row are left to the caller: the load of the second four
    // pixels reads four bytes past them.
    for (; x + 10 <= count; x += 8) {
        unsigned char *px = bgr + 3 * x;
        const __m128i first4 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(px));
        const __m128i second4 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(px + 12));
        const __m256i all = _mm256_shuffle_epi8(
            _mm256_inserti128_si256(_mm256_castsi128_si256(first4), second4, 1), spread);
        const __m256i g = _mm256_and_si256(_mm256_srli_epi32(all, 8), lowByte);
        const __m256i r = _mm256_and_si256(_mm256_srli_epi32(all, 16), lowByte);
        const __m256i blue = _mm256_and_si256(all, lowByte);
        const __m256i v
            = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(smooth + x)));
        const __m256i back = _mm256_cvtepu8_epi32(
            _mm_loadl_epi64(reinterpret_cast<const __m128i *>(background + x)));
        const __m256i p = _mm256_min_epi32(
            _mm256_max_epi32(_mm256_add_epi32(_mm256_sub_epi32(v, back), bias), zero), maxByte);
        const __m256i out = _mm256_and_si256(
            _mm256_i32gather_epi32(curve, _mm256_add_epi32(_mm256_slli_epi32(v, 8), p), 1),
            lowByte);
        const __m256i hi = _mm256_max_epi32(blue, _mm256_max_epi32(g, r));
        const __m256i lo = _mm256_min_epi32(blue, _mm256_min_epi32(g, r));
        const __m256i c0 = _mm256_sub_epi32(hi, lo);
        const __m256i sat = _mm256_and_si256(
            _mm256_i32gather_epi32(saturation, _mm256_add_epi32(_mm256_slli_epi32(hi, 8), c0), 1),
            lowByte);
        // 1 / (255 C), 0 where C is 0: the table's entries, worked out (255 C is exact).
        const __m256 inv
            = _mm256_and_ps(_mm256_div_ps(one, _mm256_mul_ps(k255, _mm256_cvtepi32_ps(c0))),
                            _mm256_castsi256_ps(_mm256_cmpgt_epi32(c0, zero)));
        const __m256 k = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_mullo_epi32(out, sat)), inv);
        const __m256 outF = _mm256_cvtepi32_ps(out);
        const auto channel = [&](__m256i c) {
            const __m256 n = _mm256_sub_ps(
                outF, _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(hi, c)), k));
            return _mm256_min_epi32(_mm256_max_epi32(_mm256_cvtps_epi32(n), zero), maxByte);
        };
        const __m256i newBlue = channel(blue);
        const __m256i newGreen = channel(g);
        const __m256i newRed = channel(r);
        if (grey != nullptr) {
            const __m256i sum
                = _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(newBlue, greyBlue),
                                                    _mm256_mullo_epi32(newGreen, greyGreen)),
                                   _mm256_add_epi32(_mm256_mullo_epi32(newRed, greyRed), greyHalf));
            const __m256i level = _mm256_srli_epi32(sum, kGreyBits);
            // Eight 32-bit levels to eight bytes: lanes 0-3 and 4-7 packed in their halves.
            const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(level),
                                                   _mm256_extracti128_si256(level, 1));
            _mm_storel_epi64(reinterpret_cast<__m128i *>(grey + x), _mm_packus_epi16(words, words));
        }
        const __m256i packed = _mm256_or_si256(
            newBlue,
            _mm256_or_si256(_mm256_slli_epi32(newGreen, 8), _mm256_slli_epi32(newRed, 16)));
        const __m256i bytes = _mm256_shuffle_epi8(packed, pack);
        const __m128i first = _mm256_castsi256_si128(bytes);
        const __m128i second = _mm256_extracti128_si256(bytes, 1);
        // 12 bytes of each lane: the first store's last four are overwritten by the second's.
        _mm_storeu_si128(reinterpret_cast<__m128i *>(px), first);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(px + 12), second);
        const int tail = _mm_cvtsi128_si32(_mm_srli_si128(second, 8));
        __builtin_memcpy(px + 20, &tail, 4);
    }
    return x;
}

namespace {

template<int Taps>
int columnSums(const unsigned char *const *rows, const short *kernel, short *sums, int count)
{
    constexpr int reach = Taps / 2;
    __m256i k[reach + 1];
    for (int i = 0; i <= reach; ++i)
        k[i] = _mm256_set1_epi16(kernel[i]);
    const __m256i bias = _mm256_set1_epi16(static_cast<short>(0x8000));
    const auto at = [&](int i, int x) {
        return _mm256_cvtepu8_epi16(
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(rows[i] + x)));
    };
    int x = 0;
    // Sums of up to 65280: exact in 16 bits, kept as the signed difference from 32768.
    for (; x + 16 <= count; x += 16) {
        __m256i sum = _mm256_mullo_epi16(at(reach, x), k[reach]);
        for (int d = 1; d <= reach; ++d)
            sum = _mm256_add_epi16(
                sum,
                _mm256_mullo_epi16(_mm256_add_epi16(at(reach - d, x), at(reach + d, x)),
                                   k[reach - d]));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(sums + x), _mm256_xor_si256(sum, bias));
    }
    return x;
}

template<int Taps>
int rowBlur(const short *sums, const short *kernel, unsigned char *out, int count)
{
    // Taps in pairs (the last with a zero): a pair's products of two neighbouring sums in one
    // 32-bit lane. The even pixels' pairs start at even offsets, the odd ones' one further.
    constexpr int pairs = (Taps + 1) / 2;
    __m256i k[pairs];
    for (int m = 0; m < pairs; ++m) {
        const int second = 2 * m + 1 < Taps ? kernel[2 * m + 1] : 0;
        k[m] = _mm256_set1_epi32(static_cast<int>(static_cast<unsigned>(second) << 16)
                                 | static_cast<unsigned short>(kernel[2 * m]));
    }
    // The sums' 32768s times 256, and a half for the rounding.
    const __m256i offset = _mm256_set1_epi32((1 << 23) + (1 << 15));
    int x = 0;
    for (; x + 16 <= count; x += 16) {
        const short *s = sums + x - Taps / 2;
        __m256i even = offset;
        __m256i odd = offset;
        for (int m = 0; m < pairs; ++m) {
            even = _mm256_add_epi32(
                even,
                _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + 2 * m)),
                                  k[m]));
            odd = _mm256_add_epi32(
                odd,
                _mm256_madd_epi16(
                    _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + 2 * m + 1)), k[m]));
        }
        // Pixel 2j's byte and pixel 2j + 1's in lane j's low 16 bits.
        const __m256i both = _mm256_or_si256(_mm256_srli_epi32(even, 16),
                                             _mm256_slli_epi32(_mm256_srli_epi32(odd, 16), 8));
        _mm_storeu_si128(
            reinterpret_cast<__m128i *>(out + x),
            _mm_packus_epi32(_mm256_castsi256_si128(both), _mm256_extracti128_si256(both, 1)));
    }
    return x;
}

} // namespace

int enhancefast::columnSumsAvx2(const unsigned char *const *rows, int taps, const short *kernel,
                                short *sums, int count)
{
    switch (taps) {
    case 3:
        return columnSums<3>(rows, kernel, sums, count);
    case 13:
        return columnSums<13>(rows, kernel, sums, count);
    default:
        return 0;
    }
}

int enhancefast::rowBlurAvx2(const short *sums, int taps, const short *kernel, unsigned char *out,
                             int count)
{
    switch (taps) {
    case 3:
        return rowBlur<3>(sums, kernel, out, count);
    case 13:
        return rowBlur<13>(sums, kernel, out, count);
    default:
        return 0;
    }
}
