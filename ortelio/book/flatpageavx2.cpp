#include "book/flatpage.h"

#include <immintrin.h>

namespace {

// The sums with the rows of a or of b read once for all shifts where they are the same.
template<bool kSameA, bool kSameB>
void sums(const double *const a[flatpage::kShiftsAtOnce],
          const double *const b[flatpage::kShiftsAtOnce], int rows,
          double out[flatpage::kShiftsAtOnce][4])
{
    constexpr int kAtOnce = flatpage::kShiftsAtOnce;
    __m256d sum[kAtOnce];
    for (int j = 0; j < kAtOnce; ++j)
        sum[j] = _mm256_setzero_pd();
    for (int y = 0; y < rows; y += 4) {
        const __m256d a0 = _mm256_loadu_pd(a[0] + y);
        const __m256d b0 = _mm256_loadu_pd(b[0] + y);
        for (int j = 0; j < kAtOnce; ++j) {
            const __m256d u = kSameA ? a0 : _mm256_loadu_pd(a[j] + y);
            const __m256d v = kSameB ? b0 : _mm256_loadu_pd(b[j] + y);
            sum[j] = _mm256_add_pd(sum[j], _mm256_mul_pd(u, v));
        }
    }
    for (int j = 0; j < kAtOnce; ++j)
        _mm256_storeu_pd(out[j], sum[j]);
}

} // namespace

void flatpage::shiftSumsAvx2(const double *const a[kShiftsAtOnce],
                             const double *const b[kShiftsAtOnce], int rows,
                             double sums[kShiftsAtOnce][4])
{
    // Shifts of one sign read a, or b, from the same row.
    bool sameA = true;
    bool sameB = true;
    for (int j = 1; j < kShiftsAtOnce; ++j) {
        sameA = sameA && a[j] == a[0];
        sameB = sameB && b[j] == b[0];
    }
    if (sameA)
        ::sums<true, false>(a, b, rows, sums);
    else if (sameB)
        ::sums<false, true>(a, b, rows, sums);
    else
        ::sums<false, false>(a, b, rows, sums);
}
