// The half-size grey of an 8-bit photo, without the half-size colour picture between the two
// steps.
#pragma once

#include "core/simd.h"

namespace halfgrey {

// One half row by area means: each of out[0 .. width) the grey of the mean of its own two by
// two pixels of rows top and bottom (BGR, 2 * width pixels each), the bytes of cv::resize
// (INTER_AREA, to half) then cv::cvtColor (BGR2GRAY).
void row(const unsigned char *top, const unsigned char *bottom, unsigned char *out, int width);

// One half row by picked pixels: out[x] the grey of pixel 2x of row (BGR or BGRA as channels
// is 3 or 4, 2 * width pixels), the bytes of cv::resize (INTER_NEAREST, to half) then
// cv::cvtColor.
void picked(const unsigned char *row, unsigned char *out, int width, int channels);

// The same in universal intrinsics (core/simd.h).
ORTELIO_SIMD_DECLARE(void rowKernel(const unsigned char *top, const unsigned char *bottom,
                                    unsigned char *out, int width);
                     void pickedKernel(const unsigned char *row, unsigned char *out, int width,
                                       int channels);)

} // namespace halfgrey
