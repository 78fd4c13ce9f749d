// Exports of the document pass: PDF through libharu (JPEG sources passed through byte for
// byte), multi-page TIFF through libtiff (one directory per page as it is read) and OFD
// through OFDOperation. Each writes a hidden temporary file beside the target and renames it
// over the target once complete; only then comes 100. Pipeline thread.

#include "pipeline/iimagetansformthread.h"

#include "core/codecs.h"
#include "opencv/ipicturefile.h"
#include "pipeline/ofdoperation/ofdoperation.h"
#include "pipeline/tiffpages.h"

#include <QFile>
#include <QSize>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <hpdf.h>
#include <hpdf_doc.h>
#include <hpdf_objects.h>
#include <hpdf_streams.h>
#include <tiffio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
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

// A libharu document; errors are recorded, never thrown or jumped over.
struct PdfDocument
{
    HPDF_STATUS status = HPDF_OK;
    HPDF_Doc doc = nullptr;
    std::vector<uchar> file; // the source being checked, reused from page to page
    std::vector<uchar> chunk; // a piece of a passed-through JPEG on its way to the output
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

bool refused(const QString &path, IPictureFile::Problem problem)
{
    if (problem == IPictureFile::Problem::None)
        return false;
    qCWarning(lcPipeline) << "picture refused:" << path << IPictureFile::reason(problem);
    return true;
}

// The whole file at path into bytes (kept allocated for the next); false when it can't be
// read or isn't a regular file.
bool readWhole(const QByteArray &path, std::vector<uchar> &bytes)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0
        && st.st_size <= 0x7fffffff;
    if (ok) {
        bytes.resize(size_t(st.st_size));
        size_t done = 0;
        while (ok && done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            ok = n > 0;
            done += ok ? size_t(n) : 0;
        }
    }
    ::close(fd);
    return ok;
}

// Bytes from the start of a JPEG up to the end of its frame header (SOF0 to SOF2, the frames
// libharu takes), or 0 when there is none: what libharu reads to know the picture.
size_t jpegHeaderLength(const uchar *data, size_t size)
{
    size_t at = 2;
    while (at + 4 <= size && data[at] == 0xFF) {
        const uchar marker = data[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        const size_t length = size_t(data[at + 2]) << 8 | data[at + 3];
        if (length < 2 || at + 2 + length > size)
            return 0;
        if (marker >= 0xC0 && marker <= 0xC2)
            return at + 2 + length;
        if (marker == 0xDA || marker == 0xD9)
            return 0;
        at += 2 + length;
    }
    return 0;
}

// A JPEG file as the data of its PDF image: libharu reads it from the file while it writes
// the document, so no page is held in memory and no byte is copied by libharu's own
// byte-at-a-time copy. The file is open from the first read to the last and read in large
// pieces into the document's chunk buffer.
struct JpegFileSource
{
    QByteArray path;
    size_t size = 0;
    size_t position = 0;
    int fd = -1;
    std::vector<uchar> *chunk = nullptr;
    size_t chunkStart = 0, chunkLength = 0; // the file's bytes now in chunk
    ~JpegFileSource() { close(); }
    void close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        chunkLength = 0;
    }
};

JpegFileSource *sourceOf(HPDF_Stream stream)
{
    return static_cast<JpegFileSource *>(stream->attr);
}

// Reads the chunk that holds the source's position; false when the file can't be read or
// no longer has the size it was checked with.
bool fillChunk(JpegFileSource &source)
{
    constexpr size_t piece = size_t(1) << 20;
    if (source.fd < 0) {
        source.fd = ::open(source.path.constData(), O_RDONLY | O_CLOEXEC);
        struct stat st;
        if (source.fd < 0 || ::fstat(source.fd, &st) != 0 || size_t(st.st_size) != source.size)
            return false;
    }
    if (source.chunk->size() < piece)
        source.chunk->resize(piece);
    const size_t want = std::min(piece, source.size - source.position);
    size_t done = 0;
    while (done < want) {
        const ssize_t n = ::pread(source.fd, source.chunk->data() + done, want - done,
                                  off_t(source.position + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    source.chunkStart = source.position;
    source.chunkLength = want;
    return true;
}

HPDF_STATUS readJpegSource(HPDF_Stream stream, HPDF_BYTE *out, HPDF_UINT *length)
{
    JpegFileSource *source = sourceOf(stream);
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

HPDF_STATUS seekJpegSource(HPDF_Stream stream, HPDF_INT position, HPDF_WhenceMode mode)
{
    JpegFileSource *source = sourceOf(stream);
    const qint64 base = mode == HPDF_SEEK_CUR ? qint64(source->position)
        : mode == HPDF_SEEK_END               ? qint64(source->size)
                                              : 0;
    const qint64 to = base + position;
    if (to < 0 || to > qint64(source->size))
        return HPDF_SetError(stream->error, HPDF_STREAM_EOF, 0);
    source->position = size_t(to);
    return HPDF_OK;
}

HPDF_INT32 tellJpegSource(HPDF_Stream stream)
{
    return HPDF_INT32(sourceOf(stream)->position);
}

HPDF_UINT32 sizeOfJpegSource(HPDF_Stream stream)
{
    return HPDF_UINT32(sourceOf(stream)->size);
}

void freeJpegSource(HPDF_Stream stream)
{
    delete sourceOf(stream);
    stream->attr = nullptr;
}

// A JPEG of path (its bytes given) as a PDF image whose data libharu reads from the file when
// it saves; null when libharu does not take the JPEG (CMYK, 12-bit, progressive beyond SOF2
// and the like).
HPDF_Image loadJpegFromFile(PdfDocument &pdf, const QString &path, const std::vector<uchar> &file)
{
    const size_t header = jpegHeaderLength(file.data(), file.size());
    // The size goes into libharu's 32-bit counters.
    if (header == 0 || file.size() > 0x7fffffffu)
        return nullptr;
    HPDF_Image image = HPDF_LoadJpegImageFromMem(pdf.doc, file.data(), HPDF_UINT(header));
    if (!image || pdf.status != HPDF_OK) {
        pdf.resetError();
        return nullptr;
    }
    auto *source = new JpegFileSource;
    source->path = QFile::encodeName(path);
    source->size = file.size();
    source->chunk = &pdf.chunk;
    HPDF_Stream stream = HPDF_CallbackReader_New(image->mmgr, readJpegSource, seekJpegSource,
                                                 tellJpegSource, sizeOfJpegSource, source);
    if (!stream) {
        delete source;
        pdf.resetError();
        return nullptr;
    }
    stream->free_fn = freeJpegSource;
    // The header copy libharu made gives way to the whole file.
    HPDF_Stream_Free(image->stream);
    image->stream = stream;
    return image;
}

// The picture of path as a PDF image: a JPEG byte for byte once it is known to decode
// completely (read from its file when the document is saved), anything else decoded (header
// size checked first) and stored losslessly. Null when it can't be read.
HPDF_Image loadPdfImage(PdfDocument &pdf, const QString &path)
{
    if (refused(path, IPictureFile::checkHeader(path))
        || !readWhole(QFile::encodeName(path), pdf.file))
        return nullptr;
    // A view of the buffer: the check and the decode read the file without a copy.
    const QByteArray bytes = QByteArray::fromRawData(
        reinterpret_cast<const char *>(pdf.file.data()), int(pdf.file.size()));
    const bool jpeg = IPictureFile::isJpeg(bytes);
    if (refused(path, jpeg ? IPictureFile::checkJpegData(bytes) : IPictureFile::check(path)))
        return nullptr;
    if (jpeg) {
        if (HPDF_Image image = loadJpegFromFile(pdf, path, pdf.file))
            return image; // CMYK, 12-bit and the like: decoded below
    }
    cv::Mat picture;
    try {
        cv::Mat raw(1, bytes.size(), CV_8UC1, const_cast<char *>(bytes.constData()));
        picture = codecs::imdecode(raw, cv::IMREAD_ANYCOLOR);
        if (picture.empty() && !codecs::loadError().empty())
            qCWarning(lcPipeline).noquote() << QString::fromStdString(codecs::loadError());
        if (picture.channels() == 3)
            cv::cvtColor(picture, picture, cv::COLOR_BGR2RGB);
        else if (picture.channels() == 4)
            cv::cvtColor(picture, picture, cv::COLOR_BGRA2RGB);
    } catch (const cv::Exception &e) {
        qCWarning(lcPipeline) << "cannot decode" << path << e.what();
        return nullptr;
    }
    if (picture.empty() || picture.depth() != CV_8U)
        return nullptr;
    if (!picture.isContinuous())
        picture = picture.clone();
    HPDF_Image image = HPDF_LoadRawImageFromMem(
        pdf.doc, picture.data, HPDF_UINT(picture.cols), HPDF_UINT(picture.rows),
        picture.channels() == 1 ? HPDF_CS_DEVICE_GRAY : HPDF_CS_DEVICE_RGB, 8);
    if (!image || pdf.status != HPDF_OK) {
        pdf.resetError();
        return nullptr;
    }
    return image;
}

// libharu's output into a descriptor in large writes: its own file writer hands every 4 KiB
// of a page to the system.
struct PdfOutput
{
    int fd = -1;
    std::vector<uchar> buffer = std::vector<uchar>(size_t(1) << 20);
    size_t used = 0;

    bool write(const uchar *data, size_t size)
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

// The document written to fd; false when a write fails.
bool savePdf(PdfDocument &pdf, int fd)
{
    PdfOutput out;
    out.fd = fd;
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

// ---- TIFF -----------------------------------------------------------------------------------

// A page for the TIFF: grey pictures stay grey (one channel), others BGR. Empty when the file
// is refused or can't be decoded.
cv::Mat readTiffPage(const QString &path)
{
    const IPictureFile::Problem problem = IPictureFile::check(path);
    if (problem != IPictureFile::Problem::None) {
        qCWarning(lcPipeline) << "picture refused:" << path << IPictureFile::reason(problem);
        return cv::Mat();
    }
    QString why;
    const cv::Mat page = IPictureFile::decode(path, cv::IMREAD_ANYCOLOR, &why);
    if (page.empty() && !why.isEmpty())
        qCWarning(lcPipeline).noquote() << "cannot read" << path << why;
    return page;
}

// Why an export of files none of which could be read writes no file.
QString noPictureReadable(const QStringList &files)
{
    return QStringLiteral("no file was written: none of the pictures can be read (%1)")
        .arg(files.join(QStringLiteral(", ")));
}

} // namespace

bool IImageTansformThread::runPdfExport(const DocumentSlots &job)
{
    const QStringList &files = job.pdfFiles;
    const int n = files.size();
    const int mode = job.pdfMode;
    emit sgScheduleValue(1);
    PdfDocument pdf;
    if (!pdf.doc) {
        failDocumentJob(job.pdfPath, QStringLiteral("the PDF writer cannot start"));
        return false;
    }
    const float a4Width = 595.276f, a4Height = 841.89f;
    QStringList unreadable;
    auto finish = [&](bool complete) {
        PendingFile out;
        if (!out.open(job.pdfPath)) {
            failDocumentJob(job.pdfPath, out.reason());
            return false;
        }
        if (!savePdf(pdf, out.descriptor())) {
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
    int pages = 0;
    for (int i = 0; i < n; ++i) {
        // An unreadable picture gets no page.
        HPDF_Image image = loadPdfImage(pdf, files.at(i));
        if (!image) {
            unreadable << files.at(i);
        } else {
            HPDF_Page page = HPDF_AddPage(pdf.doc);
            ++pages;
            const int w = int(HPDF_Image_GetWidth(image));
            const int h = int(HPDF_Image_GetHeight(image));
            float pageHeight = a4Height;
            if (mode == 2) {
                HPDF_Page_SetWidth(page, w * pointsPerPixel);
                HPDF_Page_SetHeight(page, h * pointsPerPixel);
                pageHeight = h * pointsPerPixel;
            } else {
                HPDF_Page_SetWidth(page, a4Width);
                HPDF_Page_SetHeight(page, a4Height);
            }
            QSize drawn(w, h);
            QPoint at(0, 0);
            if (mode == 1) {
                drawn = drawn.scaled(2479, 3508, Qt::KeepAspectRatio);
                at = QPoint((2479 - drawn.width()) / 2, (3508 - drawn.height()) / 2);
            }
            HPDF_Page_DrawImage(page, image, at.x() * pointsPerPixel,
                                pageHeight - (at.y() + drawn.height()) * pointsPerPixel,
                                drawn.width() * pointsPerPixel, drawn.height() * pointsPerPixel);
        }
        if (pdf.status != HPDF_OK) {
            failDocumentJob(job.pdfPath,
                            QStringLiteral("cannot build the PDF page of %1").arg(files.at(i)));
            return false;
        }
        if (i + 1 < n)
            emit sgScheduleValue(qMax(1, (i + 1) * 100 / n));
        if (documentCancelled() && i + 1 < n) {
            // The pages so far stay as a complete file; with none, nothing is written.
            if (pages == 0 || finish(false))
                emit sgScheduleValue(0);
            return false;
        }
    }
    if (pages == 0) {
        failDocumentJob(job.pdfPath, noPictureReadable(unreadable));
        return false;
    }
    return finish(true);
}

bool IImageTansformThread::runTifExport(const DocumentSlots &job)
{
    tiffpages::installHandlers();
    const QStringList &files = job.tifFiles;
    const int n = files.size();
    const int d = n <= 9 ? n + 1 : int(n * 1.1);
    emit sgScheduleValue(1);
    PendingFile out;
    if (!out.open(job.tifPath)) {
        failDocumentJob(job.tifPath, out.reason());
        return false;
    }
    // libtiff closes the descriptor it is given; the pending file keeps its own for the sync.
    const int fd = ::dup(out.descriptor());
    TIFF *tif = fd >= 0 ? TIFFFdOpen(fd, QFile::encodeName(out.path()).constData(), "w") : nullptr;
    if (!tif) {
        if (fd >= 0)
            ::close(fd);
        failDocumentJob(job.tifPath, QStringLiteral("cannot start the TIFF file"));
        return false;
    }
    // Each page carries the number of pages written: the files refused by the header check
    // are left out of the count before the first page.
    int pages = 0;
    for (const QString &file : files)
        if (IPictureFile::check(file) == IPictureFile::Problem::None)
            ++pages;
    QStringList unreadable;
    int written = 0;
    for (int i = 0; i < n; ++i) {
        const cv::Mat page = readTiffPage(files.at(i));
        if (page.empty() || page.depth() != CV_8U) {
            unreadable << files.at(i);
        } else if (tiffpages::writePage(tif, page, job.tifCompression, job.settings, written,
                                        pages)) {
            ++written;
        } else {
            TIFFClose(tif);
            out.discard(); // the partial file goes before the end is reported
            failDocumentJob(job.tifPath, QStringLiteral("cannot write the TIFF file (disk full?)"));
            return false;
        }
        emit sgScheduleValue(qMax(1, (i + 1) * 100 / d));
        if (documentCancelled() && i + 1 < n) {
            TIFFClose(tif);
            out.discard(); // an older file of the name stays
            emit sgScheduleValue(0);
            return false;
        }
    }
    emit sgScheduleValue(95);
    const bool flushed = written > 0 && TIFFFlush(tif) != 0;
    TIFFClose(tif);
    if (!flushed) {
        out.discard();
        failDocumentJob(job.tifPath,
                        written == 0 ? noPictureReadable(unreadable)
                                     : QStringLiteral("cannot write the TIFF file"));
        return false;
    }
    if (!out.commit()) {
        failDocumentJob(job.tifPath, out.reason());
        return false;
    }
    reportUnreadable(job.tifPath, unreadable);
    emit sgScheduleValue(100);
    return true;
}

bool IImageTansformThread::runOfdExport(const DocumentSlots &job)
{
    const QStringList &files = job.ofdFiles;
    const int n = files.size();
    emit sgScheduleValue(1);
    OFDOperation *ofd = OFDOperation::instance();
    if (!ofd->create(job.ofdPath)) {
        const QString reason = ofd->lastError();
        ofd->discard();
        failDocumentJob(job.ofdPath, reason);
        return false;
    }
    QStringList unreadable;
    for (int i = 0; i < n; ++i) {
        const OFDOperation::AppendResult appended = ofd->appendFile(files.at(i));
        if (appended == OFDOperation::AppendResult::Unreadable) {
            qCWarning(lcPipeline) << "picture refused:" << ofd->lastError();
            unreadable << files.at(i);
        } else if (appended == OFDOperation::AppendResult::Failed) {
            const QString reason = ofd->lastError();
            ofd->discard();
            failDocumentJob(job.ofdPath, reason);
            return false;
        }
        if (i + 1 < n)
            emit sgScheduleValue(qMax(1, (i + 1) * 100 / n));
        if (documentCancelled() && i + 1 < n) {
            ofd->discard();
            emit sgScheduleValue(0);
            return false;
        }
    }
    if (ofd->pages() == 0) {
        ofd->discard();
        failDocumentJob(job.ofdPath, noPictureReadable(unreadable));
        return false;
    }
    if (!ofd->save()) {
        failDocumentJob(ofd->targetPath(), ofd->lastError());
        return false;
    }
    reportUnreadable(ofd->targetPath(), unreadable);
    emit sgScheduleValue(100);
    return true;
}
