// Canvas rows mapped from an 8-bit BGR picture along straight lines, bilinear, with the bytes
// cv::remap gives (INTER_LINEAR, BORDER_CONSTANT) for the map in its fixed-point form: the
// points at 32nds of a pixel, weights in 1024ths, samples off the picture of the fill colour.
// The largest channel of each pixel comes with it.
#pragma once

#include <cstddef>

namespace remapfast {

struct Source
{
    const unsigned char *data; // BGR, rows step bytes apart
    size_t step;
    int cols;
    int rows;
    unsigned char fill[3]; // BGR of the samples off the picture
};

// Per canvas column x: the point of row y is (x0[x] + dx[x] * y, y0[x] + dy[x] * y), each
// product and sum in single precision, then times 32 and rounded to nearest even.
struct Lines
{
    const float *x0;
    const float *y0;
    const float *dx;
    const float *dy;
};

// The ways remapRow can go, slowest first; all give the same bytes.
enum class Path {
    Plain, // pixel by pixel
    Avx2, // eight pixels at a time
    Avx512, // sixteen at a time where their neighbourhoods lie in short runs of four rows
};

// The fastest path this CPU has.
Path bestPath();

// Canvas row y, columns 0 .. cols - 1, into bgr (3 cols bytes) and value (cols bytes), on the
// fastest path the CPU has up to most.
void remapRow(const Source &source, const Lines &lines, int y, int cols, unsigned char *bgr,
              unsigned char *value, Path most = Path::Avx512);

// Columns from .. to - 1 of canvas row y, pixel by pixel.
void remapPixels(const Source &source, const Lines &lines, int y, int from, int to,
                 unsigned char *bgr, unsigned char *value);

// Columns 0 .. n - 1 of canvas row y, n the largest multiple of eight up to cols; returns n.
// Only for CPUs with AVX2, and for pictures of at least 3 x 2 pixels whose byte offsets fit
// an int.
int remapRowAvx2(const Source &source, const Lines &lines, int y, int cols, unsigned char *bgr,
                 unsigned char *value);

// The same as remapRowAvx2, sixteen columns at a time; only for CPUs that also have
// AVX-512 F, BW and VBMI.
int remapRowAvx512(const Source &source, const Lines &lines, int y, int cols, unsigned char *bgr,
                   unsigned char *value);

} // namespace remapfast
