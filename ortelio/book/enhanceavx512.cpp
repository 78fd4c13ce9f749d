/*
 * Works image rows 32 pixels at a time in AVX-512 registers, which takes a processor with the F,
 * BW and VBMI sets. The column pass adds weighted rows into 16-bit sums offset by 0x8000, and the
 * row pass undoes that offset while turning such sums into bytes, so the two must change together.
 * The enhancement step splits BGR into channels, works out a new value and saturation and joins
 * the channels again through constant byte tables. Each entry point starts at from, does whole
 * blocks ending by count and returns the first column left undone, so a caller can carry on from
 * there.
 */
#include "book/enhancefast.h"

// GCC 12 takes the undefined vectors inside its own AVX-512 intrinsics for uninitialised ones.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

namespace {

// Byte permutations between 32 BGR pixels (96 bytes: 64 in a first register, 32 in a second)
// and their three channels (32 bytes each), and back from blue and green in one register and
// red in another.
struct ChannelIndices
{
    // Bit 6 of an index picks the register and bits 0-5 the byte in it: red of pixel 22 is 3 * 22
    // + 2 = 68, byte 4 of the second register. The largest index is 95, within the 96 bytes
    // loaded.
    unsigned char split[3][64]; // [channel]: bytes 0-31
    unsigned char join[2][64]; // [block of 64 bytes]
};

constexpr ChannelIndices makeChannelIndices()
{
    ChannelIndices m {};
    for (int ch = 0; ch < 3; ++ch)
        for (int i = 0; i < 32; ++i)
            m.split[ch][i] = static_cast<unsigned char>(3 * i + ch);
    for (int block = 0; block < 2; ++block)
        for (int i = 0; i < 64; ++i) {
            const int at = 64 * block + i;
            const int pixel = at / 3;
            const int ch = at % 3; // blue 0-31 and green 32-63 of the first register, red 64-95
            // Output byte 64 is pixel 21, channel 1, so it takes index 32 + 21 = 53. Block 1 is
            // filled to the end, but only its first 32 bytes belong to the 32 pixels.
            m.join[block][i] = static_cast<unsigned char>(ch == 2 ? 64 + pixel : 32 * ch + pixel);
        }
    return m;
}

// The aligned load in indices faults on an address that is no multiple of 64. The tables are rows
// of 64 bytes, so aligning the struct aligns each row.
alignas(64) constexpr ChannelIndices kChannelIndices = makeChannelIndices();

__m512i indices(const unsigned char *bytes)
{
    return _mm512_load_si512(bytes);
}

// 32 16-bit lanes to two sets of sixteen floats, in the order unpacking keeps and packing back
// restores.
struct Floats
{
    __m512 low;
    __m512 high;
};

// Interleaving with zero reads the words as unsigned, so 65025 stays positive. It works within
// 128-bit lanes: low gets words 0-3, 8-11, 16-19 and 24-27, and a 32-to-16-bit pack of low and
// high puts them back in order.
Floats toFloats(__m512i words)
{
    const __m512i zero = _mm512_setzero_si512();
    return { _mm512_cvtepi32_ps(_mm512_unpacklo_epi16(words, zero)),
             _mm512_cvtepi32_ps(_mm512_unpackhi_epi16(words, zero)) };
}

__m512i widen(__m256i bytes)
{
    return _mm512_cvtepu8_epi16(bytes);
}

__m256i load32(const unsigned char *p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}

// Takes the kernel as symmetric: the rows at one distance above and below the centre are added
// first and share a weight, so only kernel[0] to kernel[reach] are read.
template<int Taps>
int columnSums(const unsigned char *const *rows, const short *kernel, short *sums, int from,
               int count)
{
    constexpr int reach = Taps / 2;
    __m512i k[reach + 1];
    for (int i = 0; i <= reach; ++i)
        k[i] = _mm512_set1_epi16(kernel[i]);
    const __m512i bias = _mm512_set1_epi16(static_cast<short>(0x8000));
    int x = from;
    for (; x + 32 <= count; x += 32) {
        __m512i sum = _mm512_mullo_epi16(widen(load32(rows[reach] + x)), k[reach]);
        for (int d = 1; d <= reach; ++d)
            sum = _mm512_add_epi16(
                sum,
                _mm512_mullo_epi16(_mm512_add_epi16(widen(load32(rows[reach - d] + x)),
                                                    widen(load32(rows[reach + d] + x))),
                                   k[reach - d]));
        // With weights adding up to 256 a sum reaches 65280, too large for a signed word but whole
        // in 16 unsigned bits. Flipping the top bit takes 32768 off, which fits it to the signed
        // multiply in rowBlur.
        _mm512_storeu_si512(sums + x, _mm512_xor_si512(sum, bias));
    }
    return x;
}

// Even and odd output pixels are summed apart in 32-bit lanes, each from pairs of neighbouring
// sums. With an odd Taps, a block at x reads sums from x - Taps / 2 up to and including x + 32 +
// Taps / 2, so the buffer needs that room on both sides.
template<int Taps>
int rowBlur(const short *sums, const short *kernel, unsigned char *out, int from, int count)
{
    constexpr int pairs = (Taps + 1) / 2;
    __m512i k[pairs];
    for (int m = 0; m < pairs; ++m) {
        // An odd number of taps leaves the last pair without a second weight; 0 cancels the extra
        // sum read there.
        const int second = 2 * m + 1 < Taps ? kernel[2 * m + 1] : 0;
        k[m] = _mm512_set1_epi32(static_cast<int>(static_cast<unsigned>(second) << 16)
                                 | static_cast<unsigned short>(kernel[2 * m]));
    }
    // 1 << 23 is 32768 * 256, which gives back the offset for weights adding up to 256, and 1 <<
    // 15 rounds. Flat grey 100 is stored as 25600 - 32768 = -7168; times 256 plus this offset is
    // 6586368, and shifted by 16 it is 100 again.
    const __m512i offset = _mm512_set1_epi32((1 << 23) + (1 << 15));
    int x = from;
    for (; x + 32 <= count; x += 32) {
        const short *s = sums + x - Taps / 2;
        __m512i even = offset;
        __m512i odd = offset;
        for (int m = 0; m < pairs; ++m) {
            even = _mm512_add_epi32(even, _mm512_madd_epi16(_mm512_loadu_si512(s + 2 * m), k[m]));
            odd = _mm512_add_epi32(odd, _mm512_madd_epi16(_mm512_loadu_si512(s + 2 * m + 1), k[m]));
        }
        // The even pixel goes to byte 0 and the odd one to byte 1 of each 32-bit lane, so the low
        // words alone hold the 32 pixels in order.
        const __m512i both = _mm512_or_si512(_mm512_srli_epi32(even, 16),
                                             _mm512_slli_epi32(_mm512_srli_epi32(odd, 16), 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + x), _mm512_cvtepi32_epi16(both));
    }
    return x;
}

} // namespace

// Each block loads its 96 input bytes before it stores any output, which is what lets out be bgr
// itself.
int enhancefast::enhanceRowAvx512(const unsigned char *bgr, unsigned char *out,
                                  const unsigned char *smooth, const unsigned char *background,
                                  unsigned char *grey, int from, int count)
{
    const __m512i zero = _mm512_setzero_si512();
    const __m512i k128 = _mm512_set1_epi16(128);
    const __m512i k255 = _mm512_set1_epi16(255);
    const __m512 one = _mm512_set1_ps(1.0f);
    const __m512i greyBlueGreen = _mm512_set1_epi32((kGreyGreen << 16) | kGreyBlue);
    const __m512i greyRedHalf = _mm512_set1_epi32(((1 << (kGreyBits - 1)) << 16) | kGreyRed);
    const __m512i oneWords = _mm512_set1_epi16(1);
    int x = from;
    for (; x + 32 <= count; x += 32) {
        const unsigned char *px = bgr + 3 * x;
        unsigned char *to = out + 3 * x;
        const __m512i first = _mm512_loadu_si512(px);
        const __m512i second = _mm512_zextsi256_si512(load32(px + 64));
        __m256i channel8[3];
        for (int ch = 0; ch < 3; ++ch)
            channel8[ch] = _mm512_castsi512_si256(
                _mm512_permutex2var_epi8(first, indices(kChannelIndices.split[ch]), second));
        const __m256i hi8 = _mm256_max_epu8(channel8[0], _mm256_max_epu8(channel8[1], channel8[2]));
        const __m256i lo8 = _mm256_min_epu8(channel8[0], _mm256_min_epu8(channel8[1], channel8[2]));
        const __m512i hi = widen(hi8);
        const __m512i c0 = widen(_mm256_sub_epi8(hi8, lo8));
        const __m512i v = widen(load32(smooth + x));
        const __m512i back = widen(load32(background + x));

        // The smoothed value's distance from the background, centred on 128: 90 over a background
        // of 200 gives 18.
        const __m512i p = _mm512_min_epi16(
            _mm512_max_epi16(_mm512_add_epi16(_mm512_sub_epi16(v, back), k128), zero), k255);
        // Both branches are worked out for all lanes and the blend keeps dark up to p = 128 and
        // light above. The kept one stays in 0-255 (255 * 128 >> 7 is 255); the dropped one may
        // not.
        const __m512i dark = _mm512_srli_epi16(_mm512_mullo_epi16(v, p), 7);
        const __m512i light = _mm512_sub_epi16(
            k255,
            _mm512_srli_epi16(
                _mm512_mullo_epi16(_mm512_sub_epi16(k255, p), _mm512_sub_epi16(k255, v)), 7));
        const __m512i g = _mm512_mask_blend_epi16(_mm512_cmpgt_epi16_mask(p, k128), dark, light);
        // The contrast curve pushes values away from the middle: 64 becomes 4096 >> 7 = 32, and
        // 192 becomes 255 - (3969 >> 7) = 224.
        const __m512i gDark = _mm512_srli_epi16(_mm512_mullo_epi16(g, g), 7);
        const __m512i ng = _mm512_sub_epi16(k255, g);
        const __m512i gLight
            = _mm512_sub_epi16(k255, _mm512_srli_epi16(_mm512_mullo_epi16(ng, ng), 7));
        // Hides the parameter out for the rest of the block; the row is written through to.
        const __m512i out
            = _mm512_mask_blend_epi16(_mm512_cmpgt_epi16_mask(g, k128), gDark, gLight);

        const __m512i chroma255 = _mm512_mullo_epi16(c0, k255);
        const Floats num = toFloats(_mm512_add_epi16(chroma255, _mm512_srli_epi16(hi, 1)));
        // Black pixels have hi 0; dividing by 1 instead gives them saturation 0.
        const Floats den = toFloats(_mm512_max_epi16(hi, oneWords));
        const __m512i s
            = _mm512_packs_epi32(_mm512_cvttps_epi32(_mm512_div_ps(num.low, den.low)),
                                 _mm512_cvttps_epi32(_mm512_div_ps(num.high, den.high)));
        // Multiplying by 41944 and shifting by 16 + 6 bits divides by 100, so this is s * 118 /
        // 100: 200 gives 236. From 217 up the result passes 255 and is capped.
        const __m512i sat = _mm512_min_epi16(
            _mm512_srli_epi16(_mm512_mulhi_epu16(_mm512_mullo_epi16(s, _mm512_set1_epi16(118)),
                                                 _mm512_set1_epi16(static_cast<short>(41944))),
                              6),
            k255);

        const Floats product = toFloats(_mm512_mullo_epi16(out, sat));
        const Floats chromaF = toFloats(chroma255);
        // The factor from old to new distance below the largest channel, out * sat / (c0 * 255).
        // Where the chroma is 0 the mask gives 0 instead of a division by zero, and all three
        // channels become out.
        const __m512 kLow = _mm512_mul_ps(
            product.low,
            _mm512_maskz_div_ps(_mm512_cmp_ps_mask(chromaF.low, _mm512_setzero_ps(), _CMP_GT_OQ),
                                one, chromaF.low));
        const __m512 kHigh = _mm512_mul_ps(
            product.high,
            _mm512_maskz_div_ps(_mm512_cmp_ps_mask(chromaF.high, _mm512_setzero_ps(), _CMP_GT_OQ),
                                one, chromaF.high));
        const Floats outF = toFloats(out);
        __m512i fresh[3];
        for (int ch = 0; ch < 3; ++ch) {
            // For BGR 50, 100, 200 with out 224, s is 191, sat 225 and the factor 50400 / 38250 =
            // 1.318. The distances 150, 100 and 0 then give 26, 92 and 224.
            const Floats below = toFloats(_mm512_sub_epi16(hi, widen(channel8[ch])));
            fresh[ch] = _mm512_packus_epi32(
                _mm512_cvtps_epi32(_mm512_sub_ps(outF.low, _mm512_mul_ps(below.low, kLow))),
                _mm512_cvtps_epi32(_mm512_sub_ps(outF.high, _mm512_mul_ps(below.high, kHigh))));
        }
        if (grey != nullptr) {
            // Red is paired with a constant 1 so that the same multiply-add brings in the rounding
            // half. The weights and that half must fit signed 16-bit words.
            const auto level = [&](__m512i blueGreen, __m512i redOne) {
                return _mm512_srli_epi32(
                    _mm512_add_epi32(_mm512_madd_epi16(blueGreen, greyBlueGreen),
                                     _mm512_madd_epi16(redOne, greyRedHalf)),
                    kGreyBits);
            };
            const __m512i levels
                = _mm512_packus_epi32(level(_mm512_unpacklo_epi16(fresh[0], fresh[1]),
                                            _mm512_unpacklo_epi16(fresh[2], oneWords)),
                                      level(_mm512_unpackhi_epi16(fresh[0], fresh[1]),
                                            _mm512_unpackhi_epi16(fresh[2], oneWords)));
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(grey + x),
                                _mm512_cvtepi16_epi8(levels));
        }
        const __m512i blueGreen
            = _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvtepi16_epi8(fresh[0])),
                                 _mm512_cvtepi16_epi8(fresh[1]), 1);
        // The cast leaves the upper half undefined; the bytes stored below take only indices 64-95
        // from this register.
        const __m512i red = _mm512_castsi256_si512(_mm512_cvtepi16_epi8(fresh[2]));
        _mm512_storeu_si512(
            to, _mm512_permutex2var_epi8(blueGreen, indices(kChannelIndices.join[0]), red));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(to + 64),
                            _mm512_castsi512_si256(_mm512_permutex2var_epi8(
                                blueGreen, indices(kChannelIndices.join[1]), red)));
    }
    return x;
}

int enhancefast::columnSumsAvx512(const unsigned char *const *rows, int taps, const short *kernel,
                                  short *sums, int from, int count)
{
    // decltype(t)::value is the tap count as a compile-time constant, which columnSums needs as
    // its template argument.
    return withTaps(taps, from, [&](auto t) {
        return columnSums<decltype(t)::value>(rows, kernel, sums, from, count);
    });
}

int enhancefast::rowBlurAvx512(const short *sums, int taps, const short *kernel, unsigned char *out,
                               int from, int count)
{
    return withTaps(taps, from, [&](auto t) {
        return rowBlur<decltype(t)::value>(sums, kernel, out, from, count);
    });
}
