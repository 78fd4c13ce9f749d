// The half-size grey rows of the single-document search in AVX2 registers.
#pragma once

// The grey of pixels 0, 2, 4, ... of one row (cn bytes a pixel, 3 or 4; the row holds at
// least 2 * width pixels) into out[0..), 16 at a time as long as the reads stay inside those
// pixels: the bytes of OpenCV's 8-bit grey conversion. next, the row read after this one, is
// asked for ahead. Returns how many pixels it wrote; the caller converts the rest. Only for
// CPUs with AVX2.
int evenGreyRowAvx2(const unsigned char *in, const unsigned char *next, int cn, int width,
                    unsigned char *out);
