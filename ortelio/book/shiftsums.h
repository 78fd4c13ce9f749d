// The flat page checks' shift sums in universal intrinsics (core/simd.h).
#pragma once

#include "core/simd.h"

namespace flatpage {

// Sums of kShiftsAtOnce shifts over their first rows (a multiple of four): sums[j][k] of
// a[j][y] * b[j][y] over rows y of k mod 4, in turn. False, with nothing done, where the
// target has no double-precision vectors.
constexpr int kShiftsAtOnce = 8;
ORTELIO_SIMD_DECLARE(bool shiftSums(const double *const a[kShiftsAtOnce],
                                    const double *const b[kShiftsAtOnce], int rows,
                                    double sums[kShiftsAtOnce][4]);)

} // namespace flatpage
