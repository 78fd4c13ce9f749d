// One row of cv::warpAffine's bilinear warp of an 8-bit one-channel (or three-channel) picture
// with a constant border, in AVX2 registers: the same bytes.
#pragma once

namespace warpgrey {

// The source picture: rows x cols bytes, step bytes from row to row.
struct Source
{
    const unsigned char *data;
    long step;
    int cols;
    int rows;
};

// Target pixels [0, count) of one row: pixel i's source point in 1/1024 pixel is x0 + adelta[i],
// y0 + bdelta[i] (warpAffine's sums, its rounding term included); border fills what lies off
// the source. Only for CPUs with AVX2.
void rowAvx2(const Source &src, int x0, int y0, const int *adelta, const int *bdelta,
             unsigned char *out, int count, unsigned char border);

// The same for an 8-bit three-channel picture (src.cols pixels of three bytes a row): out gets
// count pixels of three bytes, border the three of the border. Only for CPUs with AVX2.
void rowColourAvx2(const Source &src, int x0, int y0, const int *adelta, const int *bdelta,
                   unsigned char *out, int count, const unsigned char border[3]);

} // namespace warpgrey
