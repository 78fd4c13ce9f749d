/*
 * Allocates, fills, copies and frees arrays reached through row pointers. The two- and three-level
 * Init operations check their sizes and then build through alloc2 or alloc3, which undo a partly
 * built array when an allocation throws. COPY2PT and the filling Init2intPT start from the plain
 * Init2intPT, and the releases walk the same levels back.
 */
#include "core/pointfun.h"

#include <algorithm>
#include <new>

namespace {

template<typename T> T **alloc2(int rows, int cols)
{
    T **a = new T *[static_cast<size_t>(rows)];
    // Null rows let the catch below free the whole range: if row 3 of 5 throws, rows 3 and 4 are
    // still null and delete[] ignores them.
    for (int r = 0; r < rows; ++r)
        a[r] = nullptr;
    try {
        for (int r = 0; r < rows; ++r)
            a[r] = new T[static_cast<size_t>(cols)];
    } catch (...) {
        for (int r = 0; r < rows; ++r)
            delete[] a[r];
        delete[] a;
        throw;
    }
    return a;
}

template<typename T> void release2(int rows, T **a)
{
    if (a == nullptr)
        return;
    // A row count above the one allocated reads past the row pointers; one below it leaks the
    // remaining rows.
    for (int r = 0; r < rows; ++r)
        delete[] a[r];
    delete[] a;
}

template<typename T> T ***alloc3(int outer, int middle, int inner)
{
    T ***a = new T **[static_cast<size_t>(outer)];
    for (int o = 0; o < outer; ++o)
        a[o] = nullptr;
    try {
        for (int o = 0; o < outer; ++o)
            a[o] = alloc2<T>(middle, inner);
    } catch (...) {
        // The block whose alloc2 threw has already freed its own rows and left a[o] null, which
        // release2 accepts.
        for (int o = 0; o < outer; ++o)
            release2(middle, a[o]);
        delete[] a;
        throw;
    }
    return a;
}

template<typename T> void release3(int outer, int middle, T ***a)
{
    if (a == nullptr)
        return;
    for (int o = 0; o < outer; ++o)
        release2(middle, a[o]);
    delete[] a;
}

// Negative sizes cannot be allocated: fail as the allocator does.
void checkSize(int n)
{
    // Without this, the cast to size_t would turn -1 into the largest count. Zero passes, and the
    // non-null pointer new[] then returns still has to be released.
    if (n < 0)
        throw std::bad_array_new_length();
}

} // namespace

int *PointFUN::Init1intPT(int count, int value)
{
    checkSize(count);
    int *a = new int[static_cast<size_t>(count)];
    std::fill(a, a + count, value);
    return a;
}

int **PointFUN::Init2intPT(int rows, int cols)
{
    checkSize(rows);
    checkSize(cols);
    return alloc2<int>(rows, cols);
}

int **PointFUN::Init2intPT(int rows, int cols, int value)
{
    int **a = Init2intPT(rows, cols);
    for (int r = 0; r < rows; ++r)
        std::fill(a[r], a[r] + cols, value);
    return a;
}

float **PointFUN::Init2floatPT(int rows, int cols)
{
    checkSize(rows);
    checkSize(cols);
    return alloc2<float>(rows, cols);
}

cv::Point **PointFUN::Init2ptPT(int rows, int cols)
{
    checkSize(rows);
    checkSize(cols);
    return alloc2<cv::Point>(rows, cols); // cv::Point constructs as (0, 0)
}

SPACEPoint **PointFUN::Init2SPACEPointPT(int rows, int cols)
{
    checkSize(rows);
    checkSize(cols);
    return alloc2<SPACEPoint>(rows, cols);
}

int ***PointFUN::Init3intPT(int outer, int middle, int inner)
{
    checkSize(outer);
    checkSize(middle);
    checkSize(inner);
    return alloc3<int>(outer, middle, inner);
}

float ***PointFUN::Init3floatPT(int outer, int middle, int inner)
{
    checkSize(outer);
    checkSize(middle);
    checkSize(inner);
    return alloc3<float>(outer, middle, inner);
}

int **PointFUN::COPY2PT(int **src, int rows, int cols)
{
    // The copy gets rows of its own, so later writes to either array leave the other alone.
    // Init2intPT also rejects negative sizes before src is read.
    int **a = Init2intPT(rows, cols);
    for (int r = 0; r < rows; ++r)
        std::copy(src[r], src[r] + cols, a[r]);
    return a;
}

void PointFUN::Clear2Array(int **a, int rows, int cols)
{
    // Returns before a is touched, so a null array is accepted when either size is zero.
    if (rows <= 0 || cols <= 0)
        return;
    for (int r = 0; r < rows; ++r)
        std::fill(a[r], a[r] + cols, 0);
}

void PointFUN::Clear1Array(int *a, int n)
{
    if (n > 0)
        std::fill(a, a + n, 0);
}

void PointFUN::Clear1Array_float(float *a, int n)
{
    if (n > 0)
        std::fill(a, a + n, 0.0f);
}

void PointFUN::Release1PT(int *p)
{
    delete[] p;
}

void PointFUN::Release2PT(int rows, int, int **a)
{
    release2(rows, a);
}

void PointFUN::Release2FloatPT(int rows, int, float **a)
{
    release2(rows, a);
}

void PointFUN::Release2ptPT(int rows, int, cv::Point **a)
{
    release2(rows, a);
}

void PointFUN::Release2SPT(int rows, int, SPACEPoint **a)
{
    release2(rows, a);
}

void PointFUN::ReleasePT(int outer, int middle, int, int ***a)
{
    release3(outer, middle, a);
}

void PointFUN::ReleaseFloatPT(int outer, int middle, float ***a)
{
    release3(outer, middle, a);
}
