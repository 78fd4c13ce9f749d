// Bicubic affine warps of 8-bit grey pictures, byte for byte as cv::warpAffine makes them.
#pragma once

#include <opencv2/core.hpp>

// What cv::warpAffine(src, dst, cv::Mat(2, 3, CV_64F, M), dst.size(), cv::INTER_CUBIC |
// cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT, 0) writes into dst. src and dst: 8-bit grey, dst
// already of the size wanted. M: the target-to-source map (warpAffineInverse gives it of a
// forward one). Runs in the calling thread, eight pixels at a time where the CPU has AVX2 and
// avx2 is true.
void warpCubicGrey(const cv::Mat &src, cv::Mat &dst, const double M[6], bool avx2 = true);

namespace warpcubic {

// Weights of a 4 x 4 block of source pixels in 1 / (1 << kWeightBits): 16 per fraction of the
// point (32nds of a pixel down * 32 + across): the block's rows 0, 2, 1 and 3, each across;
// 32-byte aligned.
constexpr int kWeightBits = 15;
const short *weights();

// An 8-bit grey picture read by the warp.
struct Source
{
    const uchar *data;
    int step; // bytes from a row to the next
    int cols;
    int rows;
};

// The target pixel of a source point (x, y) in 32nds of a pixel: the pixels of the block
// lying outside the source count as 0.
uchar pixel(const Source &source, int x, int y);

// Target pixels 0 .. count - 1 of a row, pixel i's source point being (rowX + columnX[i],
// rowY + columnY[i]) in 1/1024 pixel. Only for CPUs with AVX2, and sources under 2 GB.
void rowAvx2(const Source &source, const int *columnX, const int *columnY, int rowX, int rowY,
             uchar *out, int count);

} // namespace warpcubic
