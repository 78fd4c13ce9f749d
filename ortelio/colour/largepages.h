// Pixel buffers for large results on transparent huge pages.
#pragma once

#include <opencv2/core.hpp>

#include <cstddef>

namespace colour {

// Buffers of at least this size come from the C library as fresh mappings on every
// allocation (its largest threshold on 64-bit systems), so each call faults them in page by
// page and unmaps them page by page when freed.
constexpr std::size_t kLargeBuffer = std::size_t(32) << 20;

// Allocator (process lifetime, thread-safe) that maps buffers of kLargeBuffer bytes or more
// on 2 MiB boundaries and asks the kernel for huge pages there: a 12-megapixel picture then
// takes 18 faults instead of about 9000. Smaller buffers use OpenCV's own allocator. Where
// the kernel offers no huge pages, the mapping works with ordinary pages.
// State between calls: the last freed mapping of at most kKeptBuffer bytes is kept and
// handed out again for the next buffer of the same mapped length (pictures of one camera
// mode), so repeated calls take no faults at all.
constexpr std::size_t kKeptBuffer = std::size_t(64) << 20;
cv::MatAllocator *largePageAllocator();

} // namespace colour
