// The page enhancement's per-pixel step in AVX2 registers, eight pixels at a time, giving the
// same bytes as the step pixel by pixel (single-precision products and differences, no fused
// multiply-adds, rounding to nearest even).
#pragma once

namespace enhancefast {

// Tables of the step, each readable four bytes past its last entry.
struct Tables
{
    const unsigned char *curve; // by smoothed value * 256 + high-pass
    const unsigned char *saturation; // by largest channel * 256 + chroma
};

// Grey of an 8-bit BGR pixel as cv::cvtColor makes it.
constexpr int kGreyBlue = 3735;
constexpr int kGreyGreen = 19235;
constexpr int kGreyRed = 9798;
constexpr int kGreyBits = 15;

// Pixels 0 .. count - 1 of one row of 8-bit BGR, with the row's smoothed value and its
// background, and, when grey is not null, the enhanced pixels' grey; returns how many leading
// pixels it did (a multiple of eight, leaving at least two), the rest is the caller's. Only
// for CPUs with AVX2.
int enhanceRowAvx2(unsigned char *bgr, const unsigned char *smooth, const unsigned char *background,
                   unsigned char *grey, int count, const Tables &tables);

// The blurs' passes, sixteen pixels at a time, for symmetric kernels of 3 or 13 taps summing
// to 256; each returns how many leading pixels it did (a multiple of sixteen), the rest is the
// caller's. Only for CPUs with AVX2.
// sums[x] = sum_i kernel[i] * rows[i][x] - 32768.
int columnSumsAvx2(const unsigned char *const *rows, int taps, const short *kernel, short *sums,
                   int count);
// out[x] = (sum_i kernel[i] * (sums[x - taps / 2 + i] + 32768) + 32768) >> 16; sums is read
// from -taps / 2 to count + taps / 2.
int rowBlurAvx2(const short *sums, int taps, const short *kernel, unsigned char *out, int count);

} // namespace enhancefast
