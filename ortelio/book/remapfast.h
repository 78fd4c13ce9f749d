// The page remap, its map made on the fly along straight lines: canvas rows as cv::remap
// makes them of an 8-bit BGR picture (INTER_LINEAR, BORDER_CONSTANT) for the points rounded
// to 32nds of a pixel, each pixel's largest channel with it.
#pragma once

#include "core/simd.h"

#include <cstddef>

namespace cv {
class Mat;
}

namespace remapfast {

// Per canvas column x: the point of row y is (x0[x] + dx[x] * y, y0[x] + dy[x] * y), each
// product and sum in single precision, then times 32 and rounded to nearest even.
struct Lines
{
    const float *x0;
    const float *y0;
    const float *dx;
    const float *dy;
};

// Canvas rows [r0, r1) of source (8-bit BGR) along lines, samples off the picture of the fill
// colour (BGR), into the same rows of canvas (8-bit BGR) and their largest channels into
// value's (8-bit, the canvas's size).
void remapRows(const cv::Mat &source, const Lines &lines, const unsigned char fill[3],
               cv::Mat &canvas, cv::Mat &value, int r0, int r1);

// The picture the kernel reads: BGR rows step bytes apart, the fill colour.
struct Source
{
    const unsigned char *data;
    size_t step;
    int cols;
    int rows;
    unsigned char fill[3];
};

// Canvas row y, columns 0 .. cols - 1, into bgr (3 cols bytes) and value (cols bytes), in
// universal intrinsics (core/simd.h). For pictures whose byte offsets fit an int.
ORTELIO_SIMD_DECLARE(void remapRow(const Source &source, const Lines &lines, int y, int cols,
                                   unsigned char *bgr, unsigned char *value);)

} // namespace remapfast
