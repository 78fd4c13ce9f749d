// The page enhancement: the page's largest channel smoothed (3 x 3 Gaussian, sigma 0.7), its
// background taken (13 x 13 Gaussian, sigma 13, of the smoothed plane), then each pixel's
// value pushed away from its background, its hue kept and its saturation raised.
#pragma once

#include <opencv2/core.hpp>

#include <functional>

namespace pageenhance {

// The blurs' kernels as cv::GaussianBlur takes them for 8-bit planes: integer taps summing
// to 256. The plane is filtered by columns, then by rows, in exact integer sums, and each sum
// rounded once at the end.
constexpr int kSmoothTaps = 3;
constexpr int kBackgroundTaps = 13;
inline constexpr short kSmoothKernel[kSmoothTaps] = { 54, 148, 54 };
inline constexpr short kBackgroundKernel[kBackgroundTaps]
    = { 18, 19, 20, 20, 20, 21, 20, 21, 20, 20, 20, 19, 18 };

// Instruction sets the enhancement may use, each giving the same bytes; a function asked for
// one the build or the CPU lacks uses the widest it has below it.
enum class Simd { Plain, Avx2, Avx512 };
// The widest this build and CPU have.
Simd widestSimd();

// Rows [r0, r1) of value's smoothed plane and of its background, bit for bit as
// cv::GaussianBlur makes them on the whole plane with its edges replicated, each given to row
// with its index as soon as it is made.
using BlurredRow = std::function<void(int y, const uchar *smooth, const uchar *background)>;
void blurRows(const cv::Mat &value, int r0, int r1, Simd simd, const BlurredRow &row);

// The per-pixel step on rows [r0, r1) of page (8-bit BGR) from its smoothed value and
// background (planes of the page's size); grey, when of the page's size, receives the
// enhanced pixels' grey.
void enhancePixels(cv::Mat page, const cv::Mat &smooth, const cv::Mat &background, cv::Mat grey,
                   int r0, int r1, Simd simd = Simd::Avx512);

// Both: rows [r0, r1) of page enhanced, value being the page's largest channel.
void enhanceRows(cv::Mat page, const cv::Mat &value, cv::Mat grey, int r0, int r1,
                 Simd simd = Simd::Avx512);
// The same, the enhanced rows written into out (of page's size and type, or page itself).
void enhanceRows(const cv::Mat &page, const cv::Mat &value, cv::Mat out, cv::Mat grey, int r0,
                 int r1, Simd simd = Simd::Avx512);

} // namespace pageenhance
