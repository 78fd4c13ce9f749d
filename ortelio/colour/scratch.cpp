#include "colour/scratch.h"

#include <array>
#include <climits>
#include <mutex>

namespace colour {

namespace {

std::mutex gScratchMutex;
constexpr double kMostKeptPixels = 24e6;
// Grows to the largest picture asked for in each slot; lives until the library unloads.
std::array<cv::Mat, ScratchLease::SlotCount> gScratch;

} // namespace

ScratchLease::ScratchLease()
    : held_(gScratchMutex.try_lock())
{
}

ScratchLease::~ScratchLease()
{
    if (held_)
        gScratchMutex.unlock();
}

cv::Mat ScratchLease::take(Slot slot, cv::Size size, int type)
{
    const size_t bytes = static_cast<size_t>(size.area()) * CV_ELEM_SIZE(type);
    // Pictures above a camera's are rare, and buffers of their size kept for good would hold
    // hundreds of megabytes besides the next call's own (a 120 MP picture's six slots, 720 MB).
    if (!held_ || bytes == 0 || bytes > static_cast<size_t>(INT_MAX)
        || static_cast<double>(size.area()) > kMostKeptPixels)
        return cv::Mat(size, type);
    cv::Mat &buffer = gScratch[slot];
    if (buffer.total() < bytes)
        buffer.create(1, static_cast<int>(bytes), CV_8UC1);
    return cv::Mat(size, type, buffer.data);
}

} // namespace colour
