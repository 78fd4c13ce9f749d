// The flat page checks' shift sums in universal intrinsics, compiled once per target
// (core/simd.h).
#include "book/shiftsums.h"

#include <opencv2/core/hal/intrin.hpp>

namespace flatpage {
ORTELIO_SIMD_BEGIN

bool shiftSums(const double *const a[kShiftsAtOnce], const double *const b[kShiftsAtOnce], int rows,
               double sums[kShiftsAtOnce][4])
{
#if CV_SIMD_64F
    using namespace cv;
    // Rows y of k mod 4 in lane k of each shift's four lanes, in one vector or two.
    constexpr int lanes = v_float64::nlanes;
    static_assert(4 % lanes == 0, "four running sums a shift");
    constexpr int parts = 4 / lanes;
    v_float64 sum[kShiftsAtOnce][parts];
    for (int j = 0; j < kShiftsAtOnce; ++j)
        for (int q = 0; q < parts; ++q)
            sum[j][q] = vx_setzero_f64();
    for (int y = 0; y < rows; y += 4)
        for (int j = 0; j < kShiftsAtOnce; ++j)
            for (int q = 0; q < parts; ++q)
                sum[j][q] += vx_load(a[j] + y + q * lanes) * vx_load(b[j] + y + q * lanes);
    for (int j = 0; j < kShiftsAtOnce; ++j)
        for (int q = 0; q < parts; ++q)
            v_store(sums[j] + q * lanes, sum[j][q]);
    return true;
#else
    static_cast<void>(a), static_cast<void>(b), static_cast<void>(rows), static_cast<void>(sums);
    return false;
#endif
}

ORTELIO_SIMD_END
} // namespace flatpage
