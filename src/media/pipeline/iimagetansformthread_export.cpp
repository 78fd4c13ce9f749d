// PDF export of the document pass through libharu: JPEG sources passed through byte for byte,
// other pictures and the pages of multi-page TIFFs deflated, the single pictures judged ahead
// of the writer on threads of their own (pdfpagejudge.h); a PDF of JPEGs alone is written
// while they are judged. The file is written to a hidden temporary file beside the target
// and renamed over it once complete; only then comes 100.
// Pipeline thread.

#include "pipeline/iimagetansformthread.h"

#include "opencv/ipicturefile.h"
#include "pipeline/exportplan.h"
#include "pipeline/pdfpagejudge.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutexLocker>
#include <QSize>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <hpdf.h>
#include <hpdf_doc.h>
#include <hpdf_objects.h>
#include <hpdf_streams.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// ---- PDF ------------------------------------------------------------------------------------

constexpr float pointsPerPixel = 72.0f / 300.0f; // pages are drawn at 300 dpi

void pdfError(HPDF_STATUS error, HPDF_STATUS detail, void *data)
{
    auto *status = static_cast<HPDF_STATUS *>(data);
    *status = error;
    qCWarning(lcPipeline) << "libharu error" << Qt::hex << error << "detail" << detail;
}

// Writes all of data to fd; false when a write fails.
bool writeFully(int fd, const uchar *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// The document's unnamed spool file for deflated pages, in the target's folder (gone with
// the descriptor, also after an abrupt end).
struct Spool
{
    int fd = -1;
    off_t end = 0;
    ~Spool()
    {
        if (fd >= 0)
            ::close(fd);
    }
    bool open(const QString &folder)
    {
        if (fd >= 0)
            return true;
        const QByteArray dir = QFile::encodeName(folder);
        fd = ::open(dir.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0) { // a file system without unnamed files
            QByteArray name = dir + "/.pallarix-spool-XXXXXX";
            fd = ::mkostemp(name.data(), O_CLOEXEC);
            if (fd >= 0)
                ::unlink(name.constData());
        }
        return fd >= 0;
    }
    // At the end: the pages' reads (pread) leave the file offset there.
    bool append(const uchar *data, size_t size)
    {
        if (!writeFully(fd, data, size))
            return false;
        end += off_t(size);
        return true;
    }
};

// A libharu document; errors are recorded, never thrown or jumped over.
struct PdfDocument
{
    HPDF_STATUS status = HPDF_OK;
    HPDF_Doc doc = nullptr;
    std::vector<uchar> file; // a picture decoded on this thread, reused from page to page
    std::vector<uchar> chunk; // a piece of a page's data on its way to the output
    QString folder; // the target's, for the spool
    Spool spool; // deflated pages until the save
    quint64 streamBytes = 0; // of the pictures' data so far
    bool writeFailed = false;
    PdfDocument()
        : doc(HPDF_New(pdfError, &status))
    {
        if (doc)
            HPDF_SetCompressionMode(doc, HPDF_COMP_ALL);
    }
    ~PdfDocument()
    {
        if (doc)
            HPDF_Free(doc);
    }
    void resetError()
    {
        status = HPDF_OK;
        HPDF_ResetError(doc);
    }
};

// Byte ranges of one file, read in order as the data of a PDF image when the document is
// saved: a whole JPEG, the compressed data of a PNG (its IDAT chunks), or a page's deflated
// rows in the document's spool. No page is held in memory until the save. The file is open
// from the first read to the last and read in large pieces into the document's chunk buffer.
struct FileSource
{
    QByteArray path; // opened at the first read; empty when the descriptor is borrowed
    size_t fileSize = 0; // the size the file had when it was checked
    int fd = -1;
    bool borrowed = false;
    std::vector<pdfpages::ByteRange> ranges;
    std::vector<size_t> starts; // of each range in the data
    size_t size = 0;
    size_t position = 0;
    std::vector<uchar> *chunk = nullptr;
    size_t chunkStart = 0, chunkLength = 0; // the data's bytes now in chunk
    std::function<bool()> gate; // asked once before the first read: false fails the read
    ~FileSource() { close(); }
    void add(off_t offset, size_t length)
    {
        ranges.push_back({ offset, length });
        starts.push_back(size);
        size += length;
    }
    void close()
    {
        if (fd >= 0 && !borrowed)
            ::close(fd);
        if (!borrowed)
            fd = -1;
        chunkLength = 0;
    }
};

FileSource *sourceOf(HPDF_Stream stream)
{
    return static_cast<FileSource *>(stream->attr);
}

// Reads the chunk that holds the source's position; false when the file can't be read or
// no longer has the size it was checked with.
bool fillChunk(FileSource &source)
{
    constexpr size_t piece = size_t(1) << 20;
    if (source.fd < 0) {
        source.fd = ::open(source.path.constData(), O_RDONLY | O_CLOEXEC);
        struct stat st;
        if (source.fd < 0 || ::fstat(source.fd, &st) != 0 || size_t(st.st_size) != source.fileSize)
            return false;
    }
    if (source.chunk->size() < piece)
        source.chunk->resize(piece);
    const size_t want = std::min(piece, source.size - source.position);
    size_t done = 0;
    // The range holding the position, then the ones after it.
    size_t r = size_t(std::upper_bound(source.starts.begin(), source.starts.end(), source.position)
                      - source.starts.begin())
        - 1;
    while (done < want && r < source.ranges.size()) {
        const size_t inRange = source.position + done - source.starts[r];
        const size_t n = std::min(want - done, source.ranges[r].length - inRange);
        const ssize_t got = ::pread(source.fd, source.chunk->data() + done, n,
                                    source.ranges[r].offset + off_t(inRange));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += size_t(got);
        if (size_t(got) == n)
            ++r;
    }
    source.chunkStart = source.position;
    source.chunkLength = done;
    return done == want;
}

HPDF_STATUS readFileSource(HPDF_Stream stream, HPDF_BYTE *out, HPDF_UINT *length)
{
    FileSource *source = sourceOf(stream);
    if (source->gate) {
        const std::function<bool()> gate = std::move(source->gate);
        source->gate = nullptr;
        if (!gate()) {
            *length = 0;
            return HPDF_SetError(stream->error, HPDF_FILE_IO_ERROR, 0);
        }
    }
    size_t copied = 0;
    while (copied < *length && source->position < source->size) {
        if (source->position < source->chunkStart
            || source->position >= source->chunkStart + source->chunkLength) {
            // A file changed since it was listed would give a broken page: refused.
            if (!fillChunk(*source)) {
                const int error = errno;
                source->close();
                *length = 0;
                return HPDF_SetError(stream->error, HPDF_FILE_IO_ERROR, HPDF_STATUS(error));
            }
        }
        const size_t offset = source->position - source->chunkStart;
        const size_t n = std::min<size_t>(*length - copied, source->chunkLength - offset);
        std::memcpy(out + copied, source->chunk->data() + offset, n);
        copied += n;
        source->position += n;
    }
    *length = HPDF_UINT(copied);
    if (source->position < source->size)
        return HPDF_OK;
    source->close();
    return HPDF_STREAM_EOF;
}

HPDF_STATUS seekFileSource(HPDF_Stream stream, HPDF_INT position, HPDF_WhenceMode mode)
{
    FileSource *source = sourceOf(stream);
    const qint64 base = mode == HPDF_SEEK_CUR ? qint64(source->position)
        : mode == HPDF_SEEK_END               ? qint64(source->size)
                                              : 0;
    const qint64 to = base + position;
    if (to < 0 || to > qint64(source->size))
        return HPDF_SetError(stream->error, HPDF_STREAM_EOF, 0);
    source->position = size_t(to);
    return HPDF_OK;
}

HPDF_INT32 tellFileSource(HPDF_Stream stream)
{
    return HPDF_INT32(sourceOf(stream)->position);
}

HPDF_UINT32 sizeOfFileSource(HPDF_Stream stream)
{
    return HPDF_UINT32(sourceOf(stream)->size);
}

void freeFileSource(HPDF_Stream stream)
{
    delete sourceOf(stream);
    stream->attr = nullptr;
}

// Gives image the source as its data (the data libharu made goes); false when libharu can't.
bool attachSource(PdfDocument &pdf, HPDF_Image image, FileSource *source)
{
    source->chunk = &pdf.chunk;
    // The sizes go into libharu's 32-bit counters.
    HPDF_Stream stream = source->size <= 0x7fffffffu
        ? HPDF_CallbackReader_New(image->mmgr, readFileSource, seekFileSource, tellFileSource,
                                  sizeOfFileSource, source)
        : nullptr;
    if (!stream) {
        delete source;
        pdf.resetError();
        return false;
    }
    stream->free_fn = freeFileSource;
    pdf.streamBytes += source->size;
    HPDF_Stream_Free(image->stream);
    image->stream = stream;
    return true;
}

// A judged JPEG of path as a PDF image whose data libharu reads from the file when it saves;
// null when libharu does not take the JPEG (CMYK, 12-bit and the like).
HPDF_Image loadJpegFromFile(PdfDocument &pdf, const QString &path,
                            const pdfpages::JudgedPage &judged)
{
    HPDF_Image image = HPDF_LoadJpegImageFromMem(pdf.doc, judged.jpegHeader.data(),
                                                 HPDF_UINT(judged.jpegHeader.size()));
    if (!image || pdf.status != HPDF_OK) {
        pdf.resetError();
        return nullptr;
    }
    auto *source = new FileSource;
    source->path = QFile::encodeName(path);
    source->fileSize = judged.fileSize;
    source->add(0, judged.fileSize);
    return attachSource(pdf, image, source) ? image : nullptr;
}

// ---- Flate pages: PNG data passed through, other pictures deflated into a spool ------------

// The entries of a page whose data is zlib data of PNG-filtered rows, as a PNG's IDAT chunks
// hold them: libharu itself writes no filter for it (its filter is "none", so it copies the
// data), and these go into the image's dictionary instead.
HPDF_STATUS writePngPredictorEntries(HPDF_Dict image, HPDF_Stream stream)
{
    const char *space = HPDF_Image_GetColorSpace(image);
    const int colours = space && std::strcmp(space, "DeviceGray") == 0 ? 1 : 3;
    char entries[160];
    std::snprintf(entries, sizeof entries,
                  "/Filter /FlateDecode\012/DecodeParms << /Predictor 15 /Colors %d "
                  "/BitsPerComponent 8 /Columns %u >>\012",
                  colours, unsigned(HPDF_Image_GetWidth(image)));
    return HPDF_Stream_WriteStr(stream, entries);
}

// A PDF image of width x height, grey or RGB, whose data is the source's PNG-filtered zlib
// data; null when libharu can't make it.
HPDF_Image flateImage(PdfDocument &pdf, int width, int height, bool grey, FileSource *source)
{
    // A one-pixel picture gives the image dictionary; its size and data are then replaced.
    const HPDF_BYTE white[3] = { 255, 255, 255 };
    HPDF_Image image = HPDF_LoadRawImageFromMem(pdf.doc, white, 1, 1,
                                                grey ? HPDF_CS_DEVICE_GRAY : HPDF_CS_DEVICE_RGB, 8);
    if (!image || pdf.status != HPDF_OK
        || HPDF_Dict_AddNumber(image, "Width", HPDF_INT32(width)) != HPDF_OK
        || HPDF_Dict_AddNumber(image, "Height", HPDF_INT32(height)) != HPDF_OK) {
        delete source;
        pdf.resetError();
        return nullptr;
    }
    if (!attachSource(pdf, image, source))
        return nullptr;
    image->filter = HPDF_STREAM_FILTER_NONE;
    image->write_fn = writePngPredictorEntries;
    return image;
}

// Deflates a grey or BGR picture's rows, PNG-filtered ("up"), into the spool; the range
// written, or false when the spool can't be written.
bool deflateRows(const cv::Mat &picture, Spool &spool, pdfpages::ByteRange &range)
{
    z_stream z {};
    if (deflateInit(&z, 5) != Z_OK)
        return false;
    const int channels = picture.channels();
    const size_t rowBytes = size_t(picture.cols) * size_t(channels);
    std::vector<uchar> previous(rowBytes, 0), current(rowBytes), line(rowBytes + 1);
    std::vector<uchar> out(size_t(1) << 20);
    const off_t start = spool.end;
    bool ok = true;
    for (int y = 0; y <= picture.rows && ok; ++y) {
        const bool last = y == picture.rows;
        if (!last) {
            if (channels == 3) {
                cv::Mat rgb(1, picture.cols, CV_8UC3, current.data());
                cv::cvtColor(picture.row(y), rgb, cv::COLOR_BGR2RGB);
            } else {
                std::memcpy(current.data(), picture.ptr(y), rowBytes);
            }
            line[0] = 2; // up
            for (size_t i = 0; i < rowBytes; ++i)
                line[i + 1] = uchar(current[i] - previous[i]);
            previous.swap(current);
        }
        z.next_in = last ? nullptr : line.data();
        z.avail_in = last ? 0 : uInt(line.size());
        int status = Z_OK;
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            status = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            ok = status != Z_STREAM_ERROR && spool.append(out.data(), out.size() - z.avail_out);
        } while (ok && (z.avail_out == 0 || (last && status != Z_STREAM_END)));
    }
    deflateEnd(&z);
    range = { start, size_t(spool.end - start) };
    return ok;
}

HPDF_Image deflatedImage(PdfDocument &pdf, const cv::Mat &picture);

// The judged picture of path as a PDF image: a JPEG byte for byte (read from its file when
// the document is saved), a PNG's compressed data as it stands, anything else judged as it
// is decoded here and deflated into the spool. Null when it was refused, or with pdf.writeFailed
// when the spool can't be written.
HPDF_Image pdfImage(PdfDocument &pdf, const QString &path, pdfpages::JudgedPage judged)
{
    using Kind = pdfpages::JudgedPage::Kind;
    if (judged.kind == Kind::Undecided)
        judged = pdfpages::judgePage(path, pdf.file, pdfpages::Decode::Pictures);
    if (judged.kind == Kind::Jpeg) {
        if (HPDF_Image image = loadJpegFromFile(pdf, path, judged))
            return image;
        judged = pdfpages::judgePage(path, pdf.file, pdfpages::Decode::Everything);
    }
    if (judged.kind == Kind::Png) {
        auto *source = new FileSource;
        source->path = QFile::encodeName(path);
        source->fileSize = judged.fileSize;
        for (const pdfpages::ByteRange &range : judged.data)
            source->add(range.offset, range.length);
        return flateImage(pdf, judged.width, judged.height, judged.grey, source);
    }
    return judged.kind == Kind::Picture ? deflatedImage(pdf, judged.picture) : nullptr;
}

// A decoded grey or BGR picture as a PDF image, deflated into the spool; null when it is
// empty, or with pdf.writeFailed when the spool can't be written.
HPDF_Image deflatedImage(PdfDocument &pdf, const cv::Mat &picture)
{
    if (picture.empty())
        return nullptr;
    pdfpages::ByteRange range {};
    if (!pdf.spool.open(pdf.folder) || !deflateRows(picture, pdf.spool, range)) {
        qCCritical(lcPipeline) << "cannot write the PDF's page data beside" << pdf.folder
                               << strerror(errno);
        pdf.writeFailed = true;
        return nullptr;
    }
    auto *source = new FileSource;
    source->fd = pdf.spool.fd;
    source->borrowed = true;
    source->add(range.offset, range.length);
    return flateImage(pdf, picture.cols, picture.rows, picture.channels() == 1, source);
}

// A page and where its picture goes on it, in points (origin at the bottom left).
struct PagePlacement
{
    float width = 0, height = 0;
    float x = 0, y = 0, drawnWidth = 0, drawnHeight = 0;
};

// The page of a w x h picture: mode 2 its size at 300 dpi, the others A4 with the picture at
// the top left (0, cut) or scaled and centred (1). A page stays within the sizes PDF allows
// (3 to 14400 points a side), the picture scaled into it, centred.
PagePlacement placePage(int mode, int w, int h)
{
    constexpr float minSide = 3.0f, maxSide = 14400.0f;
    constexpr float a4Width = 595.276f, a4Height = 841.89f;
    PagePlacement placed;
    if (mode == 2) {
        const float pw = w * pointsPerPixel, ph = h * pointsPerPixel;
        float scale = 1.0f;
        if (std::max(pw, ph) > maxSide)
            scale = maxSide / std::max(pw, ph);
        if (std::min(pw, ph) * scale < minSide)
            scale = minSide / std::min(pw, ph);
        placed.width = std::clamp(pw * scale, minSide, maxSide);
        placed.height = std::clamp(ph * scale, minSide, maxSide);
        const float fit = std::min({ scale, placed.width / pw, placed.height / ph });
        placed.drawnWidth = pw * fit;
        placed.drawnHeight = ph * fit;
        placed.x = (placed.width - placed.drawnWidth) / 2;
        placed.y = (placed.height - placed.drawnHeight) / 2;
        return placed;
    }
    placed.width = a4Width;
    placed.height = a4Height;
    QSize drawn(w, h);
    QPoint at(0, 0);
    if (mode == 1) {
        drawn = drawn.scaled(2479, 3508, Qt::KeepAspectRatio);
        at = QPoint((2479 - drawn.width()) / 2, (3508 - drawn.height()) / 2);
    }
    placed.x = at.x() * pointsPerPixel;
    placed.y = a4Height - (at.y() + drawn.height()) * pointsPerPixel;
    placed.drawnWidth = drawn.width() * pointsPerPixel;
    placed.drawnHeight = drawn.height() * pointsPerPixel;
    return placed;
}

// libharu's output into a descriptor in large writes: its own file writer hands every 4 KiB
// of a page to the system. Each write goes to the disk at once, so that the sync before the
// file takes its name has little left to wait for.
struct PdfOutput
{
    int fd = -1;
    std::vector<uchar> buffer = std::vector<uchar>(size_t(1) << 20);
    size_t used = 0;
    off_t offset = 0; // of the next write
    std::function<void()> written; // after each large write

    bool write(const uchar *data, size_t size)
    {
        const bool ok = writeFully(fd, data, size);
        if (ok && size > 0) {
            // Only a start: a file system without it still syncs at the commit.
            ::sync_file_range(fd, offset, off_t(size), SYNC_FILE_RANGE_WRITE);
            offset += off_t(size);
        }
        written();
        return ok;
    }
    bool flush()
    {
        const bool ok = write(buffer.data(), used);
        used = 0;
        return ok;
    }
};

HPDF_STATUS writePdfOutput(HPDF_Stream stream, const HPDF_BYTE *data, HPDF_UINT size)
{
    auto *out = static_cast<PdfOutput *>(stream->attr);
    bool ok = true;
    if (out->used + size > out->buffer.size())
        ok = out->flush();
    if (ok && size >= out->buffer.size()) {
        ok = out->write(data, size);
    } else if (ok) {
        std::memcpy(out->buffer.data() + out->used, data, size);
        out->used += size;
    }
    return ok ? HPDF_OK : HPDF_SetError(stream->error, HPDF_FILE_IO_ERROR, HPDF_STATUS(errno));
}

// The document written to fd, written() called as it goes; false when a write fails.
bool savePdf(PdfDocument &pdf, int fd, const std::function<void()> &written)
{
    PdfOutput out;
    out.fd = fd;
    out.written = written;
    HPDF_Stream stream = HPDF_CallbackWriter_New(pdf.doc->mmgr, writePdfOutput, &out);
    if (!stream)
        return false;
    // HPDF_SaveToStream writes into the document's own stream when it has one.
    if (pdf.doc->stream)
        HPDF_Stream_Free(pdf.doc->stream);
    pdf.doc->stream = stream;
    const bool ok = HPDF_SaveToStream(pdf.doc) == HPDF_OK && out.flush();
    pdf.doc->stream = nullptr;
    HPDF_Stream_Free(stream);
    return ok;
}

// libharu writes offsets in 32 bits: a file must end before 2 GiB. Beyond the pictures' data
// a document holds some bytes of objects for each page and a cross-reference table.
constexpr quint64 kPdfLimit = 0x7fffffffu;
constexpr quint64 kPdfFixedBytes = 64 * 1024, kPdfPageBytes = 4 * 1024;

// Why an export that would pass the limit after pages pages, the last of them from picture,
// writes no file, and how to split it.
QString pdfTooLarge(int pages, const QString &picture)
{
    const QString why = QStringLiteral(
        "the PDF would be larger than 2 GB, more than a PDF written here can hold, so no file "
        "was written.");
    if (pages == 0)
        return why + QStringLiteral(" Its first picture alone is too large for a PDF.");
    return why
        + QStringLiteral(" Please export the pictures in parts: the first %1 pages, up to %2, fit "
                         "in one PDF; the rest go into another.")
              .arg(pages)
              .arg(QFileInfo(picture).fileName());
}

// The page of image, laid out by mode.
void addPage(PdfDocument &pdf, HPDF_Image image, int mode)
{
    HPDF_Page page = HPDF_AddPage(pdf.doc);
    const PagePlacement placed
        = placePage(mode, int(HPDF_Image_GetWidth(image)), int(HPDF_Image_GetHeight(image)));
    HPDF_Page_SetWidth(page, placed.width);
    HPDF_Page_SetHeight(page, placed.height);
    HPDF_Page_DrawImage(page, image, placed.x, placed.y, placed.drawnWidth, placed.drawnHeight);
}

// A PDF of single JPEGs that libharu takes, within the size limit, laid out from the JPEGs'
// headers before any is judged and written to fd while the judges go on: each page's data
// is read once its verdict is in and tells of the same file, so that the writing overlaps
// the judging. Before each page after the first, goOn() says whether to go on (a cancel);
// pageTaken(index) follows each page's verdict. False when the document was not written
// whole: a picture that is not such a JPEG, a page refused or changed, a cancel, or a failed
// read or write; taken then holds the verdicts taken, in order, for a document built as the
// pages come.
bool writeWhileJudged(const QStringList &files, int mode, int fd, pdfpages::Judges &judges,
                      std::vector<pdfpages::JudgedPage> &taken, const std::function<bool()> &goOn,
                      const std::function<void(int)> &pageTaken,
                      const std::function<void()> &written)
{
    PdfDocument pdf;
    if (!pdf.doc || files.isEmpty())
        return false;
    struct Header
    {
        size_t fileSize = 0, length = 0;
        uint hash = 0;
    };
    auto headerOf = [](const std::vector<uchar> &bytes, size_t fileSize) {
        return Header { fileSize, bytes.size(), qHashBits(bytes.data(), bytes.size()) };
    };
    std::vector<Header> headers(size_t(files.size()));
    for (int i = 0; i < files.size(); ++i) {
        pdfpages::JudgedPage page;
        page.kind = pdfpages::JudgedPage::Kind::Jpeg;
        page.jpegHeader = pdfpages::readJpegHeader(files.at(i), &page.fileSize);
        if (page.jpegHeader.empty())
            return false;
        headers[size_t(i)] = headerOf(page.jpegHeader, page.fileSize);
        HPDF_Image image = loadJpegFromFile(pdf, files.at(i), page);
        if (!image || pdf.streamBytes + kPdfFixedBytes + kPdfPageBytes * quint64(i + 1) > kPdfLimit)
            return false;
        addPage(pdf, image, mode);
        if (pdf.status != HPDF_OK)
            return false;
        sourceOf(image->stream)->gate = [&, i] {
            if (i > 0 && !goOn())
                return false;
            taken.push_back(judges.take(i));
            const pdfpages::JudgedPage &page = taken.back();
            const Header &header = headers[size_t(i)];
            const Header judged = headerOf(page.jpegHeader, page.fileSize);
            if (page.kind != pdfpages::JudgedPage::Kind::Jpeg || judged.fileSize != header.fileSize
                || judged.length != header.length || judged.hash != header.hash) {
                qCWarning(lcPipeline)
                    << "PDF page" << i + 1 << "can't be written as laid out:" << files.at(i)
                    << "is built again as the pages come";
                return false;
            }
            pageTaken(i);
            return true;
        };
    }
    return savePdf(pdf, fd, written);
}

} // namespace

bool IImageTansformThread::runPdfExport(const DocumentSlots &job)
{
    const QStringList &files = job.pdfFiles;
    const int mode = job.pdfMode;
    emit sgScheduleValue(1);
    {
        QMutexLocker locker(&mutex);
        exportCancel = ExportCancel {};
    }
    PdfDocument pdf;
    if (!pdf.doc) {
        failDocumentJob(job.pdfPath, QStringLiteral("the PDF writer cannot start"));
        return false;
    }
    pdf.folder = QFileInfo(job.pdfPath).absolutePath();
    const bool hadFile = QFileInfo::exists(job.pdfPath);
    // Made before the first page, so that an abrupt end while the pages are built leaves it
    // for the next start to name.
    PendingFile out;
    if (!out.open(job.pdfPath, PendingFile::Use::Export)) {
        failDocumentJob(job.pdfPath, out.reason());
        return false;
    }
    QStringList unreadable;
    auto finish = [&](bool complete) {
        if (!savePdf(pdf, out.descriptor(), [this] { markProgress(); })) {
            out.discard(); // the partial file goes before the end is reported
            failDocumentJob(job.pdfPath, QStringLiteral("cannot write the PDF file (disk full?)"));
            return false;
        }
        if (!out.commit()) {
            failDocumentJob(job.pdfPath, out.reason());
            return false;
        }
        if (complete) {
            reportUnreadable(job.pdfPath, unreadable);
            emit sgScheduleValue(100);
        }
        return true;
    };
    const ExportPlan plan(files);
    int pages = 0, done = 0;
    QString lastPage; // the picture of the last page made
    // Each page made or skipped; true when the export goes on. Unless mayStop, a cancel is
    // left for a later page.
    auto pageDone = [&](HPDF_Image image, const QString &picture, bool mayStop) {
        if (image) {
            if (pdf.streamBytes + kPdfFixedBytes + kPdfPageBytes * quint64(pages + 1) > kPdfLimit) {
                out.discard();
                failDocumentJob(job.pdfPath, pdfTooLarge(pages, lastPage));
                return false;
            }
            addPage(pdf, image, mode);
            ++pages;
            lastPage = picture;
        }
        if (pdf.writeFailed) {
            out.discard();
            failDocumentJob(job.pdfPath, QStringLiteral("cannot write the PDF file (disk full?)"));
            return false;
        }
        if (pdf.status != HPDF_OK) {
            out.discard();
            failDocumentJob(job.pdfPath,
                            QStringLiteral("cannot build the PDF page of %1").arg(picture));
            return false;
        }
        ++done;
        if (done < plan.total)
            emit sgScheduleValue(qMax(1, done * 100 / plan.total));
        if (mayStop && documentCancelled() && done < plan.total) {
            // An older file of the name stays as it was. Where there was none, the pages so
            // far stay as a complete file; with none, nothing is written.
            if (hadFile || pages == 0) {
                out.discard();
                endCancelledExport(QString(), 0, plan.total);
            } else if (finish(false)) {
                endCancelledExport(job.pdfPath, pages, plan.total);
            }
            return false;
        }
        return true;
    };
    // Single pictures are judged ahead on threads of their own; TIFFs of several pages are
    // read here a page at a time.
    QVector<bool> judged;
    for (int count : plan.pages)
        judged << (count == 1);
    pdfpages::Judges judges(files, judged);
    // Pictures that are all single JPEGs are written as they are judged; when that stops
    // short, the document is built again from the verdicts taken so far.
    std::vector<pdfpages::JudgedPage> taken;
    if (!judged.contains(false)) {
        const bool written = writeWhileJudged(
            files, mode, out.descriptor(), judges, taken, [this] { return !documentCancelled(); },
            [&](int index) {
                if (index + 1 < plan.total)
                    emit sgScheduleValue(qMax(1, (index + 1) * 100 / plan.total));
            },
            [this] { markProgress(); });
        if (written) {
            if (!out.commit()) {
                failDocumentJob(job.pdfPath, out.reason());
                return false;
            }
            reportUnreadable(job.pdfPath, unreadable);
            emit sgScheduleValue(100);
            return true;
        }
        if (::ftruncate(out.descriptor(), 0) != 0 || ::lseek(out.descriptor(), 0, SEEK_SET) != 0) {
            out.discard();
            failDocumentJob(job.pdfPath, QStringLiteral("cannot write the PDF file (disk full?)"));
            return false;
        }
    }
    for (int i = 0; i < files.size(); ++i) {
        const QString &file = files.at(i);
        if (plan.pages.at(i) == 1) {
            // A verdict taken before is used again; a cancel waits for the last of them.
            const bool again = size_t(i) < taken.size();
            HPDF_Image image
                = pdfImage(pdf, file, again ? std::move(taken[size_t(i)]) : judges.take(i));
            if (!image)
                unreadable << file;
            if (!pageDone(image, file, !again || size_t(i) + 1 == taken.size()))
                return false;
            continue;
        }
        ExportPlan::Pages reader(file, plan.pages.at(i));
        for (int p = 0; p < plan.pages.at(i); ++p) {
            const cv::Mat picture = reader.next(&unreadable);
            if (!pageDone(deflatedImage(pdf, picture), file, true))
                return false;
        }
    }
    if (pages == 0) {
        out.discard();
        failDocumentJob(job.pdfPath, noPictureReadable(unreadable));
        return false;
    }
    return finish(true);
}
