#pragma once

// The File list's reads of picture files (the check and the thumbnail) on a thread of their
// own, one at a time, so that the pipeline's thread, which saves the captures, never waits
// inside a read that does not return (a picture on a network share that went away). Owned and
// driven by one thread, the pipeline's.

#include "opencv/ipicturefile.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>
#include <thread>

class IListingReader
{
public:
    struct Result
    {
        IPictureFile::Problem problem = IPictureFile::Problem::Missing;
        QImage thumbnail; // null unless the picture passed the check and could be read
    };

    IListingReader() = default;
    // Ends the reader's thread; one still inside a read is left to it.
    ~IListingReader();
    IListingReader(const IListingReader &) = delete;
    IListingReader &operator=(const IListingReader &) = delete;

    // Starts the check of path and, when it passes, the read of its thumbnail within size
    // (none for an empty size); the thread is made on the first start.
    void start(const QString &path, const QSize &size);
    // Waits up to ms for the read started last; true with its result once it is done.
    bool wait(int ms, Result *result);
    // The read under way is left to the thread, which ends once it returns, if ever; the next
    // start makes a new one.
    void leave();

private:
    struct Shared;
    static void serve(std::shared_ptr<Shared> shared);
    std::shared_ptr<Shared> shared;
    std::thread thread;
};
