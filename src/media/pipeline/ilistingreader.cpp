/*
 * Runs blocking reads one at a time on a thread made on first use, so that the owner can wait with
 * a time limit and walk away. start puts a function into the mutex-guarded Shared, serve takes it
 * out and runs it unlocked, and wait watches the reading flag that serve clears. The thread
 * co-owns Shared, so a detached one still finds it after the reader is gone.
 */
#include "pipeline/ilistingreader.h"

#include <condition_variable>
#include <mutex>

struct IListingReader::Shared
{
    std::mutex mutex;
    std::condition_variable changed;
    std::function<void()> read; // waits for the thread
    bool reading = false; // started and not done
    bool quit = false;
};

void IListingReader::serve(std::shared_ptr<Shared> shared)
{
    for (;;) {
        std::function<void()> read;
        {
            std::unique_lock<std::mutex> lock(shared->mutex);
            shared->changed.wait(lock, [&] { return shared->read || shared->quit; });
            if (shared->quit)
                return;
            read.swap(shared->read);
        }
        read();
        read = nullptr; // what it holds goes here, on the reader's thread
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->reading = false;
        shared->changed.notify_all();
    }
}

IListingReader::~IListingReader()
{
    if (!thread.joinable())
        return;
    bool reading;
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->quit = true;
        reading = shared->reading;
        shared->changed.notify_all();
    }
    // An idle thread wakes on quit and joins at once; joining one stuck in a read could block for
    // ever.
    if (reading)
        thread.detach();
    else
        thread.join();
}

// The previous read must be done or left: serve clears reading after the read it finishes, even if
// another is waiting.
void IListingReader::start(std::function<void()> read)
{
    if (!thread.joinable()) {
        shared = std::make_shared<Shared>();
        thread = std::thread(serve, shared);
    }
    std::lock_guard<std::mutex> lock(shared->mutex);
    shared->read = std::move(read);
    shared->reading = true;
    shared->changed.notify_all();
}

bool IListingReader::wait(int ms)
{
    if (!shared)
        return false;
    std::unique_lock<std::mutex> lock(shared->mutex);
    return shared->changed.wait_for(lock, std::chrono::milliseconds(ms),
                                    [&] { return !shared->reading; });
}

void IListingReader::leave()
{
    if (!thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->quit = true; // seen once the read returns
    }
    thread.detach();
    shared.reset();
}
