// The program's allocator for OpenCV pictures (cv::Mat's default, installed first thing in
// main). A block of kMappedBytes or more is a mapping of its own; one of kLargeBytes or more
// starts on a 2 MiB boundary and is marked for transparent huge pages, so that fresh memory
// faults in 2 MiB at a time rather than 4 KiB. Freed blocks are kept, up to kKeepBytes, for
// the next pictures of up to their size and at least half of it (a scan's temporaries come
// back at about the same sizes at the next scan) until releaseIdle() unmaps them; the heap
// would give the larger of them back as they are freed, and fault them in again at the next
// scan. Smaller blocks come from OpenCV's own allocator. A large picture no kept block fits is
// cut from the spare (keepSpare()) while it lasts, and only then mapped afresh. Any thread.
#pragma once

#include <opencv2/core.hpp>

#include <cstddef>
#include <mutex>
#include <unordered_map>
#include <vector>

class IPictureAllocator : public cv::MatAllocator
{
public:
    // Blocks from this size up are mappings of their own (glibc's own default threshold).
    static constexpr size_t kMappedBytes = size_t(128) << 10;
    // Blocks from this size up start on a huge page.
    static constexpr size_t kLargeBytes = size_t(2) << 20;
    // Freed blocks kept at most (bytes); past it the oldest go back to the system.
    static constexpr size_t kKeepBytes = size_t(256) << 20;

    cv::UMatData *allocate(int dims, const int *sizes, int type, void *data, size_t *step,
                           cv::AccessFlag flags, cv::UMatUsageFlags usage) const override;
    bool allocate(cv::UMatData *u, cv::AccessFlag flags, cv::UMatUsageFlags usage) const override;
    void deallocate(cv::UMatData *u) const override;

    // Unmaps the freed blocks kept, and notes their sizes for restoreReleased().
    void releaseIdle() const;
    // Maps in again, written once, blocks of the sizes the last releaseIdle() unmapped (up to
    // kKeepBytes kept in all), so that the pictures of a job that ran before come from memory
    // already mapped in rather than fresh pages. Returns the bytes mapped.
    size_t restoreReleased() const;
    // Maps in, written once, a spare of at least bytes (whole huge pages), unless the one kept
    // is as large: pictures that no kept block fits are then cut from its start, each a block
    // of whole huge pages, instead of fresh memory. For the pictures of a job that a rehearsal
    // of it did not make. releaseIdle() unmaps what is left of it. Returns the bytes mapped.
    size_t keepSpare(size_t bytes) const;

    struct Counts
    {
        size_t usedBlocks = 0; // mapped blocks held by pictures
        size_t usedBytes = 0;
        size_t idleBlocks = 0; // freed blocks kept
        size_t idleBytes = 0;
        size_t spareBytes = 0; // what is left of the spare
        size_t reused = 0; // blocks handed out again from the kept ones, ever
        size_t cut = 0; // blocks cut from the spare, ever
        size_t mapped = 0; // blocks mapped afresh, ever
    };
    Counts counts() const;

    // The one the program installs.
    static IPictureAllocator *instance();

private:
    struct Block
    {
        uchar *data;
        size_t length; // mapped bytes
    };
    mutable std::mutex mutex;
    mutable std::vector<Block> idle; // oldest first
    mutable std::unordered_map<const uchar *, size_t> used; // start -> mapped bytes
    mutable std::vector<size_t> released; // mapped bytes of the blocks releaseIdle() unmapped
    mutable Block spare { nullptr, 0 };
    mutable Counts total;
};

// Makes IPictureAllocator OpenCV's default allocator for new pictures. Pictures made before
// keep theirs; each is freed by the allocator that made it.
void installPictureAllocator();
