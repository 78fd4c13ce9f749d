// Large pixel buffers mapped on 2 MiB boundaries with the huge-page advice.
#include "colour/largepages.h"

#include <sys/mman.h>

#include <cstdint>
#include <mutex>

namespace colour {

namespace {

constexpr std::size_t kHuge = std::size_t(2) << 20;

std::size_t mappedLength(std::size_t bytes)
{
    // Rounds up to whole 2 MiB blocks: 36,000,000 bytes become 18 blocks, 37,748,736 bytes; an
    // exact multiple stays as it is.
    return (bytes + kHuge - 1) / kHuge * kHuge;
}

class LargePageAllocator : public cv::MatAllocator
{
public:
    cv::UMatData *allocate(int dims, const int *sizes, int type, void *data, size_t *step,
                           cv::AccessFlag flags, cv::UMatUsageFlags usage) const override
    {
        size_t total = CV_ELEM_SIZE(type);
        for (int i = dims - 1; i >= 0; --i)
            total *= sizes[i];
        // Buffers passed on here carry the standard allocator in their UMatData and are freed by
        // it, so deallocate below receives only mappings made here.
        if (data || total < kLargeBuffer)
            return cv::Mat::getStdAllocator()->allocate(dims, sizes, type, data, step, flags,
                                                        usage);
        size_t rowBytes = CV_ELEM_SIZE(type);
        // Rows are packed without padding: 3000 rows of 4000 three-byte pixels get steps of 12000
        // and 3. Done before the reuse check, as both paths need the steps.
        for (int i = dims - 1; i >= 0; --i) {
            if (step)
                step[i] = rowBytes;
            rowBytes *= sizes[i];
        }

        const std::size_t length = mappedLength(total);
        // A reused mapping still holds the old picture's bytes, whereas a fresh one starts as
        // zeros; callers may rely on neither.
        if (uchar *reused = takeKept(length)) {
            cv::UMatData *u = new cv::UMatData(this);
            u->data = u->origdata = reused;
            // The requested size, not the mapped one: deallocate rounds it up again with
            // mappedLength to get the length to unmap.
            u->size = total;
            return u;
        }
        // Map 2 MiB more than needed and unmap the ends outside the aligned span.
        void *raw = mmap(nullptr, length + kHuge, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED)
            CV_Error(cv::Error::StsNoMem, "Failed to map a picture buffer");
        const auto start = reinterpret_cast<std::uintptr_t>(raw);
        const std::uintptr_t aligned = (start + kHuge - 1) / kHuge * kHuge;
        if (aligned > start)
            munmap(raw, aligned - start);
        // The head is shorter than 2 MiB, so a tail is always left: a start at 5 MiB aligns to 6
        // MiB, dropping 1 MiB at each end, and an aligned start drops 2 MiB here.
        if (const std::size_t tail = start + kHuge - aligned)
            munmap(reinterpret_cast<void *>(aligned + length), tail);
#ifdef MADV_HUGEPAGE
        madvise(reinterpret_cast<void *>(aligned), length, MADV_HUGEPAGE); // advice only
#endif
        cv::UMatData *u = new cv::UMatData(this);
        u->data = u->origdata = reinterpret_cast<uchar *>(aligned);
        u->size = total;
        return u;
    }

    bool allocate(cv::UMatData *u, cv::AccessFlag, cv::UMatUsageFlags) const override
    {
        return u != nullptr;
    }

    void deallocate(cv::UMatData *u) const override
    {
        if (!u)
            return;
        CV_Assert(u->urefcount == 0 && u->refcount == 0);
        std::size_t length = mappedLength(u->size);
        uchar *released = u->origdata;
        delete u;
        if (length <= kKeptBuffer) {
            std::lock_guard<std::mutex> lock(mutex_);
            // After the swaps, released and length describe the mapping kept before, if there was
            // one. It is unmapped below, outside the lock, so other threads do not wait for that.
            std::swap(released, kept_);
            std::swap(length, keptLength_);
        }
        if (released)
            munmap(released, length);
    }

private:
    uchar *takeKept(std::size_t length) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!kept_ || keptLength_ != length)
            return nullptr;
        uchar *p = kept_;
        // Emptying the slot hands ownership to the caller. keptLength_ goes stale, which is
        // harmless because kept_ is tested first.
        kept_ = nullptr;
        return p;
    }

    mutable std::mutex mutex_;
    mutable uchar *kept_ = nullptr; // the last freed mapping (newest wins), or null
    mutable std::size_t keptLength_ = 0;
};

} // namespace

cv::MatAllocator *largePageAllocator()
{
    // Pictures freed during program exit still call this allocator, so it has to outlive every
    // static object.
    static LargePageAllocator *const allocator = new LargePageAllocator; // never destroyed
    return allocator;
}

} // namespace colour
