#include "book/halfgrey.h"

#include <opencv2/core.hpp>

void halfgrey::rowPlain(const unsigned char *top, const unsigned char *bottom, unsigned char *out,
                        int width)
{
    for (int x = 0; x < width; ++x) {
        const unsigned char *a = top + 6 * x;
        const unsigned char *b = bottom + 6 * x;
        int mean[3];
        for (int c = 0; c < 3; ++c)
            mean[c] = (a[c] + a[c + 3] + b[c] + b[c + 3] + 2) >> 2;
        out[x] = static_cast<unsigned char>(
            (mean[0] * 3735 + mean[1] * 19235 + mean[2] * 9798 + (1 << 14)) >> 15);
    }
}

void halfgrey::row(const unsigned char *top, const unsigned char *bottom, unsigned char *out,
                   int width)
{
    int x = 0;
#ifdef ORTELIO_HALFGREY_AVX2
    static const bool avx2 = cv::checkHardwareSupport(CV_CPU_AVX2);
    if (avx2 && cv::useOptimized())
        x = rowAvx2(top, bottom, out, width);
#endif
    rowPlain(top + 6 * x, bottom + 6 * x, out + x, width - x);
}
