/*
 * Runs the page enhancement of a BGR row, and the two passes of a separable blur over bytes,
 * sixteen pixels at a time with AVX2. Each entry point starts at index from, stops when fewer than
 * sixteen pixels remain before count, and returns the first index not done, so the tail is left to
 * the caller. The column pass stores its 16-bit sums lowered by 32768, and the row pass relies on
 * that form when it turns them into bytes. The shuffle masks are compile-time constants, so calls
 * share no changing state.
 */
#include "book/enhancefast.h"

#include <immintrin.h>

namespace {

// Byte shuffles between sixteen BGR pixels (three blocks of sixteen bytes) and their three
// channels (sixteen bytes each).
struct ChannelMasks
{
    // An entry of -1 has its top bit set, which makes the byte shuffle write zero. The three
    // shuffled blocks can therefore be combined with a plain OR.
    signed char split[3][3][16]; // [channel][block]: the channel's bytes in that block
    signed char join[3][3][16]; // [block][channel]: the block's bytes of that channel
};

constexpr ChannelMasks makeChannelMasks()
{
    ChannelMasks m {};
    for (int ch = 0; ch < 3; ++ch)
        for (int block = 0; block < 3; ++block)
            for (int i = 0; i < 16; ++i) {
                // For example, channel 0 of pixel 6 is byte 18 of the run: in block 1 from is 18 -
                // 16 = 2, while blocks 0 and 2 get 18 and -14 and so -1.
                const int from = 3 * i + ch - 16 * block; // pixel i's byte in this block
                m.split[ch][block][i]
                    = static_cast<signed char>(from >= 0 && from < 16 ? from : -1);
                const int at = 16 * block + i; // byte of the pixels
                // The inverse of split: byte 18 is byte 2 of block 1, 18 % 3 = 0 and 18 / 3 = 6,
                // so it takes byte 6 of channel 0.
                m.join[block][ch][i] = static_cast<signed char>(at % 3 == ch ? at / 3 : -1);
            }
    return m;
}

// The aligned load in mask needs this alignment. Each mask is sixteen bytes long, so every one
// starts on a multiple of sixteen.
alignas(16) constexpr ChannelMasks kChannelMasks = makeChannelMasks();

__m128i mask(const signed char *bytes)
{
    return _mm_load_si128(reinterpret_cast<const __m128i *>(bytes));
}

// Sixteen 16-bit lanes to two sets of eight floats (lanes 0-3 and 8-11, 4-7 and 12-15: the
// order unpacking keeps, and packing back restores).
struct Floats
{
    __m256 low;
    __m256 high;
};

// Zeros are interleaved above the words, so they count as unsigned: 255 * 255 = 65025 stays
// positive, where sign extension would make it negative.
Floats toFloats(__m256i words)
{
    const __m256i zero = _mm256_setzero_si256();
    return { _mm256_cvtepi32_ps(_mm256_unpacklo_epi16(words, zero)),
             _mm256_cvtepi32_ps(_mm256_unpackhi_epi16(words, zero)) };
}

// Joins the two 128-bit halves in order. A 256-bit pack would work within each half and leave the
// pixels out of sequence.
__m128i toBytes(__m256i words)
{
    return _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
}

} // namespace

// count is the end index of the row, not a number of pixels after from. out may be bgr itself,
// since all 48 bytes of a step are loaded before any is stored. A null grey skips the grey row.
int enhancefast::enhanceRowAvx2(const unsigned char *bgr, unsigned char *out,
                                const unsigned char *smooth, const unsigned char *background,
                                unsigned char *grey, int from, int count)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i k128 = _mm256_set1_epi16(128);
    const __m256i k255 = _mm256_set1_epi16(255);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256i greyBlueGreen = _mm256_set1_epi32((kGreyGreen << 16) | kGreyBlue);
    // Red is paired with a constant one, so the upper half of this constant adds the rounding half
    // within the same multiply-add.
    const __m256i greyRedHalf = _mm256_set1_epi32(((1 << (kGreyBits - 1)) << 16) | kGreyRed);
    const __m256i oneWords = _mm256_set1_epi16(1);
    int x = from;
    for (; x + 16 <= count; x += 16) {
        const unsigned char *px = bgr + 3 * x;
        unsigned char *to = out + 3 * x;
        const __m128i blocks[3] = { _mm_loadu_si128(reinterpret_cast<const __m128i *>(px)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i *>(px + 16)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i *>(px + 32)) };
        __m128i channel8[3];
        for (int ch = 0; ch < 3; ++ch)
            channel8[ch] = _mm_or_si128(
                _mm_or_si128(_mm_shuffle_epi8(blocks[0], mask(kChannelMasks.split[ch][0])),
                             _mm_shuffle_epi8(blocks[1], mask(kChannelMasks.split[ch][1]))),
                _mm_shuffle_epi8(blocks[2], mask(kChannelMasks.split[ch][2])));
        const __m128i hi8 = _mm_max_epu8(channel8[0], _mm_max_epu8(channel8[1], channel8[2]));
        const __m128i lo8 = _mm_min_epu8(channel8[0], _mm_min_epu8(channel8[1], channel8[2]));
        const __m256i hi = _mm256_cvtepu8_epi16(hi8);
        const __m256i c0 = _mm256_cvtepu8_epi16(_mm_sub_epi8(hi8, lo8));
        const __m256i v
            = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(smooth + x)));
        const __m256i back = _mm256_cvtepu8_epi16(
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(background + x)));

        // The high-pass, the hard-light blend and the contrast curve: products below 2^16.
        const __m256i p = _mm256_min_epi16(
            _mm256_max_epi16(_mm256_add_epi16(_mm256_sub_epi16(v, back), k128), zero), k255);
        // With v = 200 and back = 220, p is 108 and dark is 21600 >> 7 = 168. The shift is logical
        // because products can pass 32767.
        const __m256i dark = _mm256_srli_epi16(_mm256_mullo_epi16(v, p), 7);
        const __m256i light = _mm256_sub_epi16(
            k255,
            _mm256_srli_epi16(
                _mm256_mullo_epi16(_mm256_sub_epi16(k255, p), _mm256_sub_epi16(k255, v)), 7));
        // Both branches are computed for every lane and the comparison picks one; exactly 128
        // takes the dark side. The signed compare works because p lies in 0 to 255.
        const __m256i g = _mm256_blendv_epi8(dark, light, _mm256_cmpgt_epi16(p, k128));
        const __m256i gDark = _mm256_srli_epi16(_mm256_mullo_epi16(g, g), 7);
        const __m256i ng = _mm256_sub_epi16(k255, g);
        const __m256i gLight
            = _mm256_sub_epi16(k255, _mm256_srli_epi16(_mm256_mullo_epi16(ng, ng), 7));
        // This out hides the parameter of the same name, so the stores below go through to.
        // Continuing the example, g = 168 gives ng = 87, 7569 >> 7 = 59 and a new value of 196.
        const __m256i out = _mm256_blendv_epi8(gDark, gLight, _mm256_cmpgt_epi16(g, k128));

        // Saturation: (255 C + V / 2) / V, exact as a float quotient truncated, times 1.18
        // as s * 118 / 100 (41944 / 2^22 for / 100), at most 255.
        const __m256i chroma255 = _mm256_mullo_epi16(c0, k255);
        const Floats num = toFloats(_mm256_add_epi16(chroma255, _mm256_srli_epi16(hi, 1)));
        // A black pixel divides by one instead of zero; its numerator is 0, so its saturation is
        // 0.
        const Floats den = toFloats(_mm256_max_epi16(hi, oneWords));
        const __m256i s
            = _mm256_packs_epi32(_mm256_cvttps_epi32(_mm256_div_ps(num.low, den.low)),
                                 _mm256_cvttps_epi32(_mm256_div_ps(num.high, den.high)));
        // The high half of the product drops 16 bits and the shift 6 more, 22 in all. With hi =
        // 200 and C = 50, s is 12850 / 200 = 64, s * 118 is 7552 and sat is 75.
        const __m256i sat = _mm256_min_epi16(
            _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_mullo_epi16(s, _mm256_set1_epi16(118)),
                                                 _mm256_set1_epi16(static_cast<short>(41944))),
                              6),
            k255);

        // k = out * sat / (255 C), 1 / (255 C) rounded first; 0 where C is 0.
        const Floats product = toFloats(_mm256_mullo_epi16(out, sat));
        const Floats chromaF = toFloats(chroma255);
        // Where C is 0 the division gives infinity, and the comparison's mask clears it to 0. Such
        // a pixel gets the new value in all three channels.
        const __m256 kLow = _mm256_mul_ps(
            product.low,
            _mm256_and_ps(_mm256_div_ps(one, chromaF.low),
                          _mm256_cmp_ps(chromaF.low, _mm256_setzero_ps(), _CMP_GT_OQ)));
        const __m256 kHigh = _mm256_mul_ps(
            product.high,
            _mm256_and_ps(_mm256_div_ps(one, chromaF.high),
                          _mm256_cmp_ps(chromaF.high, _mm256_setzero_ps(), _CMP_GT_OQ)));
        const Floats outF = toFloats(out);
        __m256i fresh[3];
        for (int ch = 0; ch < 3; ++ch) {
            const Floats below = toFloats(_mm256_sub_epi16(hi, _mm256_cvtepu8_epi16(channel8[ch])));
            // The largest channel has below = 0 and takes the new value itself. With 196, sat 75
            // and C 50, k is 14700 / 12750, about 1.153, and the smallest channel becomes 196 -
            // 57.6, rounded to 138.
            fresh[ch] = _mm256_packus_epi32(
                _mm256_cvtps_epi32(_mm256_sub_ps(outF.low, _mm256_mul_ps(below.low, kLow))),
                _mm256_cvtps_epi32(_mm256_sub_ps(outF.high, _mm256_mul_ps(below.high, kHigh))));
        }
        if (grey != nullptr) {
            const auto level = [&](__m256i blueGreen, __m256i redOne) {
                return _mm256_srli_epi32(
                    _mm256_add_epi32(_mm256_madd_epi16(blueGreen, greyBlueGreen),
                                     _mm256_madd_epi16(redOne, greyRedHalf)),
                    kGreyBits);
            };
            // The grey comes from the new channels, not from the source pixel. Unpacking and
            // packing both work within 128-bit halves, so the pixel order is restored.
            const __m256i levels
                = _mm256_packus_epi32(level(_mm256_unpacklo_epi16(fresh[0], fresh[1]),
                                            _mm256_unpacklo_epi16(fresh[2], oneWords)),
                                      level(_mm256_unpackhi_epi16(fresh[0], fresh[1]),
                                            _mm256_unpackhi_epi16(fresh[2], oneWords)));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(grey + x), toBytes(levels));
        }
        const __m128i bytes[3] = { toBytes(fresh[0]), toBytes(fresh[1]), toBytes(fresh[2]) };
        for (int block = 0; block < 3; ++block)
            _mm_storeu_si128(
                reinterpret_cast<__m128i *>(to + 16 * block),
                _mm_or_si128(
                    _mm_or_si128(_mm_shuffle_epi8(bytes[0], mask(kChannelMasks.join[block][0])),
                                 _mm_shuffle_epi8(bytes[1], mask(kChannelMasks.join[block][1]))),
                    _mm_shuffle_epi8(bytes[2], mask(kChannelMasks.join[block][2]))));
    }
    return x;
}

namespace {

// The kernel must be symmetric: only its first Taps / 2 + 1 weights are read, and rows at equal
// distance from the middle are added before one multiplication. With five taps, rows 1 and 3 share
// kernel[1].
template<int Taps>
int columnSums(const unsigned char *const *rows, const short *kernel, short *sums, int from,
               int count)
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
    int x = from;
    // Sums of up to 65280: exact in 16 bits, kept as the signed difference from 32768.
    for (; x + 16 <= count; x += 16) {
        __m256i sum = _mm256_mullo_epi16(at(reach, x), k[reach]);
        for (int d = 1; d <= reach; ++d)
            sum = _mm256_add_epi16(
                sum,
                _mm256_mullo_epi16(_mm256_add_epi16(at(reach - d, x), at(reach + d, x)),
                                   k[reach - d]));
        // Flipping the top bit subtracts 32768, so 65280 is stored as 32512 and 0 as -32768. The
        // row pass needs this because its multiply-add takes signed words.
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(sums + x), _mm256_xor_si256(sum, bias));
    }
    return x;
}

template<int Taps>
int rowBlur(const short *sums, const short *kernel, unsigned char *out, int from, int count)
{
    // Taps in pairs (the last with a zero): a pair's products of two neighbouring sums in one
    // 32-bit lane. The even pixels' pairs start at even offsets, the odd ones' one further.
    constexpr int pairs = (Taps + 1) / 2;
    __m256i k[pairs];
    for (int m = 0; m < pairs; ++m) {
        const int second = 2 * m + 1 < Taps ? kernel[2 * m + 1] : 0;
        // The cast to unsigned short keeps a negative weight's sign bits out of the upper half,
        // which holds the second weight.
        k[m] = _mm256_set1_epi32(static_cast<int>(static_cast<unsigned>(second) << 16)
                                 | static_cast<unsigned short>(kernel[2 * m]));
    }
    // The sums' 32768s times 256, and a half for the rounding.
    const __m256i offset = _mm256_set1_epi32((1 << 23) + (1 << 15));
    int x = from;
    for (; x + 16 <= count; x += 16) {
        // For odd Taps, sums must be readable from Taps / 2 entries before x to Taps / 2 + 1 past
        // the block's last pixel. The furthest entry is loaded but multiplied by the zero weight.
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
        // Each lane of both is at most 65535, so the unsigned pack keeps both bytes unchanged, and
        // passing the halves separately keeps them in pixel order.
        _mm_storeu_si128(
            reinterpret_cast<__m128i *>(out + x),
            _mm_packus_epi32(_mm256_castsi256_si128(both), _mm256_extracti128_si256(both, 1)));
    }
    return x;
}

} // namespace

int enhancefast::columnSumsAvx2(const unsigned char *const *rows, int taps, const short *kernel,
                                short *sums, int from, int count)
{
    // The tap count is read from the type of t, so it is a compile-time constant inside the kernel
    // loops.
    return withTaps(taps, from, [&](auto t) {
        return columnSums<decltype(t)::value>(rows, kernel, sums, from, count);
    });
}

// sums must hold the lowered values that columnSumsAvx2 writes; plain unsigned sums would give
// wrong bytes.
int enhancefast::rowBlurAvx2(const short *sums, int taps, const short *kernel, unsigned char *out,
                             int from, int count)
{
    return withTaps(taps, from, [&](auto t) {
        return rowBlur<decltype(t)::value>(sums, kernel, out, from, count);
    });
}
