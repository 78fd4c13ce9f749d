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
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i lowWord = _mm256_set1_epi32(0xffff);
    const __m256i half = _mm256_set1_epi32(1 << (2 * kFracBits - 1));
    // Per lane: the two bytes of the shuffle (its low word), then the two of the row choice.
    const __m256i split = _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15, 0,
                                           1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15);
    // The end of the source's last pixel, for the 16-byte row reads.
    const long end = static_cast<long>(src.rows - 1) * src.step + src.cols;
    // remap's source points are 16-bit.
    const bool fits = src.cols <= 32767 && src.rows <= 32767;
    int i = 0;
    for (; fits && i + 8 <= count; i += 8) {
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
        // The points of a row of the target move one way along the source: its ends bound them.
        const int sx0 = _mm256_cvtsi256_si32(sx);
        const int sx7 = _mm256_extract_epi32(sx, 7);
        const int sy0 = _mm256_cvtsi256_si32(sy);
        const int sy7 = _mm256_extract_epi32(sy, 7);
        const int left = sx0 < sx7 ? sx0 : sx7;
        const int right = sx0 < sx7 ? sx7 : sx0;
        const int top = sy0 < sy7 ? sy0 : sy7;
        const int bottom = sy0 < sy7 ? sy7 : sy0;
        // Eight points inside the source (both neighbours too), within 16 bytes across and
        // two rows down: read as three 16-byte rows, picked out with shuffles.
        const long at = static_cast<long>(top) * src.step + left;
        if (left < 0 || right >= src.cols - 1 || top < 0 || bottom >= src.rows - 1
            || right - left > 14 || bottom - top > 1
            || at + (bottom - top + 1) * src.step + 16 > end) {
            alignas(32) int xs[8];
            alignas(32) int ys[8];
            _mm256_store_si256(reinterpret_cast<__m256i *>(xs), X);
            _mm256_store_si256(reinterpret_cast<__m256i *>(ys), Y);
            for (int k = 0; k < 8; ++k)
                out[i + k] = pixel(src, xs[k], ys[k], border);
            continue;
        }
        const __m256i across = _mm256_sub_epi32(sx, _mm256_set1_epi32(left));
        const __m256i down = _mm256_sub_epi32(_mm256_setzero_si256(),
                                              _mm256_sub_epi32(sy, _mm256_set1_epi32(top)));
        const __m256i picks = _mm256_or_si256(
            _mm256_or_si256(across, _mm256_slli_epi32(_mm256_add_epi32(across, one), 8)),
            _mm256_slli_epi32(down, 16));
        const __m256i masks = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(picks, split), 0xd8);
        const __m128i shuffle = _mm256_castsi256_si128(masks);
        const __m128i lower = _mm256_extracti128_si256(masks, 1);
        const unsigned char *p = src.data + at;
        const __m128i r0
            = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), shuffle);
        const __m128i r1 = _mm_shuffle_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + src.step)), shuffle);
        const __m128i r2 = bottom == top
            ? r1
            : _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 2 * src.step)),
                               shuffle);
        const __m256i upper = _mm256_cvtepu8_epi16(_mm_blendv_epi8(r0, r1, lower));
        const __m256i under = _mm256_cvtepu8_epi16(_mm_blendv_epi8(r1, r2, lower));
        const __m256i fx = _mm256_and_si256(X, fracMask);
        const __m256i fy = _mm256_and_si256(Y, fracMask);
        // Weights (32 - f, f) as two words a lane.
        const __m256i wx = _mm256_or_si256(_mm256_sub_epi32(frac, fx), _mm256_slli_epi32(fx, 16));
        const __m256i wy = _mm256_or_si256(_mm256_sub_epi32(frac, fy), _mm256_slli_epi32(fy, 16));
        const __m256i t = _mm256_madd_epi16(upper, wx);
        const __m256i b = _mm256_madd_epi16(under, wx);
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
    for (; i < count; ++i)
        out[i] = pixel(src, (x0 + adelta[i]) >> kDropBits, (y0 + bdelta[i]) >> kDropBits, border);
}
