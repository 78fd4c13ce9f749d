#include "pipeline/ilistingreader.h"

#include "app/iglobals.h"

#include <condition_variable>
#include <mutex>

struct IListingReader::Shared
{
    std::mutex mutex;
    std::condition_variable changed;
    QString path;
    QSize size;
    bool asked = false; // a read waits for the thread
    bool done = false; // its result is in
    bool quit = false;
    Result result;
};

void IListingReader::serve(std::shared_ptr<Shared> shared)
{
    for (;;) {
        QString path;
        QSize size;
        {
            std::unique_lock<std::mutex> lock(shared->mutex);
            shared->changed.wait(lock, [&] { return shared->asked || shared->quit; });
            if (shared->quit)
                return;
            shared->asked = false;
            path = shared->path;
            size = shared->size;
        }
        Result result;
        result.problem = IPictureFile::check(path);
        if (result.problem == IPictureFile::Problem::None && size.isValid() && !size.isEmpty())
            result.thumbnail = loadLocalImage(path, size);
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->result = std::move(result);
        shared->done = true;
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
        reading = !shared->done && !shared->path.isEmpty();
        shared->changed.notify_all();
    }
    if (reading)
        thread.detach();
    else
        thread.join();
}

void IListingReader::start(const QString &path, const QSize &size)
{
    if (!thread.joinable()) {
        shared = std::make_shared<Shared>();
        thread = std::thread(serve, shared);
    }
    std::lock_guard<std::mutex> lock(shared->mutex);
    shared->path = path;
    shared->size = size;
    shared->asked = true;
    shared->done = false;
    shared->changed.notify_all();
}

bool IListingReader::wait(int ms, Result *result)
{
    if (!shared)
        return false;
    std::unique_lock<std::mutex> lock(shared->mutex);
    if (!shared->changed.wait_for(lock, std::chrono::milliseconds(ms),
                                  [&] { return shared->done; }))
        return false;
    *result = std::move(shared->result);
    shared->result = Result();
    shared->path.clear();
    return true;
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
