/*
 * Decides whether AVX2 kernels run: CPU support is looked up once, cv::useOptimized() afresh.
 */
#include "core/simd.h"

#include <opencv2/core/utility.hpp>

bool simd::avx2()
{
#ifdef ORTELIO_SIMD_AVX2
    static const bool has
        = cv::checkHardwareSupport(CV_CPU_AVX2) && cv::checkHardwareSupport(CV_CPU_FMA3);
    return has && cv::useOptimized();
#else
    return false;
#endif
}
