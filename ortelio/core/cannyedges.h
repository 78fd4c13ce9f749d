// Canny edges of 8-bit grey pictures, byte for byte as cv::Canny makes them.
#pragma once

#include <opencv2/core.hpp>

#include <vector>

// What cv::Canny(src, edges, low, high, 3, false) writes: src 8-bit grey, edges of its size
// and type (reallocated unless it is so already), 255 on edges and 0 elsewhere. low <= high.
// Runs in the calling thread, eight or sixteen pixels at a time where the CPU has AVX2 and
// avx2 is true.
void cannyEdges(const cv::Mat &src, cv::Mat &edges, int low, int high, bool avx2 = true);

namespace canny {

// The map of a row's points: kept as possibly on an edge, not, or on an edge.
constexpr uchar kMaybe = 0;
constexpr uchar kNot = 1;
constexpr uchar kEdge = 2;

// Sobel gradients (3 x 3) of a row from it and the rows above and below, with their L1
// magnitude, for columns 1 .. n - 1, n returned (at most cols - 1; the rest is the caller's).
// Only for CPUs with AVX2.
int gradientsAvx2(const uchar *up, const uchar *row, const uchar *down, int cols, short *dx,
                  short *dy, int *mag);

// A row's points whose magnitude passes low and is highest across the edge, marked kMaybe in
// map (others left as they are), those above high also added to strong; for columns
// 0 .. n - 1, n returned (the rest is the caller's). The magnitude rows have a 0 either side.
// Only for CPUs with AVX2.
int peaksAvx2(const int *magUp, const int *magRow, const int *magDown, const short *dx,
              const short *dy, int cols, int low, int high, uchar *map,
              std::vector<uchar *> &strong);

} // namespace canny
