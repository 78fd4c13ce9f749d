/*
 * Passes each row pair to rowKernel through the ORTELIO_SIMD_CALL macro.
 */
#include "book/halfgrey.h"

void halfgrey::row(const unsigned char *top, const unsigned char *bottom, unsigned char *out,
                   int width)
{
    ORTELIO_SIMD_CALL(halfgrey, rowKernel, top, bottom, out, width);
}
