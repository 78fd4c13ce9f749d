#pragma once

// Multi-page TIFF files through libtiff: pages read one at a time, pages written one directory
// each. Any thread; one object is used by one thread at a time.

#include "pipeline/iimagedata.h"
#include "pipeline/iimagetansformthread.h"

#include <QString>

#include <opencv2/core.hpp>

typedef struct tiff TIFF;

namespace tiffpages {

// Routes libtiff's errors to the pipeline's log and silences its warnings; once per process.
void installHandlers();

// True when the file is a regular file that starts like a TIFF ("II*\0" or "MM\0*").
bool looksLikeTiff(const QString &path);

// Number of pages of the TIFF at path; 0 when libtiff can't open it.
int pageCount(const QString &path);

// Pages an export or a print makes of the file at path: each page of a TIFF of several, else 1.
int pagesOf(const QString &path);

// A BGR page whose three channels are equal as one grey channel; any other picture as it is.
cv::Mat greyWhenNeutral(const cv::Mat &page);

// Reads the pages of a TIFF in file order.
class Reader
{
public:
    explicit Reader(const QString &path);
    ~Reader();
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    bool isOpen() const { return m_tif != nullptr; }
    // The next page as 8-bit BGR, whatever its photometric, bit depth or layout; empty with why
    // set when there is none, it can't be decoded whole without an error (or a warning of
    // damage), or it holds more than maxPixels.
    cv::Mat nextPage(qint64 maxPixels, QString *why);
    // Compression of the page last read (a libtiff COMPRESSION_ value).
    int compression() const { return m_compression; }

private:
    TIFF *m_tif = nullptr;
    bool m_damaged = false; // libtiff told of damage in the page being read
    bool m_started = false;
    int m_compression = 1;
};

// compression when libtiff writes 8-bit pages with it; else LZW.
int writableCompression(int compression);

// Writes one grey or BGR page as the next directory with the settings' density and JPEG
// quality; false on any libtiff failure.
bool writePage(TIFF *tif, const cv::Mat &page, int compression, const CaptureSettings &settings,
               int index, int pages);

// A TIFF written page by page into a hidden temporary file beside its target and renamed into
// place by commit(): the whole file or nothing. Without a commit nothing remains.
class Writer
{
public:
    Writer() = default;
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    bool open(const QString &target);
    // A page in BGR; written in one channel when it holds only greys.
    bool write(const cv::Mat &page, int compression, const CaptureSettings &settings, int index,
               int pages);
    bool commit();
    void discard();
    QString reason() const { return m_why; }

private:
    IImageTansformThread::PendingFile m_out;
    TIFF *m_tif = nullptr;
    QString m_why;
};

} // namespace tiffpages
