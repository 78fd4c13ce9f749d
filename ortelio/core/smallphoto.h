// How much larger than a small photo shows them its pages are drawn. The print of a 3 MP photo
// is a few pixels high: resampled at its own size, or enlarged again later to be read, it loses
// letters to the softening of each fractional sample; drawn larger in one pass, it keeps them.
#pragma once

#include <algorithm>
#include <cmath>

namespace smallphoto {

// The scale for a photo of the given pixels: most up to 3 MP (2000x1500), 1 from 7.7 MP, and
// falling geometrically with the pixels in between.
inline double drawScale(double pixels, double most)
{
    constexpr double kFull = 3e6, kNone = 7.7e6;
    if (!(pixels > kFull))
        return most;
    const double t = std::min(std::log(pixels / kFull) / std::log(kNone / kFull), 1.0);
    return std::pow(most, 1.0 - t);
}

} // namespace smallphoto
