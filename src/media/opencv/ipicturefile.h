#pragma once

// The one rule by which every reader of picture files (viewer, previews, listing, batch jobs,
// exports) tells a usable file from one it must refuse, checked before anything is decoded:
// a header it can read, no more pixels than the reader's cap, and for a JPEG data that runs
// to its end-of-image marker. Any thread; no state.

#include <QByteArray>
#include <QSize>
#include <QString>

namespace cv {
class Mat;
}

namespace IPictureFile {

// The cap of the pipeline's jobs, exports, printing and board pictures; the Document page's
// canvas has a lower one.
constexpr qint64 kMaxPixels = 256LL * 1000 * 1000;

enum class Problem {
    None,
    Missing, // no such file, or it can't be opened
    Unreadable, // no picture format we can read, or a broken header
    TooLarge, // the header claims more pixels than the cap
    Truncated, // a JPEG whose data stops before its end
};

// Looks at the file at path; size gets the header's size when it could be read.
Problem check(const QString &path, qint64 maxPixels = kMaxPixels, QSize *size = nullptr);

// For a JPEG held in memory that goes on undecoded (into a PDF): the same checks, then
// every block of the data read through (refused when the data ends early or holds codes
// no decoder takes). A sequential Huffman JPEG is walked without decoding (about 0.7 of a
// decode at the smallest scale, itself about 0.4 of a full decode); others are decoded at
// the smallest scale and refused when TurboJPEG warns.
Problem checkJpegData(const QByteArray &bytes, qint64 maxPixels = kMaxPixels,
                      QSize *size = nullptr);

bool isJpeg(const QByteArray &head);

// A short English reason for logs and job messages ("the picture is truncated").
QString reason(Problem problem);

// Decodes the file at path (flags as cv::imread's) without checking it first; empty when it
// can't, and then why says so (OpenCV's error, or its codecs library missing).
cv::Mat decode(const QString &path, int flags, QString *why);

} // namespace IPictureFile
