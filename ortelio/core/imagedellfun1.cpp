#include "core/imagedellfun1.h"

#include <cmath>

ImageDellFun1::ImageDellFun1()
{
    for (int i = 0; i < kCubicTableSize - 1; ++i)
        cubicTable_[i] = static_cast<int>(100.0 * CatMullRomInterpolation(i * 0.01));
    cubicTable_[kCubicTableSize - 1] = cubicTable_[kCubicTableSize - 2];
}

double ImageDellFun1::CatMullRomInterpolation(double x)
{
    const double ax = std::fabs(x);
    if (ax < 1.0)
        return ax * ax * ax - 2.0 * x * x + 1.0;
    if (ax < 2.0)
        return -ax * ax * ax + 5.0 * x * x - 8.0 * ax + 4.0;
    return 0.0;
}
