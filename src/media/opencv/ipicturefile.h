#pragma once

// The one rule by which every reader of picture files (viewer, previews, listing, canvas,
// batch jobs, exports, printing) tells a usable file from one it must refuse: a regular file
// (never a folder, pipe or device: those are not even opened), a header it can read, no more
// pixels than the cap, and for a JPEG, PNG or TIFF its own library's verdict (libjpeg-turbo,
// libpng, libtiff page by page) that every byte of the data decodes without an error or a
// warning; a BMP must hold every row its header claims and a WebP fill its RIFF size exactly,
// and both are then decoded whole by OpenCV. Any thread; no state.

#include <QByteArray>
#include <QSize>
#include <QString>

namespace cv {
class Mat;
}

namespace IPictureFile {

// The cap of every reader: listing, canvas, previews, jobs, exports, printing, board.
constexpr qint64 kMaxPixels = 256LL * 1000 * 1000;

enum class Problem {
    None,
    Missing, // no such file, or it can't be opened
    NotAFile, // a folder, pipe, device or socket: never opened
    Unreadable, // no picture format we can read, or a broken header or data
    TooLarge, // the header claims more pixels than the cap
    Truncated, // the data stops before the picture's end
};

// Judges the file at path without keeping it; size gets the header's size when it could be
// read. A JPEG is decoded at 1/8 scale, a PNG a row at a time, a TIFF a page at a time, a BMP
// or WebP read and decoded whole.
Problem check(const QString &path, qint64 maxPixels = kMaxPixels, QSize *size = nullptr);

// For a file read whole next and judged in memory (checkJpegData): check without the JPEG
// decode, so that nothing but a regular file with a picture's header of a size within the
// cap is read whole.
Problem checkHeader(const QString &path, qint64 maxPixels = kMaxPixels, QSize *size = nullptr);

// check's verdict for a JPEG held in memory that goes on undecoded (into a PDF or OFD).
Problem checkJpegData(const QByteArray &bytes, qint64 maxPixels = kMaxPixels,
                      QSize *size = nullptr);

// The check and the decode in one: the file is read once, judged whole, and picture gets it
// decoded as cv::imread's flags ask (IMREAD_UNCHANGED: grey, BGR or BGRA, 8 or 16 bits; a
// JPEG turned by its orientation); empty unless the verdict is None. For a TIFF, the first
// page (all pages are judged).
Problem load(const QString &path, int flags, cv::Mat *picture, qint64 maxPixels = kMaxPixels,
             QSize *size = nullptr);
// load's verdict and decode for a file read whole; picture may be null for the verdict alone.
Problem loadData(const QByteArray &bytes, int flags, cv::Mat *picture,
                 qint64 maxPixels = kMaxPixels, QSize *size = nullptr);

// Starts like a JPEG (FF D8).
bool isJpeg(const QByteArray &head);

// True when path names a regular file (after links); never opens it.
bool isRegularFile(const QString &path);

// A short English reason for logs and job messages ("the picture is truncated").
QString reason(Problem problem);

// Decodes the file at path (flags as cv::imread's) without checking it first; empty when it
// can't, and then why says so when OpenCV gave a reason (its error).
cv::Mat decode(const QString &path, int flags, QString *why);

} // namespace IPictureFile
