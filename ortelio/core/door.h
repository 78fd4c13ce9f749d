#pragma once

// The check every export makes of a picture before any work on it: its kind (2-D, 8-bit,
// the channel counts the export takes) and its size (smallest and largest side, aspect,
// pixel count). Only the header is read, so that a picture outside the bounds costs nothing
// whatever it claims. Any thread; no state.

#include <opencv2/core.hpp>

#include <algorithm>
#include <cstdint>

namespace door {

struct Limits
{
    int minSide; // the shorter side, at least
    int maxSide; // the longer side, at most
    int maxAspect; // the longer side over the shorter, at most
    std::int64_t maxPixels;
    bool grey; // one channel taken as well as BGR and BGRA
};

// True when picture is non-empty and within limits.
inline bool admits(const cv::Mat &picture, const Limits &limits)
{
    if (picture.empty() || picture.dims != 2 || picture.depth() != CV_8U)
        return false;
    const int channels = picture.channels();
    if (channels != 3 && channels != 4 && !(limits.grey && channels == 1))
        return false;
    const int shorter = std::min(picture.rows, picture.cols);
    const int longer = std::max(picture.rows, picture.cols);
    return shorter >= limits.minSide && longer <= limits.maxSide
        && std::int64_t(longer) <= std::int64_t(shorter) * limits.maxAspect
        && std::int64_t(picture.rows) * picture.cols <= limits.maxPixels;
}

} // namespace door
