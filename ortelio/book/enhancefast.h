// The page enhancement in AVX2 and AVX-512 registers, giving the same bytes as the plain code:
// the per-pixel step (its curve and saturation worked out rather than looked up;
// single-precision products and differences, no fused multiply-adds, rounding to nearest
// even), and the blurs' passes.
#pragma once

#include <type_traits>

namespace enhancefast {

// Grey of an 8-bit BGR pixel as cv::cvtColor makes it.
constexpr int kGreyBlue = 3735;
constexpr int kGreyGreen = 19235;
constexpr int kGreyRed = 9798;
constexpr int kGreyBits = 15;

// Each function below goes on from pixel `from` of a row while a whole vector of pixels (16
// with AVX2, 32 with AVX-512) fits before `count`, and returns where it stopped: the rest is
// the caller's. The AVX2 ones only for CPUs with AVX2, the AVX-512 ones only for CPUs with
// AVX-512 F, BW, VL and VBMI.

// The step on one row of 8-bit BGR, with the row's smoothed value and its background, written
// to out (which may be bgr itself), and, when grey is not null, the enhanced pixels' grey.
int enhanceRowAvx2(const unsigned char *bgr, unsigned char *out, const unsigned char *smooth,
                   const unsigned char *background, unsigned char *grey, int from, int count);
int enhanceRowAvx512(const unsigned char *bgr, unsigned char *out, const unsigned char *smooth,
                     const unsigned char *background, unsigned char *grey, int from, int count);

// The blurs' passes, for symmetric kernels of 3 or 13 taps summing to 256.
// f called with the number of taps as a type (std::integral_constant); `otherwise` for others.
template<class F> int withTaps(int taps, int otherwise, F f)
{
    switch (taps) {
    case 3:
        return f(std::integral_constant<int, 3>());
    case 13:
        return f(std::integral_constant<int, 13>());
    default:
        return otherwise;
    }
}
// sums[x] = sum_i kernel[i] * rows[i][x] - 32768.
int columnSumsAvx2(const unsigned char *const *rows, int taps, const short *kernel, short *sums,
                   int from, int count);
int columnSumsAvx512(const unsigned char *const *rows, int taps, const short *kernel, short *sums,
                     int from, int count);
// out[x] = (sum_i kernel[i] * (sums[x - taps / 2 + i] + 32768) + 32768) >> 16; sums is read
// from -taps / 2 to count + taps / 2.
int rowBlurAvx2(const short *sums, int taps, const short *kernel, unsigned char *out, int from,
                int count);
int rowBlurAvx512(const short *sums, int taps, const short *kernel, unsigned char *out, int from,
                  int count);

} // namespace enhancefast
