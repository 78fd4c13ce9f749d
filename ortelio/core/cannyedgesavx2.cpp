/*
 * Does the gradient and thinning steps in blocks of sixteen and eight columns, with the same
 * integer arithmetic as the plain loops, so that the result doesn't depend on which of them ran.
 * Each function stops after the last whole block and returns the first column not done, from which
 * the caller goes on. Branches become masks: the answer for each direction is computed for the
 * whole block and the right one blended in per column.
 */
#include "core/cannyedges.h"

#include <immintrin.h>

int canny::gradientsAvx2(const uchar *up, const uchar *row, const uchar *down, int cols, short *dx,
                         short *dy, int *mag)
{
    const auto at = [](const uchar *p) {
        return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
    };
    // With cols = 40 the blocks start at 1 and 17 and 33 is returned; with fewer than 18 columns
    // no block fits and 1 is returned.
    int x = 1;
    // Sixteen columns and the one either side of them.
    for (; x + 17 <= cols; x += 16) {
        const __m256i upLeft = at(up + x - 1);
        const __m256i upRight = at(up + x + 1);
        const __m256i rowLeft = at(row + x - 1);
        const __m256i rowRight = at(row + x + 1);
        const __m256i downLeft = at(down + x - 1);
        const __m256i downRight = at(down + x + 1);
        const __m256i gx = _mm256_add_epi16(
            _mm256_add_epi16(_mm256_sub_epi16(upRight, upLeft),
                             _mm256_slli_epi16(_mm256_sub_epi16(rowRight, rowLeft), 1)),
            _mm256_sub_epi16(downRight, downLeft));
        const __m256i below = _mm256_add_epi16(_mm256_add_epi16(downLeft, downRight),
                                               _mm256_slli_epi16(at(down + x), 1));
        const __m256i above
            = _mm256_add_epi16(_mm256_add_epi16(upLeft, upRight), _mm256_slli_epi16(at(up + x), 1));
        const __m256i gy = _mm256_sub_epi16(below, above);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dx + x), gx);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dy + x), gy);
        // Sixteen bits are enough: each part is at most 1020, so the sum is at most 2040. Widening
        // it half by half keeps the columns in order.
        const __m256i m = _mm256_add_epi16(_mm256_abs_epi16(gx), _mm256_abs_epi16(gy));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(mag + x),
                            _mm256_cvtepi16_epi32(_mm256_castsi256_si128(m)));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(mag + x + 8),
                            _mm256_cvtepi16_epi32(_mm256_extracti128_si256(m, 1)));
    }
    return x;
}

int canny::peaksAvx2(const int *magUp, const int *magRow, const int *magDown, const short *dx,
                     const short *dy, int cols, int low, int high, uchar *map,
                     std::vector<uchar *> &strong)
{
    const auto load
        = [](const int *p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)); };
    const auto wide = [](const short *p) {
        return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
    };
    const __m256i lowV = _mm256_set1_epi32(low);
    const __m256i highV = _mm256_set1_epi32(high);
    // The same fixed-point tangent as kTan22 in cannyedges.cpp, used with the same shift of 15. A
    // change to one must be made to both, or the two paths mark different points.
    const __m256i tan22 = _mm256_set1_epi32(13573);
    const __m256i minusOne = _mm256_set1_epi32(-1);
    int x = 0;
    // Eight columns and the one either side of them (the magnitude rows' 0 at the ends).
    for (; x + 8 <= cols; x += 8) {
        const __m256i v = load(magRow + x);
        const __m256i kept = _mm256_cmpgt_epi32(v, lowV);
        if (_mm256_testz_si256(kept, kept))
            continue;
        const __m256i xs = wide(dx + x);
        const __m256i ys = wide(dy + x);
        const __m256i ax = _mm256_abs_epi32(xs);
        const __m256i ay = _mm256_slli_epi32(_mm256_abs_epi32(ys), 15);
        const __m256i tan22x = _mm256_mullo_epi32(ax, tan22);
        // tan(67.5 degrees) is tan(22.5 degrees) + 2, and twice ax at this scale is ax << 16.
        const __m256i tan67x = _mm256_add_epi32(tan22x, _mm256_slli_epi32(ax, 16));
        const __m256i across = _mm256_cmpgt_epi32(tan22x, ay);
        const __m256i upright = _mm256_cmpgt_epi32(ay, tan67x);
        // Greater than -1 means the sign bit is clear, so a zero gradient counts as positive, as
        // in the plain code.
        const __m256i sameSign = _mm256_cmpgt_epi32(_mm256_xor_si256(xs, ys), minusOne);
        const auto above = [&](const __m256i &n) { return _mm256_cmpgt_epi32(v, n); };
        const auto notBelow = [&](const __m256i &n) {
            // AVX2 has no integer >= comparison, so v >= n is made as not (n > v).
            return _mm256_andnot_si256(_mm256_cmpgt_epi32(n, v), minusOne);
        };
        const __m256i peakAcross
            = _mm256_and_si256(above(load(magRow + x - 1)), notBelow(load(magRow + x + 1)));
        const __m256i peakUpright
            = _mm256_and_si256(above(load(magUp + x)), notBelow(load(magDown + x)));
        const __m256i peakSame
            = _mm256_and_si256(above(load(magUp + x - 1)), above(load(magDown + x + 1)));
        const __m256i peakOther
            = _mm256_and_si256(above(load(magUp + x + 1)), above(load(magDown + x - 1)));
        // across and upright are never both set in a column; where neither is, the diagonal chosen
        // by sign stands.
        __m256i peak = _mm256_blendv_epi8(peakOther, peakSame, sameSign);
        peak = _mm256_blendv_epi8(peak, peakUpright, upright);
        peak = _mm256_and_si256(_mm256_blendv_epi8(peak, peakAcross, across), kept);
        unsigned bits = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(peak)));
        if (bits == 0)
            continue;
        const unsigned strongBits = bits
            & static_cast<unsigned>(_mm256_movemask_ps(
                _mm256_castsi256_ps(_mm256_cmpgt_epi32(v, highV))));
        // Each turn clears the lowest set bit: bits = 00100100 marks column x + 2, then x + 5.
        for (; bits != 0; bits &= bits - 1) {
            const int k = __builtin_ctz(bits);
            map[x + k] = kMaybe;
            if (strongBits & (1u << k))
                strong.push_back(map + x + k);
        }
    }
    return x;
}
