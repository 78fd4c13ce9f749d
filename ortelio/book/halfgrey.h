// The half-size grey of an 8-bit BGR photo: each pixel the grey of the mean of its own two by
// two pixels, the bytes of cv::resize (INTER_AREA, to half) then cv::cvtColor (BGR2GRAY).
#pragma once

namespace halfgrey {

// One half row: out[0 .. width) from rows top and bottom (BGR, 2 * width pixels each).
void row(const unsigned char *top, const unsigned char *bottom, unsigned char *out, int width);

// The same pixel by pixel.
void rowPlain(const unsigned char *top, const unsigned char *bottom, unsigned char *out, int width);

// The same in AVX2 registers, 16 pixels at a time: returns how many leading pixels it did
// (reading no byte past the row), the rest is the caller's. Only for CPUs with AVX2.
int rowAvx2(const unsigned char *top, const unsigned char *bottom, unsigned char *out, int width);

} // namespace halfgrey
