/*
 * Fills one target row by weighting a 4x4 block of source bytes per pixel, eight pixels at a time.
 * The fixed-point sums of row and column parts give each point's block corner and weight table
 * offset. Eight blocks that fit in memory go either through one shared 16-column read or through
 * separate four-byte reads; both lay the bytes out alike for the common summing helper. Groups
 * with a block partly off the source, and the pixels left over at the end, go one by one through
 * the scalar pixel function.
 */
#include "core/warpcubic.h"
#include "core/warppart.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdlib>

#include <immintrin.h>

namespace {

// The four sums of four pixels a, b, c, d (in turn) from their blocks' rows 0 and 1 (rows01:
// row 0's four pixels' bytes in the low half, row 1's in the high half) and rows 2 and 3,
// with their weights' tables (rows 0, 2 | 1, 3).
__m128i fourSums(__m256i rows01, __m256i rows23, const char *table, const int *weightAt)
{
    // The loads are aligned ones, so the table must start on a 32-byte boundary and each offset
    // must be a multiple of 32.
    const __m256i zero = _mm256_setzero_si256();
    const auto weights = [&](int k) {
        return _mm256_load_si256(reinterpret_cast<const __m256i *>(table + weightAt[k]));
    };
    const __m256i a = weights(0);
    const __m256i b = weights(1);
    const __m256i c = weights(2);
    const __m256i d = weights(3);
    // Bytes widen to words so that madd can multiply and add neighbouring pairs. The low lane then
    // holds rows 0 and 2, the high lane rows 1 and 3, with two partial sums for each of a and b.
    const __m256i ab = _mm256_add_epi32(
        _mm256_madd_epi16(_mm256_unpacklo_epi8(rows01, zero), _mm256_unpacklo_epi64(a, b)),
        _mm256_madd_epi16(_mm256_unpacklo_epi8(rows23, zero), _mm256_unpackhi_epi64(a, b)));
    const __m256i cd = _mm256_add_epi32(
        _mm256_madd_epi16(_mm256_unpackhi_epi8(rows01, zero), _mm256_unpacklo_epi64(c, d)),
        _mm256_madd_epi16(_mm256_unpackhi_epi8(rows23, zero), _mm256_unpackhi_epi64(c, d)));
    // hadd joins each pixel's two partials within a lane, giving a, b, c, d in order; adding the
    // two lanes completes the four rows.
    const __m256i sums = _mm256_hadd_epi32(ab, cd);
    return _mm_add_epi32(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
}

} // namespace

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
    const __m256i byteSpread = _mm256_set1_epi32(0x01010101);
    const __m256i byteSteps = _mm256_set1_epi32(0x03020100);
    // A source narrower than 4 makes lastX negative, which as an unsigned number would let nearly
    // every corner pass: 3 columns give -1, the largest value. The test must therefore stand
    // apart.
    const bool blocks = source.cols >= 4 && source.rows >= 4;
    alignas(32) int at[8];
    alignas(32) int corner[8];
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
        // The block starts one pixel left of and above the point's own pixel. A sum of 5000 gives
        // x = 156, so pixel 4, fraction 28 and block column 3.
        const __m256i sx = _mm256_sub_epi32(_mm256_srai_epi32(x, cv::INTER_BITS), one);
        const __m256i sy = _mm256_sub_epi32(_mm256_srai_epi32(y, cv::INTER_BITS), one);
        const __m256i inside
            = _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_min_epu32(sx, lastX), sx),
                               _mm256_cmpeq_epi32(_mm256_min_epu32(sy, lastY), sy));
        // One block reaching off the source sends all eight pixels through the scalar path.
        if (!blocks || _mm256_movemask_epi8(inside) != -1) {
            alignas(32) int px[8];
            alignas(32) int py[8];
            _mm256_store_si256(reinterpret_cast<__m256i *>(px), x);
            _mm256_store_si256(reinterpret_cast<__m256i *>(py), y);
            for (int k = 0; k < 8; ++k)
                out[i + k] = pixel(source, px[k], py[k]);
            continue;
        }
        // 32 bytes of weights per fraction.
        _mm256_store_si256(
            reinterpret_cast<__m256i *>(weightAt),
            _mm256_slli_epi32(
                _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(y, partMask), cv::INTER_BITS),
                                _mm256_and_si256(x, partMask)),
                5));
        _mm256_store_si256(reinterpret_cast<__m256i *>(corner), sx);
        // The points of an affine row move steadily: their blocks' rows are the same where
        // the first's and the last's are, and their columns lie between the first's and the
        // last's.
        const int firstRow = _mm256_cvtsi256_si32(sy);
        const int lastRow = _mm256_extract_epi32(sy, 7);
        const int left = std::min(corner[0], corner[7]);
        __m128i sums[2];
        // A block starting 12 columns after the leftmost one ends on byte 15, the last one loaded;
        // a wider spread would not fit. The last condition keeps the 16-byte loads within the row.
        if (firstRow == lastRow && std::abs(corner[7] - corner[0]) <= 12
            && left + 16 <= source.cols) {
            // The eight blocks out of sixteen columns of the four rows.
            const uchar *p = data + static_cast<size_t>(firstRow) * step + left;
            const __m256i rows01 = _mm256_loadu2_m128i(reinterpret_cast<const __m128i *>(p + step),
                                                       reinterpret_cast<const __m128i *>(p));
            const __m256i rows23
                = _mm256_loadu2_m128i(reinterpret_cast<const __m128i *>(p + 3 * step),
                                      reinterpret_cast<const __m128i *>(p + 2 * step));
            // Spreads each block's offset over four consecutive byte picks: offset 5 becomes 5, 6,
            // 7, 8.
            const __m256i pick = _mm256_add_epi32(
                _mm256_mullo_epi32(_mm256_sub_epi32(sx, _mm256_set1_epi32(left)), byteSpread),
                byteSteps);
            for (int h = 0; h < 2; ++h) {
                // The byte shuffle works within each lane, so the same four pixels' picks are
                // needed in both, one lane per source row.
                const __m256i lanes = _mm256_permute2x128_si256(pick, pick, h == 0 ? 0x00 : 0x11);
                sums[h] = fourSums(_mm256_shuffle_epi8(rows01, lanes),
                                   _mm256_shuffle_epi8(rows23, lanes), table, weightAt + 4 * h);
            }
        } else {
            _mm256_store_si256(reinterpret_cast<__m256i *>(at),
                               _mm256_add_epi32(_mm256_mullo_epi32(sy, rowStep), sx));
            for (int h = 0; h < 2; ++h) {
                // Indexed by row first, so that four pixels' bytes of one row lie side by side as
                // fourSums expects.
                int r[4][4];
                for (int k = 0; k < 4; ++k) {
                    const uchar *p = data + at[4 * h + k];
                    for (int row = 0; row < 4; ++row)
                        __builtin_memcpy(&r[row][k], p + row * step, 4);
                }
                const __m256i rows01 = _mm256_setr_epi32(r[0][0], r[0][1], r[0][2], r[0][3],
                                                         r[1][0], r[1][1], r[1][2], r[1][3]);
                const __m256i rows23 = _mm256_setr_epi32(r[2][0], r[2][1], r[2][2], r[2][3],
                                                         r[3][0], r[3][1], r[3][2], r[3][3]);
                sums[h] = fourSums(rows01, rows23, table, weightAt + 4 * h);
            }
        }
        // The shift is arithmetic because cubic weights can make a sum negative. The packing then
        // clamps to a byte: -3 becomes 0 and 260 becomes 255.
        const __m128i words = _mm_packs_epi32(
            _mm_srai_epi32(_mm_add_epi32(sums[0], _mm256_castsi256_si128(half)), kWeightBits),
            _mm_srai_epi32(_mm_add_epi32(sums[1], _mm256_castsi256_si128(half)), kWeightBits));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(words, words));
    }
    // At most seven pixels remain: a count of 19 leaves 16, 17 and 18. They use the same sums and
    // shift as the vector loop.
    for (; i < count; ++i)
        out[i] = pixel(source, (rowX + columnX[i]) >> kShift, (rowY + columnY[i]) >> kShift);
}
