#include "book/flatpage.h"

#include <immintrin.h>

void flatpage::shiftSumsAvx2(const double *const a[kShiftsAtOnce],
                             const double *const b[kShiftsAtOnce], int rows,
                             double sums[kShiftsAtOnce][4])
{
    __m256d sum[kShiftsAtOnce];
    for (int j = 0; j < kShiftsAtOnce; ++j)
        sum[j] = _mm256_setzero_pd();
    for (int y = 0; y < rows; y += 4)
        for (int j = 0; j < kShiftsAtOnce; ++j)
            sum[j] = _mm256_add_pd(
                sum[j], _mm256_mul_pd(_mm256_loadu_pd(a[j] + y), _mm256_loadu_pd(b[j] + y)));
    for (int j = 0; j < kShiftsAtOnce; ++j)
        _mm256_storeu_pd(sums[j], sum[j]);
}
