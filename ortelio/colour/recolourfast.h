// The seal mode's re-colouring of whole pieces in AVX2 registers: strengthening, the way
// back from HSV with OpenCV's own vector arithmetic, and vibrance in one pass.
#pragma once

namespace colour {

// count pixels (a multiple of 16) of HSV as OpenCV's 8-bit conversion gives them, with the
// normalised grey of each, to BGR in bgr: saturation (255 - g) s / 50 (at most 255) and
// value at least g, back from HSV as OpenCV's AVX2 loop computes it (fused multiply-adds,
// truncation), then vibrance by k. Without grey, HSV as it is. Only for CPUs with AVX2 and
// FMA; the caller checks that, and that the result is OpenCV's.
void recolourPiecesAvx2(const unsigned char *hsv, const unsigned char *grey, unsigned char *bgr,
                        int count, float k);

// Whether the seal mode re-colours whole pieces with the pass above: the CPU has AVX2 and
// FMA, OpenCV converts back from HSV by pieces of 32, and on rows of random pixels the
// pass gives the same bytes as the steps one after another. Checked once per process.
bool fusedRecolourWorks();

} // namespace colour
