#include "core/freshpicture.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace {

// Below this, faults cost little and the allocator usually hands back memory in use.
constexpr size_t kMinBytes = size_t(4) << 20;

} // namespace

namespace {

cv::Mat mappedIn(int rows, int cols, int type, size_t minBytes)
{
    cv::Mat picture(rows, cols, type);
    const size_t bytes = picture.total() * picture.elemSize();
    if (bytes < minBytes)
        return picture;
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t from = (reinterpret_cast<uintptr_t>(picture.data) + page - 1) & ~(page - 1);
    const uintptr_t to = reinterpret_cast<uintptr_t>(picture.data + bytes) & ~(page - 1);
    if (to <= from)
        return picture;
    // Hints only: a kernel that knows neither leaves the picture as it is.
    void *start = reinterpret_cast<void *>(from);
    madvise(start, to - from, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
    madvise(start, to - from, MADV_POPULATE_WRITE);
#endif
    return picture;
}

} // namespace

cv::Mat freshPicture(int rows, int cols, int type)
{
    return mappedIn(rows, cols, type, kMinBytes);
}

cv::Mat keptPicture(int rows, int cols, int type)
{
    return mappedIn(rows, cols, type, 0);
}
