#pragma once

// The pictures of a PDF export judged ahead of its writer, in the order of the files, on up to
// four threads of their own: each file read whole and judged by its library (IPictureFile),
// and only what the writer needs kept: a JPEG's header (its data goes into the PDF from its
// file, byte for byte) or where a PNG's compressed data lies in its file. A picture whose
// page needs its pixels is left to the writer, which decodes it once as it judges it (decoded
// pictures handed between threads would keep the allocator's memory of each thread).
// At most kMaxWaiting pages or kMaxWaitingBytes of files wait for the writer; the page it
// needs next is always judged. Made, taken from and destroyed on one thread (the
// pipeline's).

#include <QString>
#include <QStringList>
#include <QVector>

#include <opencv2/core.hpp>

#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace pdfpages {

struct ByteRange
{
    off_t offset;
    size_t length;
};

struct JudgedPage
{
    enum class Kind {
        Refused, // named in the log; gets no page
        Jpeg, // data from the file as it stands
        Png, // 8-bit grey or RGB zlib data from the file as it stands
        Picture, // decoded, to be deflated
        Undecided, // its pixels are needed: to be judged as it is decoded
    };
    Kind kind = Kind::Refused;
    size_t fileSize = 0; // when it was judged
    std::vector<uchar> jpegHeader; // Jpeg: the bytes up to the end of its frame header
    int width = 0, height = 0; // Png
    bool grey = false; // Png
    std::vector<ByteRange> data; // Png: its IDAT chunks' data in the file
    cv::Mat picture; // Picture: 8 bits, grey or BGR, transparency on white

    // What the page holds in memory while it waits.
    size_t keptBytes() const;
};

enum class Decode {
    Nothing, // a picture whose page needs its pixels is Undecided
    Pictures, // the pictures a PDF can't hold as they stand
    Everything, // JPEGs too (for the ones the PDF writer does not take)
};

// The verdict on the file at path, on the calling thread; buffer holds the file while it is
// judged and is kept for the next.
JudgedPage judgePage(const QString &path, std::vector<uchar> &buffer, Decode decode);

// The header a judged JPEG would keep (its bytes up to the end of its frame header, for a
// frame libharu takes) read from the start of the file at path, with the file's size; empty
// when the file has no such header within its first megabyte. Nothing is judged.
std::vector<uchar> readJpegHeader(const QString &path, size_t *fileSize);

class Judges
{
public:
    static constexpr int kMaxThreads = 4;
    static constexpr int kMaxWaiting = 8;
    static constexpr size_t kMaxWaitingBytes = size_t(48) << 20;

    // Starts judging the files whose entry in judged is true (the others the writer reads
    // itself).
    Judges(const QStringList &files, const QVector<bool> &judged);
    // Stops the threads once their current page is judged.
    ~Judges();
    Judges(const Judges &) = delete;
    Judges &operator=(const Judges &) = delete;

    // The verdict on files[index], once it is judged. Indexes are taken in increasing order,
    // each one judged.
    JudgedPage take(int index);
    // The pages judged and not taken once every thread waits for room or has no page left;
    // -1 while a page is being judged.
    int aheadAtRest() const;

private:
    void judgeInTurn();
    bool mayStart() const; // under m_mutex

    QStringList m_files;
    std::vector<int> m_order; // the indexes judged, in order
    std::vector<size_t> m_cost; // of each page of m_order: its file's size, then what it keeps
    std::vector<JudgedPage> m_pages;
    std::vector<char> m_ready;
    size_t m_next = 0; // the next page of m_order to judge
    size_t m_taken = 0; // pages of m_order the writer took
    size_t m_bytes = 0; // the costs of the pages from m_taken to m_next
    bool m_stop = false;
    size_t m_resting = 0; // threads waiting for room or done
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::thread> m_threads;
};

} // namespace pdfpages
