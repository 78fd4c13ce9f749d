// Part of an affine warp, worked out alone.
#pragma once

#include <opencv2/core.hpp>

// The pixels in part of what cv::warpAffine(src, dst, m, size, cv::INTER_LINEAR,
// cv::BORDER_CONSTANT, border) makes (part in dst's frame, any size), pixel for pixel the
// same, written into out (part's size and src's type; reallocated unless it is so already).
// m: the forward 2 x 3 matrix, as warpAffine takes it. Only part's pixels are worked out.
// The target-to-source map cv::warpAffine makes of a forward matrix m (2 x 3), in double, as
// warpAffine makes it: warps of parts given it (with WARP_INVERSE_MAP) come out as the whole.
void warpAffineInverse(const cv::Mat &m, double M[6]);

// The source point warpAffine gives target pixel (x, y) of a target-to-source map M, in
// 1/1024 pixel: (rowX + columnX, rowY + columnY), the row's parts (rounding included) and the
// column's made apart, as warpAffine makes them. Columns from .. from + count - 1 are written.
constexpr int kWarpPointBits = 10;
void warpAffineRowPoint(const double M[6], int y, int *rowX, int *rowY);
void warpAffineColumnPoints(const double M[6], int from, int count, int *columnX, int *columnY);

void warpAffinePart(const cv::Mat &src, cv::Mat &out, const cv::Mat &m, cv::Rect part,
                    const cv::Scalar &border = cv::Scalar());
