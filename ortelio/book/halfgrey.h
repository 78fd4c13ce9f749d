// The half-size grey of an 8-bit BGR photo: each pixel the grey of the mean of its own two by
// two pixels, the bytes of cv::resize (INTER_AREA, to half) then cv::cvtColor (BGR2GRAY),
// without the half-size colour picture between them.
#pragma once

#include "core/simd.h"

namespace halfgrey {

// One half row: out[0 .. width) from rows top and bottom (BGR, 2 * width pixels each).
void row(const unsigned char *top, const unsigned char *bottom, unsigned char *out, int width);

// The same in universal intrinsics (core/simd.h).
ORTELIO_SIMD_DECLARE(void rowKernel(const unsigned char *top, const unsigned char *bottom,
                                    unsigned char *out, int width);)

} // namespace halfgrey
