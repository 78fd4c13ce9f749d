#include "platform/ipictureallocator.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

// Under AddressSanitizer the kept blocks and each block's bytes past its picture are marked
// unaddressable, so that the sanitizer still sees large pictures overrun or used after they
// are freed; elsewhere the marks are nothing.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define PICTURE_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define PICTURE_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define PICTURE_POISON(p, n) ((void)(p), (void)(n))
#define PICTURE_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

constexpr size_t kHugePage = IPictureAllocator::kLargeBytes;
// UMatData::allocatorFlags_ of a block that is a mapping of its own.
constexpr int kMapped = 1;
// A step the caller leaves to the allocator (OpenCV's C value).
constexpr size_t kAutoStep = 0x7fffffff;

// Whole small pages: the start is a huge page's, the tail past the last whole huge page is
// mapped in small pages rather than a huge one mostly unused.
size_t mappedLength(size_t size)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    return (size + page - 1) & ~(page - 1);
}

// size rounded up to whole huge pages.
size_t hugePages(size_t size)
{
    return (size + kHugePage - 1) & ~(kHugePage - 1);
}

// length bytes at a kHugePage boundary, or nullptr. The mapping is made one huge page longer
// and its ends cut off, since mmap aligns to small pages only.
uchar *mapAligned(size_t length)
{
    const size_t over = length + kHugePage;
    void *p = mmap(nullptr, over, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(p);
    const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    if (aligned > start)
        munmap(p, aligned - start);
    const uintptr_t end = start + over;
    if (end > aligned + length)
        munmap(reinterpret_cast<void *>(aligned + length), end - (aligned + length));
    // A hint: a kernel without huge pages maps small pages as usual.
    madvise(reinterpret_cast<void *>(aligned), length, MADV_HUGEPAGE);
    return reinterpret_cast<uchar *>(aligned);
}

// length bytes on a small page, or nullptr.
uchar *mapPages(size_t length)
{
    void *p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<uchar *>(p);
}

// Writes length bytes from data (whole pages) once, so that they are mapped in.
void populate(uchar *data, size_t length)
{
#ifdef MADV_POPULATE_WRITE
    if (madvise(data, length, MADV_POPULATE_WRITE) == 0)
        return;
#endif
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    volatile uchar *bytes = data;
    for (size_t at = 0; at < length; at += page)
        bytes[at] = 0;
}

} // namespace

cv::UMatData *IPictureAllocator::allocate(int dims, const int *sizes, int type, void *data0,
                                          size_t *step, cv::AccessFlag, cv::UMatUsageFlags) const
{
    // Bytes of the whole picture; a caller's steps (with its own data) are kept.
    size_t bytes = CV_ELEM_SIZE(type);
    for (int i = dims - 1; i >= 0; i--) {
        if (step) {
            if (data0 && step[i] != kAutoStep) {
                CV_Assert(bytes <= step[i]);
                bytes = step[i];
            } else {
                step[i] = bytes;
            }
        }
        bytes *= size_t(sizes[i]);
    }
    auto *u = new cv::UMatData(this);
    u->size = bytes;
    if (data0) {
        u->data = u->origdata = static_cast<uchar *>(data0);
        u->flags |= cv::UMatData::USER_ALLOCATED;
        return u;
    }
    uchar *data = nullptr;
    if (bytes >= kMappedBytes) {
        size_t length = mappedLength(bytes);
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The smallest kept block that fits and is not twice as large.
            auto best = idle.end();
            for (auto it = idle.begin(); it != idle.end(); ++it)
                if (it->length >= length && it->length / 2 < length
                    && (best == idle.end() || it->length < best->length))
                    best = it;
            if (best != idle.end()) {
                data = best->data;
                length = best->length;
                idle.erase(best);
                total.idleBlocks--;
                total.idleBytes -= length;
                total.reused++;
            } else if (spare.length >= length) {
                // A large block is whole huge pages from the spare's start, a smaller one whole
                // small pages from its end, so that the spare's start stays on a huge page.
                if (bytes >= kLargeBytes) {
                    length = std::min(spare.length, hugePages(length));
                    data = spare.data;
                    spare.data += length;
                } else {
                    data = spare.data + spare.length - length;
                }
                spare.length -= length;
                if (spare.length == 0)
                    spare.data = nullptr;
                total.spareBytes = spare.length;
                total.cut++;
            }
        }
        const bool fresh = !data;
        if (fresh)
            data = bytes >= kLargeBytes ? mapAligned(length) : mapPages(length);
        if (data) {
            PICTURE_UNPOISON(data, bytes);
            PICTURE_POISON(data + bytes, length - bytes);
            u->allocatorFlags_ = kMapped;
            std::lock_guard<std::mutex> lock(mutex);
            used.emplace(data, length);
            if (fresh)
                total.mapped++;
            total.usedBlocks++;
            total.usedBytes += length;
        }
    }
    if (!data) {
        try {
            data = static_cast<uchar *>(cv::fastMalloc(bytes));
        } catch (...) {
            delete u;
            throw;
        }
    }
    u->data = u->origdata = data;
    return u;
}

bool IPictureAllocator::allocate(cv::UMatData *u, cv::AccessFlag, cv::UMatUsageFlags) const
{
    return u != nullptr;
}

void IPictureAllocator::deallocate(cv::UMatData *u) const
{
    if (!u)
        return;
    CV_Assert(u->urefcount == 0);
    CV_Assert(u->refcount == 0);
    if (!(u->flags & cv::UMatData::USER_ALLOCATED) && u->origdata) {
        if (u->allocatorFlags_ == kMapped) {
            std::vector<Block> dropped;
            {
                std::lock_guard<std::mutex> lock(mutex);
                const auto it = used.find(u->origdata);
                CV_Assert(it != used.end());
                const size_t length = it->second;
                used.erase(it);
                total.usedBlocks--;
                total.usedBytes -= length;
                PICTURE_POISON(u->origdata, length);
                idle.push_back({ u->origdata, length });
                total.idleBlocks++;
                total.idleBytes += length;
                while (total.idleBytes > kKeepBytes) {
                    dropped.push_back(idle.front());
                    total.idleBlocks--;
                    total.idleBytes -= idle.front().length;
                    idle.erase(idle.begin());
                }
            }
            for (const Block &b : dropped) {
                PICTURE_UNPOISON(b.data, b.length);
                munmap(b.data, b.length);
            }
        } else {
            cv::fastFree(u->origdata);
        }
        u->origdata = nullptr;
    }
    delete u;
}

void IPictureAllocator::releaseIdle() const
{
    std::vector<Block> dropped;
    Block rest { nullptr, 0 };
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::swap(rest, spare);
        total.spareBytes = 0;
        if (!idle.empty()) {
            dropped.swap(idle);
            total.idleBlocks = 0;
            total.idleBytes = 0;
            released.clear();
            for (const Block &b : dropped)
                released.push_back(b.length);
        }
    }
    // The spare is no block a job had: not noted for restoreReleased().
    if (rest.data)
        dropped.push_back(rest);
    for (const Block &b : dropped) {
        PICTURE_UNPOISON(b.data, b.length);
        munmap(b.data, b.length);
    }
}

size_t IPictureAllocator::restoreReleased() const
{
    std::vector<size_t> lengths;
    {
        std::lock_guard<std::mutex> lock(mutex);
        lengths.swap(released);
    }
    size_t mapped = 0;
    for (const size_t length : lengths) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (total.idleBytes + length > kKeepBytes)
                break;
        }
        uchar *data = length >= kLargeBytes ? mapAligned(length) : mapPages(length);
        if (!data)
            break;
        populate(data, length);
        PICTURE_POISON(data, length);
        std::lock_guard<std::mutex> lock(mutex);
        idle.push_back({ data, length });
        total.idleBlocks++;
        total.idleBytes += length;
        mapped += length;
    }
    return mapped;
}

size_t IPictureAllocator::keepSpare(size_t bytes) const
{
    const size_t length = hugePages(bytes);
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (length == 0 || spare.length >= length)
            return 0;
    }
    uchar *data = mapAligned(length);
    if (!data)
        return 0;
    populate(data, length);
    PICTURE_POISON(data, length);
    Block old { data, length };
    size_t mapped = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The larger of this one and one kept meanwhile.
        if (old.length > spare.length) {
            std::swap(old, spare);
            mapped = length;
        }
        total.spareBytes = spare.length;
    }
    if (old.data) {
        PICTURE_UNPOISON(old.data, old.length);
        munmap(old.data, old.length);
    }
    return mapped;
}

IPictureAllocator::Counts IPictureAllocator::counts() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return total;
}

IPictureAllocator *IPictureAllocator::instance()
{
    static IPictureAllocator *allocator = new IPictureAllocator; // lives as long as its pictures
    return allocator;
}

void installPictureAllocator()
{
    cv::Mat::setDefaultAllocator(IPictureAllocator::instance());
}
