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

// Channel c of the target pixel remap's bilinear step makes at a source point (sx + fx / 32,
// sy + fy / 32) of a source of `channels` channels: the four neighbours weighted in 1/1024,
// those off the source counting as border, and border alone where none lies on it.
inline unsigned char pixel(const warpgrey::Source &src, int X, int Y, int channels, int c,
                           unsigned char border)
{
    const int sx = toShort(X >> kFracBits);
    const int sy = toShort(Y >> kFracBits);
    const int fx = X & (kFrac - 1);
    const int fy = Y & (kFrac - 1);
    if (sx >= src.cols || sx + 1 < 0 || sy >= src.rows || sy + 1 < 0)
        return border;
    const auto at = [&](int x, int y) -> int {
        return x >= 0 && x < src.cols && y >= 0 && y < src.rows
            ? src.data[y * src.step + channels * x + c]
            : border;
    };
    const int sum = (at(sx, sy) * (kFrac - fx) + at(sx + 1, sy) * fx) * (kFrac - fy)
        + (at(sx, sy + 1) * (kFrac - fx) + at(sx + 1, sy + 1) * fx) * fy;
    return static_cast<unsigned char>((sum + (1 << (2 * kFracBits - 1))) >> (2 * kFracBits));
}

// Eight points of a target row in 1/32 pixel of the source, from the row's start and the
// columns' steps in 1/1024.
inline void points(__m256i vx0, __m256i vy0, const int *adelta, const int *bdelta, __m256i &X,
                   __m256i &Y)
{
    X = _mm256_srai_epi32(
        _mm256_add_epi32(vx0, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(adelta))),
        kDropBits);
    Y = _mm256_srai_epi32(
        _mm256_add_epi32(vy0, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(bdelta))),
        kDropBits);
}

// The weights (32 - f, f) of the fractions f of eight points, as two words a lane.
inline __m256i weights(__m256i point)
{
    const __m256i f = _mm256_and_si256(point, _mm256_set1_epi32(kFrac - 1));
    return _mm256_or_si256(_mm256_sub_epi32(_mm256_set1_epi32(kFrac), f), _mm256_slli_epi32(f, 16));
}

} // namespace

void warpgrey::rowColourAvx2(const Source &src, int x0, int y0, const int *adelta,
                             const int *bdelta, unsigned char *out, int count,
                             const unsigned char border[3])
{
    const __m256i vx0 = _mm256_set1_epi32(x0);
    const __m256i vy0 = _mm256_set1_epi32(y0);
    const __m256i lowWord = _mm256_set1_epi32(0xffff);
    const __m256i half = _mm256_set1_epi32(1 << (2 * kFracBits - 1));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i three = _mm256_set1_epi32(3);
    const __m256i step = _mm256_set1_epi32(static_cast<int>(src.step));
    // Both neighbours of a point inside: 0 <= sx < cols - 1, 0 <= sy < rows - 1.
    const __m256i lastX = _mm256_set1_epi32(src.cols - 1);
    const __m256i lastY = _mm256_set1_epi32(src.rows - 1);
    // Four pixels of four bytes (the fourth 0) to twelve bytes in each half.
    const __m256i compact
        = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6,
                           8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i threeBytes = _mm256_set1_epi32(0xffffff);
    // Gathers take 32-bit offsets.
    const bool fits = src.cols <= 32767 && src.rows <= 32767
        && static_cast<long>(src.rows) * src.step < (1L << 31) - 8;
    int i = 0;
    for (; fits && i + 8 <= count; i += 8) {
        __m256i X;
        __m256i Y;
        points(vx0, vy0, adelta + i, bdelta + i, X, Y);
        const __m256i sx = _mm256_srai_epi32(X, kFracBits);
        const __m256i sy = _mm256_srai_epi32(Y, kFracBits);
        const __m256i outside = _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpgt_epi32(zero, sx), _mm256_cmpgt_epi32(zero, sy)),
            _mm256_or_si256(_mm256_cmpgt_epi32(sx, _mm256_sub_epi32(lastX, _mm256_set1_epi32(1))),
                            _mm256_cmpgt_epi32(sy, _mm256_sub_epi32(lastY, _mm256_set1_epi32(1)))));
        if (!_mm256_testz_si256(outside, outside)) {
            alignas(32) int xs[8];
            alignas(32) int ys[8];
            _mm256_store_si256(reinterpret_cast<__m256i *>(xs), X);
            _mm256_store_si256(reinterpret_cast<__m256i *>(ys), Y);
            for (int k = 0; k < 8; ++k)
                for (int c = 0; c < 3; ++c)
                    out[3 * (i + k) + c] = pixel(src, xs[k], ys[k], 3, c, border[c]);
            continue;
        }
        // Each point's left pixel (and the next byte) and its right pixel (read from the byte
        // before it), in both rows: all within the rows.
        const __m256i at
            = _mm256_add_epi32(_mm256_mullo_epi32(sy, step), _mm256_mullo_epi32(sx, three));
        const __m256i atNext = _mm256_add_epi32(at, step);
        const __m256i tl = _mm256_and_si256(
            _mm256_i32gather_epi32(reinterpret_cast<const int *>(src.data), at, 1), threeBytes);
        const __m256i tr = _mm256_srli_epi32(
            _mm256_i32gather_epi32(reinterpret_cast<const int *>(src.data + 2), at, 1), 8);
        const __m256i bl = _mm256_and_si256(
            _mm256_i32gather_epi32(reinterpret_cast<const int *>(src.data), atNext, 1), threeBytes);
        const __m256i br = _mm256_srli_epi32(
            _mm256_i32gather_epi32(reinterpret_cast<const int *>(src.data + 2), atNext, 1), 8);
        const __m256i wx = weights(X);
        const __m256i wy = weights(Y);
        // Left and right bytes of a channel side by side as words: pixels 0, 1 (4, 5 in the
        // upper half) from the low bytes, 2, 3 (6, 7) from the high ones.
        const __m256i tlo = _mm256_unpacklo_epi8(tl, zero);
        const __m256i thi = _mm256_unpackhi_epi8(tl, zero);
        const __m256i trlo = _mm256_unpacklo_epi8(tr, zero);
        const __m256i trhi = _mm256_unpackhi_epi8(tr, zero);
        const __m256i blo = _mm256_unpacklo_epi8(bl, zero);
        const __m256i bhi = _mm256_unpackhi_epi8(bl, zero);
        const __m256i brlo = _mm256_unpacklo_epi8(br, zero);
        const __m256i brhi = _mm256_unpackhi_epi8(br, zero);
        const __m256i top[4]
            = { _mm256_unpacklo_epi16(tlo, trlo), _mm256_unpackhi_epi16(tlo, trlo),
                _mm256_unpacklo_epi16(thi, trhi), _mm256_unpackhi_epi16(thi, trhi) };
        const __m256i under[4]
            = { _mm256_unpacklo_epi16(blo, brlo), _mm256_unpackhi_epi16(blo, brlo),
                _mm256_unpacklo_epi16(bhi, brhi), _mm256_unpackhi_epi16(bhi, brhi) };
        // Vector k holds pixels k and k + 4: their weights spread over their four channels.
        const __m256i wxs[4] = { _mm256_shuffle_epi32(wx, 0x00), _mm256_shuffle_epi32(wx, 0x55),
                                 _mm256_shuffle_epi32(wx, 0xaa), _mm256_shuffle_epi32(wx, 0xff) };
        const __m256i wys[4] = { _mm256_shuffle_epi32(wy, 0x00), _mm256_shuffle_epi32(wy, 0x55),
                                 _mm256_shuffle_epi32(wy, 0xaa), _mm256_shuffle_epi32(wy, 0xff) };
        __m256i v[4];
        for (int k = 0; k < 4; ++k) {
            const __m256i t = _mm256_madd_epi16(top[k], wxs[k]);
            const __m256i b = _mm256_madd_epi16(under[k], wxs[k]);
            const __m256i sum = _mm256_madd_epi16(
                _mm256_or_si256(_mm256_and_si256(t, lowWord), _mm256_slli_epi32(b, 16)), wys[k]);
            v[k] = _mm256_srli_epi32(_mm256_add_epi32(sum, half), 2 * kFracBits);
        }
        // Pixels 0 to 3 in the low half, 4 to 7 in the upper one, then three bytes each.
        const __m256i bytes = _mm256_shuffle_epi8(
            _mm256_packus_epi16(_mm256_packus_epi32(v[0], v[1]), _mm256_packus_epi32(v[2], v[3])),
            compact);
        unsigned char *o = out + 3 * i;
        const __m128i lo = _mm256_castsi256_si128(bytes);
        const __m128i hi = _mm256_extracti128_si256(bytes, 1);
        const long long lo8 = _mm_cvtsi128_si64(lo);
        const int lo4 = _mm_extract_epi32(lo, 2);
        const long long hi8 = _mm_cvtsi128_si64(hi);
        const int hi4 = _mm_extract_epi32(hi, 2);
        __builtin_memcpy(o, &lo8, 8);
        __builtin_memcpy(o + 8, &lo4, 4);
        __builtin_memcpy(o + 12, &hi8, 8);
        __builtin_memcpy(o + 20, &hi4, 4);
    }
    for (; i < count; ++i)
        for (int c = 0; c < 3; ++c)
            out[3 * i + c] = pixel(src, (x0 + adelta[i]) >> kDropBits,
                                   (y0 + bdelta[i]) >> kDropBits, 3, c, border[c]);
}

void warpgrey::rowAvx2(const Source &src, int x0, int y0, const int *adelta, const int *bdelta,
                       unsigned char *out, int count, unsigned char border)
{
    const __m256i vx0 = _mm256_set1_epi32(x0);
    const __m256i vy0 = _mm256_set1_epi32(y0);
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
        __m256i X;
        __m256i Y;
        points(vx0, vy0, adelta + i, bdelta + i, X, Y);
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
                out[i + k] = pixel(src, xs[k], ys[k], 1, 0, border);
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
        const __m256i wx = weights(X);
        const __m256i wy = weights(Y);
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
        out[i] = pixel(src, (x0 + adelta[i]) >> kDropBits, (y0 + bdelta[i]) >> kDropBits, 1, 0,
                       border);
}
