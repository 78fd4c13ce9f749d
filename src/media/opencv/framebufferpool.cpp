/*
 * Lends out large 64-byte aligned pixel blocks and takes them back, so that a later request for
 * exactly the same byte count gets a block that has been used before. Matrices return theirs
 * through PooledAllocator and images through their cleanup function, and both end in release,
 * which keeps the block idle or frees it. The capacity stored in front of the pixels is what lets
 * release work from a bare pointer. One mutex guards the idle list, its byte total and the list of
 * sizes being prepared; allocating, filling and freeing blocks happen outside it.
 */
#include "framebufferpool.h"

#include "ownedbufferallocator.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {

constexpr size_t kAlign = 64;
// A whole alignment unit, though the capacity needs less, so that the pixels behind it are aligned
// as well.
constexpr size_t kHeader = kAlign; // holds the capacity in front of the pixels

struct Pool
{
    std::mutex mutex;
    std::vector<uchar *> idle; // block starts, oldest first
    // Sum of the capacities in idle; whoever changes the list must change this under the same
    // lock.
    size_t idleBytes = 0;
    std::vector<size_t> preparing; // sizes of buffers being written in the background
    std::condition_variable prepared;
};

Pool &pool()
{
    static auto *p = new Pool; // never destroyed: buffers may come back during exit
    return *p;
}

size_t &capacityOf(uchar *block)
{
    return *reinterpret_cast<size_t *>(block);
}

// Rounds up because aligned_alloc wants a size that is a multiple of the alignment: 100 bytes need
// (64 + 100 + 63) / 64 * 64 = 192.
size_t blockBytes(size_t bytes)
{
    return (kHeader + bytes + kAlign - 1) / kAlign * kAlign;
}

// An idle block of bytes taken out of the pool, or null. Under the pool's lock.
uchar *takeIdle(Pool &p, size_t bytes)
{
    for (auto it = p.idle.begin(); it != p.idle.end(); ++it) {
        uchar *block = *it;
        if (capacityOf(block) == bytes) {
            p.idle.erase(it);
            p.idleBytes -= bytes;
            return block;
        }
    }
    return nullptr;
}

bool isPreparing(const Pool &p, size_t bytes)
{
    return std::find(p.preparing.begin(), p.preparing.end(), bytes) != p.preparing.end();
}

// Pixels of at least bytes, 64-byte aligned.
uchar *acquire(size_t bytes)
{
    Pool &p = pool();
    {
        std::unique_lock<std::mutex> lock(p.mutex);
        // The wait gives up the lock. Afterwards the block may still be missing, taken by another
        // waiter or never allocated, and then a fresh one is made below.
        p.prepared.wait(lock, [&] { return !isPreparing(p, bytes); });
        if (uchar *block = takeIdle(p, bytes))
            return block + kHeader;
    }
    auto *block = static_cast<uchar *>(std::aligned_alloc(kAlign, blockBytes(bytes)));
    if (!block)
        throw std::bad_alloc();
    capacityOf(block) = bytes;
    return block + kHeader;
}

// Puts block among the idle ones; those it pushes over the limits go to drop. Under the lock.
void keepIdle(Pool &p, uchar *block, std::vector<uchar *> &drop)
{
    p.idle.push_back(block);
    p.idleBytes += capacityOf(block);
    // Drops the oldest first. Two blocks of 90 MiB exceed the 160 MiB limit, so the first goes; a
    // single block over the limit ends up in drop itself.
    while (p.idle.size() > size_t(FrameBufferPool::kMaxIdle)
           || p.idleBytes > FrameBufferPool::kMaxIdleBytes) {
        p.idleBytes -= capacityOf(p.idle.front());
        drop.push_back(p.idle.front());
        p.idle.erase(p.idle.begin());
    }
}

void release(void *pixels)
{
    if (!pixels)
        return;
    std::vector<uchar *> drop;
    {
        Pool &p = pool();
        std::lock_guard<std::mutex> lock(p.mutex);
        keepIdle(p, static_cast<uchar *>(pixels) - kHeader, drop);
    }
    for (uchar *b : drop)
        std::free(b);
}

// Matrices over pooled buffers hand them back when their last header goes.
class PooledAllocator final : public OwnedBufferAllocator
{
public:
    void deallocate(cv::UMatData *u) const override
    {
        if (!u)
            return;
        // origdata must be the pointer acquire returned, since release steps back one header from
        // it.
        release(u->origdata);
        delete u;
    }
};

const PooledAllocator &pooledAllocator()
{
    // Never destroyed, like the pool: a matrix released during exit still needs its allocator.
    static const auto *a = new PooledAllocator;
    return *a;
}

} // namespace

namespace FrameBufferPool {

cv::Mat newMat(int rows, int cols, int type)
{
    const size_t bytes = size_t(rows) * size_t(cols) * CV_ELEM_SIZE(type);
    if (rows <= 0 || cols <= 0 || bytes < kMinBytes)
        return cv::Mat(rows, cols, type);
    uchar *pixels = acquire(bytes);
    return pooledAllocator().adopt(cv::Mat(rows, cols, type, pixels), pixels, bytes);
}

size_t imageBytes(int width, int height, QImage::Format format)
{
    if (width <= 0 || height <= 0)
        return 0;
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    // Each row is padded to 32 bits: 3 pixels of 24 bits are 72 bits, which take 3 words or 12
    // bytes.
    return ((size_t(width) * depth + 31) / 32) * 4 * size_t(height);
}

QImage newImage(int width, int height, QImage::Format format)
{
    if (width <= 0 || height <= 0)
        return QImage();
    const size_t bytes = imageBytes(width, height, format);
    const size_t bytesPerLine = bytes / size_t(height);
    if (bytes < kMinBytes || bytesPerLine > size_t(INT_MAX))
        return QImage(width, height, format);
    uchar *pixels = acquire(bytes);
    QImage image(pixels, width, height, int(bytesPerLine), format, release, pixels);
    // A null image hasn't taken over the buffer, so it goes back by hand.
    if (image.isNull())
        release(pixels);
    return image;
}

void prepare(size_t bytes)
{
    if (bytes < kMinBytes)
        return;
    Pool &p = pool();
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        if (isPreparing(p, bytes))
            return;
        for (uchar *block : p.idle) {
            if (capacityOf(block) == bytes)
                return;
        }
        // Entered under the same lock as the checks above, so two callers can't both start a
        // thread for one size.
        p.preparing.push_back(bytes);
    }
    std::thread([bytes] {
        Pool &p = pool();
        // Written, not only reserved: the first write to each page is what costs.
        auto *block = static_cast<uchar *>(std::aligned_alloc(kAlign, blockBytes(bytes)));
        if (block) {
            std::memset(block, 0, blockBytes(bytes));
            // Must follow the memset, which clears the header too.
            capacityOf(block) = bytes;
        }
        std::vector<uchar *> drop;
        {
            std::lock_guard<std::mutex> lock(p.mutex);
            // Removed even when the allocation failed, or acquire would wait for this size
            // forever. Storing the block under the same lock means a woken waiter can find it.
            p.preparing.erase(std::find(p.preparing.begin(), p.preparing.end(), bytes));
            if (block)
                keepIdle(p, block, drop);
        }
        // Wakes all, as waiters may want different sizes; each checks its own again.
        p.prepared.notify_all();
        for (uchar *b : drop)
            std::free(b);
    }).detach();
}

void releaseIdle()
{
    std::vector<uchar *> drop;
    {
        Pool &p = pool();
        std::lock_guard<std::mutex> lock(p.mutex);
        drop.swap(p.idle);
        // Blocks in use aren't counted here, so the total really is zero once the list is taken.
        p.idleBytes = 0;
    }
    for (uchar *b : drop)
        std::free(b);
}

int idleCount()
{
    std::lock_guard<std::mutex> lock(pool().mutex);
    return int(pool().idle.size());
}

int preparingCount()
{
    std::lock_guard<std::mutex> lock(pool().mutex);
    return int(pool().preparing.size());
}

} // namespace FrameBufferPool
