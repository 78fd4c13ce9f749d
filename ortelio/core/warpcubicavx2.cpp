#include "core/warpcubic.h"
#include "core/warppart.h"

#include <opencv2/imgproc.hpp>

#include <immintrin.h>

void warpcubic::rowAvx2(const Source &source, const int *columnX, const int *columnY, int rowX,
                        int rowY, uchar *out, int count)
{
    constexpr int kShift = kWarpPointBits - cv::INTER_BITS;
    const int step = source.step;
    const uchar *data = source.data;
    const char *table = reinterpret_cast<const char *>(weights());
    const __m256i startX = _mm256_set1_epi32(rowX);
    const __m256i startY = _mm256_set1_epi32(rowY);
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i partMask = _mm256_set1_epi32(cv::INTER_TAB_SIZE - 1);
    // Blocks wholly inside: 0 <= top-left <= size - 4, as unsigned numbers.
    const __m256i lastX = _mm256_set1_epi32(source.cols - 4);
    const __m256i lastY = _mm256_set1_epi32(source.rows - 4);
    const __m256i rowStep = _mm256_set1_epi32(step);
    const __m256i half = _mm256_set1_epi32(1 << (kWeightBits - 1));
    const bool blocks = source.cols >= 4 && source.rows >= 4;
    alignas(32) int at[8];
    alignas(32) int weightAt[8];
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i x = _mm256_srai_epi32(
            _mm256_add_epi32(startX,
                             _mm256_loadu_si256(reinterpret_cast<const __m256i *>(columnX + i))),
            kShift);
        const __m256i y = _mm256_srai_epi32(
            _mm256_add_epi32(startY,
                             _mm256_loadu_si256(reinterpret_cast<const __m256i *>(columnY + i))),
            kShift);
        const __m256i sx = _mm256_sub_epi32(_mm256_srai_epi32(x, cv::INTER_BITS), one);
        const __m256i sy = _mm256_sub_epi32(_mm256_srai_epi32(y, cv::INTER_BITS), one);
        const __m256i inside
            = _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_min_epu32(sx, lastX), sx),
                               _mm256_cmpeq_epi32(_mm256_min_epu32(sy, lastY), sy));
        if (!blocks || _mm256_movemask_epi8(inside) != -1) {
            alignas(32) int px[8];
            alignas(32) int py[8];
            _mm256_store_si256(reinterpret_cast<__m256i *>(px), x);
            _mm256_store_si256(reinterpret_cast<__m256i *>(py), y);
            for (int k = 0; k < 8; ++k)
                out[i + k] = pixel(source, px[k], py[k]);
            continue;
        }
        _mm256_store_si256(reinterpret_cast<__m256i *>(at),
                           _mm256_add_epi32(_mm256_mullo_epi32(sy, rowStep), sx));
        // 32 bytes of weights per fraction.
        _mm256_store_si256(
            reinterpret_cast<__m256i *>(weightAt),
            _mm256_slli_epi32(
                _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(y, partMask), cv::INTER_BITS),
                                _mm256_and_si256(x, partMask)),
                5));
        __m256i sums[8];
        for (int k = 0; k < 8; ++k) {
            const uchar *p = data + at[k];
            int r0;
            int r1;
            int r2;
            int r3;
            __builtin_memcpy(&r0, p, 4);
            __builtin_memcpy(&r1, p + step, 4);
            __builtin_memcpy(&r2, p + 2 * step, 4);
            __builtin_memcpy(&r3, p + 3 * step, 4);
            const __m128i block = _mm_setr_epi32(r0, r1, r2, r3);
            sums[k] = _mm256_madd_epi16(
                _mm256_cvtepu8_epi16(block),
                _mm256_load_si256(reinterpret_cast<const __m256i *>(table + weightAt[k])));
        }
        const __m256i s01 = _mm256_hadd_epi32(sums[0], sums[1]);
        const __m256i s23 = _mm256_hadd_epi32(sums[2], sums[3]);
        const __m256i s45 = _mm256_hadd_epi32(sums[4], sums[5]);
        const __m256i s67 = _mm256_hadd_epi32(sums[6], sums[7]);
        const __m256i s0123 = _mm256_hadd_epi32(s01, s23);
        const __m256i s4567 = _mm256_hadd_epi32(s45, s67);
        const __m256i total = _mm256_add_epi32(_mm256_permute2x128_si256(s0123, s4567, 0x20),
                                               _mm256_permute2x128_si256(s0123, s4567, 0x31));
        const __m256i level = _mm256_srai_epi32(_mm256_add_epi32(total, half), kWeightBits);
        const __m128i words
            = _mm_packs_epi32(_mm256_castsi256_si128(level), _mm256_extracti128_si256(level, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(words, words));
    }
    for (; i < count; ++i)
        out[i] = pixel(source, (rowX + columnX[i]) >> kShift, (rowY + columnY[i]) >> kShift);
}
