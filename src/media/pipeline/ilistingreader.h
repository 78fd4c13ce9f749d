#pragma once

// The File list's reads (a folder's walk, a picture's check and thumbnail) on a thread of their
// own, one at a time, so that the pipeline's thread, which saves the captures, never waits
// inside a read that does not return (a folder or picture on a network share that went away).
// Owned and driven by one thread, the pipeline's.

#include <functional>
#include <memory>
#include <thread>

class IListingReader
{
public:
    IListingReader() = default;
    // Ends the reader's thread; one still inside a read is left to it.
    ~IListingReader();
    IListingReader(const IListingReader &) = delete;
    IListingReader &operator=(const IListingReader &) = delete;

    // Runs read on the reader's thread (made on the first start). read keeps what it writes
    // alive itself (a shared pointer it holds): a read that is left may end at any time later.
    void start(std::function<void()> read);
    // Waits up to ms for the read started last; true once it is done.
    bool wait(int ms);
    // The read under way is left to the thread, which ends once it returns, if ever; the next
    // start makes a new one.
    void leave();

private:
    struct Shared;
    static void serve(std::shared_ptr<Shared> shared);
    std::shared_ptr<Shared> shared;
    std::thread thread;
};
