// The program's allocator for OpenCV pictures (cv::Mat's default, installed first thing in
// main). A block of kLargeBytes or more is a mapping of its own that starts on a 2 MiB
// boundary and is marked for transparent huge pages, so that fresh memory faults in 2 MiB at a
// time rather than 4 KiB. Freed large blocks are kept, up to kKeepBytes, for the next pictures
// of up to their size and at least half of it (a scan's temporaries come back at about the
// same sizes at the next scan) until releaseIdle() unmaps them; smaller blocks come from
// OpenCV's own allocator. Any thread.
#pragma once

#include <opencv2/core.hpp>

#include <cstddef>
#include <mutex>
#include <unordered_map>
#include <vector>

class IPictureAllocator : public cv::MatAllocator
{
public:
    // Blocks from this size up are mapped (one huge page).
    static constexpr size_t kLargeBytes = size_t(2) << 20;
    // Freed large blocks kept at most (bytes); past it the oldest go back to the system.
    static constexpr size_t kKeepBytes = size_t(256) << 20;

    cv::UMatData *allocate(int dims, const int *sizes, int type, void *data, size_t *step,
                           cv::AccessFlag flags, cv::UMatUsageFlags usage) const override;
    bool allocate(cv::UMatData *u, cv::AccessFlag flags, cv::UMatUsageFlags usage) const override;
    void deallocate(cv::UMatData *u) const override;

    // Unmaps the freed large blocks kept, and notes their sizes for restoreReleased().
    void releaseIdle() const;
    // Maps in again, written once, blocks of the sizes the last releaseIdle() unmapped (up to
    // kKeepBytes kept in all), so that the pictures of a job that ran before come from memory
    // already mapped in rather than fresh pages. Returns the bytes mapped.
    size_t restoreReleased() const;

    struct Counts
    {
        size_t usedBlocks = 0; // large blocks held by pictures
        size_t usedBytes = 0;
        size_t idleBlocks = 0; // freed large blocks kept
        size_t idleBytes = 0;
        size_t reused = 0; // large blocks handed out again from the kept ones, ever
        size_t mapped = 0; // large blocks mapped afresh, ever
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
    mutable Counts total;
};

// Makes IPictureAllocator OpenCV's default allocator for new pictures. Pictures made before
// keep theirs; each is freed by the allocator that made it.
void installPictureAllocator();
