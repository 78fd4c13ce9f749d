// Compiled for AVX2 and called only on CPUs that have it. No other headers: inline functions
// of std or OpenCV compiled here could be picked by the linker for code that runs everywhere.
#include "core/warpgrey.h"

#include <immintrin.h>

namespace {

// Fixed point of the map: 1/1024 pixel in, 1/32 pixel kept (the weights' table index).
constexpr int kDropBits = 5;
constexpr int kFracBits = 5;
constexpr int kFrac = 1 << kFracBits;

inline int toShort(int v)
{
    return v < -32768 ? -32768 : (v > 32767 ? 32767 : v);
}

// One target pixel as remap's bilinear step makes it at a source point (sx + fx / 32, sy +
// fy / 32): the four neighbours weighted in 1/1024, those off the source counting as border,
// and border alone where none lies on it.
inline unsigned char pixel(const warpgrey::Source &src, int X, int Y, unsigned char border)
{
    const int sx = toShort(X >> kFracBits);
    const int sy = toShort(Y >> kFracBits);
    const int fx = X & (kFrac - 1);
    const int fy = Y & (kFrac - 1);
    if (sx >= src.cols || sx + 1 < 0 || sy >= src.rows || sy + 1 < 0)
        return border;
    const auto at = [&](int x, int y) -> int {
        return x >= 0 && x < src.cols && y >= 0 && y < src.rows ? src.data[y * src.step + x]
                                                                : border;
    };
    const int sum = (at(sx, sy) * (kFrac - fx) + at(sx + 1, sy) * fx) * (kFrac - fy)
        + (at(sx, sy + 1) * (kFrac - fx) + at(sx + 1, sy + 1) * fx) * fy;
    return static_cast<unsigned char>((sum + (1 << (2 * kFracBits - 1))) >> (2 * kFracBits));
}

} // namespace

void warpgrey::rowAvx2(const Source &src, int x0, int y0, const int *adelta, const int *bdelta,
                       unsigned char *out, int count, unsigned char border)
{
    const __m256i vx0 = _mm256_set1_epi32(x0);
    const __m256i vy0 = _mm256_set1_epi32(y0);
    const __m256i fracMask = _mm256_set1_epi32(kFrac - 1);
    const __m256i frac = _mm256_set1_epi32(kFrac);
    const __m256i step = _mm256_set1_epi32(static_cast<int>(src.step));
    // Inside: both neighbours across and down on the source, and the four bytes a gather reads
    // at each of them too (the last row's last three columns are left to the single pixels).
    const __m256i colsIn = _mm256_set1_epi32(src.cols - 1);
    const __m256i rowsIn = _mm256_set1_epi32(src.rows - 1);
    const long lastRead = static_cast<long>(src.rows - 1) * src.step + src.cols - 4;
    const __m256i spread
        = _mm256_setr_epi8(0, -1, 1, -1, 4, -1, 5, -1, 8, -1, 9, -1, 12, -1, 13, -1, 0, -1, 1, -1,
                           4, -1, 5, -1, 8, -1, 9, -1, 12, -1, 13, -1);
    const __m256i half = _mm256_set1_epi32(1 << (2 * kFracBits - 1));
    const __m256i lowWord = _mm256_set1_epi32(0xffff);
    // Gathers take 32-bit offsets; remap's source points are 16-bit.
    const bool wide = src.cols <= 32767 && src.rows <= 32767
        && static_cast<long>(src.rows) * src.step < (1L << 31);
    int i = 0;
    for (; wide && i + 8 <= count; i += 8) {
        const __m256i X = _mm256_srai_epi32(
            _mm256_add_epi32(vx0,
                             _mm256_loadu_si256(reinterpret_cast<const __m256i *>(adelta + i))),
            kDropBits);
        const __m256i Y = _mm256_srai_epi32(
            _mm256_add_epi32(vy0,
                             _mm256_loadu_si256(reinterpret_cast<const __m256i *>(bdelta + i))),
            kDropBits);
        const __m256i sx = _mm256_srai_epi32(X, kFracBits);
        const __m256i sy = _mm256_srai_epi32(Y, kFracBits);
        // 0 <= sx < cols - 1 and 0 <= sy < rows - 1, compared unsigned.
        const __m256i inX = _mm256_cmpgt_epi32(colsIn, sx);
        const __m256i inY = _mm256_cmpgt_epi32(rowsIn, sy);
        const __m256i nonNeg = _mm256_or_si256(sx, sy);
        const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(sy, step), sx);
        const int in = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_and_si256(inX, inY)))
            & ~_mm256_movemask_ps(_mm256_castsi256_ps(nonNeg));
        alignas(32) int idx[8];
        _mm256_store_si256(reinterpret_cast<__m256i *>(idx), index);
        bool gather = in == 0xff;
        for (int k = 0; gather && k < 8; ++k)
            gather = idx[k] + src.step <= lastRead;
        if (!gather) {
            alignas(32) int xs[8];
            alignas(32) int ys[8];
            _mm256_store_si256(reinterpret_cast<__m256i *>(xs), X);
            _mm256_store_si256(reinterpret_cast<__m256i *>(ys), Y);
            for (int k = 0; k < 8; ++k)
                out[i + k] = pixel(src, xs[k], ys[k], border);
            continue;
        }
        const __m256i fx = _mm256_and_si256(X, fracMask);
        const __m256i fy = _mm256_and_si256(Y, fracMask);
        const int *base = reinterpret_cast<const int *>(src.data);
        const __m256i top = _mm256_i32gather_epi32(base, index, 1);
        const __m256i bottom
            = _mm256_i32gather_epi32(reinterpret_cast<const int *>(src.data + src.step), index, 1);
        // Weights (32 - f, f) as two words a lane.
        const __m256i wx = _mm256_or_si256(_mm256_sub_epi32(frac, fx), _mm256_slli_epi32(fx, 16));
        const __m256i wy = _mm256_or_si256(_mm256_sub_epi32(frac, fy), _mm256_slli_epi32(fy, 16));
        const __m256i t = _mm256_madd_epi16(_mm256_shuffle_epi8(top, spread), wx);
        const __m256i b = _mm256_madd_epi16(_mm256_shuffle_epi8(bottom, spread), wx);
        const __m256i sum = _mm256_madd_epi16(
            _mm256_or_si256(_mm256_and_si256(t, lowWord), _mm256_slli_epi32(b, 16)), wy);
        const __m256i v = _mm256_srli_epi32(_mm256_add_epi32(sum, half), 2 * kFracBits);
        const __m256i words = _mm256_packus_epi32(v, v);
        const __m256i bytes = _mm256_packus_epi16(words, words);
        const int lo = _mm256_cvtsi256_si32(bytes);
        const int hi = _mm256_extract_epi32(bytes, 4);
        __builtin_memcpy(out + i, &lo, 4);
        __builtin_memcpy(out + i + 4, &hi, 4);
    }
    if (!wide)
        i = 0;
    for (; i < count; ++i)
        out[i] = pixel(src, (x0 + adelta[i]) >> kDropBits, (y0 + bdelta[i]) >> kDropBits, border);
}
