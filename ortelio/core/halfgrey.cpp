/*
 * Passes each half-size grey row, averaged or picked, to its kernel through ORTELIO_SIMD_CALL,
 * keeping no state here.
 */
#include "core/halfgrey.h"

void halfgrey::row(const unsigned char *top, const unsigned char *bottom, unsigned char *out,
                   int width)
{
    ORTELIO_SIMD_CALL(halfgrey, rowKernel, top, bottom, out, width);
}

void halfgrey::picked(const unsigned char *row, unsigned char *out, int width, int channels)
{
    ORTELIO_SIMD_CALL(halfgrey, pickedKernel, row, out, width, channels);
}
