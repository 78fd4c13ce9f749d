#include "ocr/iocrjob.h"

#include "ocr/iocrdocuments.h"
#include "ocr/iocrengine.h"
#include "ocr/iocrlanguages.h"
#include "ocr/iocrpdfwriter.h"
#include "opencv/ipicturefile.h"
#include "pipeline/iimagetansformthread.h"
#include "pipeline/tiffpages.h"

#include <QFileInfo>
#include <QLoggingCategory>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include <tiffio.h>
#include <unistd.h>

Q_DECLARE_LOGGING_CATEGORY(lcOcr)

namespace {

// One page to read: a picture file, or a page of a multi-page TIFF.
struct Entry
{
    QString path;
    int page = -1; // page of a TIFF, from 0; -1 for a file of one picture
};

struct Item
{
    int index = 0;
    Entry entry;
    cv::Mat picture; // what Tesseract reads; for a lossless PDF page also what it shows
    int dpi = 0;
    bool jpeg = false; // the file goes into the PDF as it is
};

struct Done
{
    OcrPage page;
    bool readable = false;
    bool jpeg = false;
    cv::Mat picture; // for the PDF page of a picture that is no passable JPEG
};

QString pageName(const Entry &entry)
{
    return entry.page < 0 ? entry.path
                          : QStringLiteral("%1 (page %2)").arg(entry.path).arg(entry.page + 1);
}

// The JFIF density of a JPEG's header in dots per inch; 0 when it holds none.
int jpegDensity(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray h = file.read(18);
    if (h.size() < 18 || uchar(h[0]) != 0xFF || uchar(h[1]) != 0xD8 || uchar(h[3]) != 0xE0
        || !h.mid(6, 5).startsWith("JFIF"))
        return 0;
    const int x = (uchar(h[14]) << 8) | uchar(h[15]);
    if (h[13] == 1)
        return x;
    if (h[13] == 2)
        return int(x * 2.54 + 0.5);
    return 0;
}

// The density a PNG's pHYs chunk records in dots per inch; 0 when it records none in metres
// (the chunk comes before the picture's data).
int pngDensity(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.read(8) != QByteArray("\x89PNG\r\n\x1a\n", 8))
        return 0;
    auto be32 = [](const QByteArray &b, int at) {
        return quint32(uchar(b[at])) << 24 | quint32(uchar(b[at + 1])) << 16
            | quint32(uchar(b[at + 2])) << 8 | quint32(uchar(b[at + 3]));
    };
    for (int chunks = 0; chunks < 64; ++chunks) {
        const QByteArray head = file.read(8);
        if (head.size() < 8)
            return 0;
        const quint32 length = be32(head, 0);
        const QByteArray type = head.mid(4, 4);
        if (type == "IDAT" || type == "IEND")
            return 0;
        if (type == "pHYs") {
            const QByteArray data = file.read(9);
            if (length != 9 || data.size() < 9 || data[8] != 1)
                return 0;
            return int(be32(data, 0) * 0.0254 + 0.5);
        }
        if (length > (1u << 26) || !file.seek(file.pos() + qint64(length) + 4))
            return 0;
    }
    return 0;
}

// The density a TIFF's page (from 0) records in dots per inch; 0 when it records none in
// inches or centimetres.
int tiffDensity(const QString &path, int page)
{
    tiffpages::installHandlers();
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return 0;
    float x = 0;
    uint16_t unit = RESUNIT_INCH;
    int dpi = 0;
    if (TIFFSetDirectory(tif, tdir_t(page)) && TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x) == 1
        && x > 0) {
        TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
        if (unit == RESUNIT_INCH)
            dpi = int(x + 0.5f);
        else if (unit == RESUNIT_CENTIMETER)
            dpi = int(x * 2.54f + 0.5f);
    }
    TIFFClose(tif);
    return dpi;
}

// Pages are laid out at the picture's density when it is a plausible scan density, else at
// 300 dpi (the 72 dpi many cameras write would make a picture a metre wide).
int layoutDensity(int dpi)
{
    return dpi >= 75 && dpi <= 1200 ? dpi : 300;
}

// The pages of the pictures in order; multi-page TIFFs by page.
QList<Entry> entriesOf(const QStringList &pictures)
{
    QList<Entry> entries;
    for (const QString &path : pictures) {
        const int pages = tiffpages::looksLikeTiff(path) ? tiffpages::pageCount(path) : 0;
        if (pages > 1) {
            for (int k = 0; k < pages; ++k)
                entries << Entry { path, k };
        } else {
            entries << Entry { path, -1 };
        }
    }
    return entries;
}

// Reads entries in order, keeping one TIFF open between its pages.
class Feeder
{
public:
    explicit Feeder(bool forPdf)
        : forPdf(forPdf)
    {
    }
    Item read(int index, const Entry &entry)
    {
        Item item;
        item.index = index;
        item.entry = entry;
        if (entry.page >= 0) {
            if (!tiff || tiffPath != entry.path || tiffNext > entry.page) {
                tiff = std::make_unique<tiffpages::Reader>(entry.path);
                tiffPath = entry.path;
                tiffNext = 0;
            }
            QString why;
            while (tiff->isOpen() && tiffNext <= entry.page) {
                cv::Mat page = tiff->nextPage(IPictureFile::kMaxPixels, &why);
                if (tiffNext++ == entry.page)
                    item.picture = page;
            }
            if (item.picture.empty())
                qCWarning(lcOcr) << "cannot read" << pageName(entry) << why;
            item.dpi = layoutDensity(tiffDensity(entry.path, entry.page));
            return item;
        }
        const IPictureFile::Problem problem = IPictureFile::check(entry.path);
        if (problem != IPictureFile::Problem::None) {
            qCWarning(lcOcr) << "cannot read" << entry.path << IPictureFile::reason(problem);
            return item;
        }
        QString why;
        item.jpeg = forPdf && IOcrPdfWriter::passableJpeg(entry.path);
        if (item.jpeg || !forPdf) {
            // Grey is all Tesseract reads. A JPEG that goes into the PDF as it is keeps the
            // pixels it holds: a reader shows it without its orientation tag, so the words
            // are placed on it unturned.
            const int flags
                = cv::IMREAD_GRAYSCALE | (item.jpeg ? cv::IMREAD_IGNORE_ORIENTATION : 0);
            item.picture = IPictureFile::decode(entry.path, flags, &why);
        } else {
            item.picture = IImageTansformThread::onWhite(
                IImageTansformThread::readPictureKeepingAlpha(entry.path));
        }
        if (item.picture.empty())
            qCWarning(lcOcr) << "cannot read" << entry.path << why;
        int recorded = jpegDensity(entry.path);
        if (recorded == 0)
            recorded = pngDensity(entry.path);
        if (recorded == 0 && tiffpages::looksLikeTiff(entry.path))
            recorded = tiffDensity(entry.path, 0);
        item.dpi = layoutDensity(recorded);
        return item;
    }

private:
    bool forPdf;
    std::unique_ptr<tiffpages::Reader> tiff;
    QString tiffPath;
    int tiffNext = 0;
};

bool writeAllTo(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= n;
    }
    return true;
}

} // namespace

QString OcrRequest::extension(int format)
{
    static const char *const extensions[] = { ".docx", ".xlsx", ".pdf", ".txt" };
    return QLatin1String(format >= 0 && format <= 3 ? extensions[format] : ".pdf");
}

IOcrJob::IOcrJob(QObject *parent)
    : QThread(parent)
{
    qRegisterMetaType<OcrResult>("OcrResult");
}

IOcrJob::~IOcrJob()
{
    cancel();
    wait();
}

bool IOcrJob::start(const OcrRequest &job)
{
    if (isRunning())
        return false;
    request = job;
    stop = false;
    QThread::start();
    return true;
}

void IOcrJob::cancel()
{
    stop = true;
}

void IOcrJob::run()
{
    const OcrResult result = run(
        request, [this](int done, int total) { emit sgProgress(done, total); }, &stop);
    emit sgFinished(result);
}

OcrResult IOcrJob::run(const OcrRequest &request, const std::function<void(int, int)> &progress,
                       const std::atomic<bool> *cancelled)
{
    OcrResult result;
    result.path = request.target;
    auto isCancelled = [cancelled] { return cancelled && cancelled->load(); };
    // A missing language is said before any work.
    const QString missing = IOcrLanguages::missingMessage(request.languages);
    if (request.languages.isEmpty() || !missing.isEmpty()) {
        result.reason
            = request.languages.isEmpty() ? QStringLiteral("No language was chosen.") : missing;
        return result;
    }
    if (request.pictures.isEmpty()) {
        result.reason = QStringLiteral("No picture was chosen.");
        return result;
    }
    const bool forPdf = request.format == OcrRequest::Pdf;
    const QList<Entry> entries = entriesOf(request.pictures);
    const int total = entries.size();
    // Made before the first page, so that an abrupt end leaves it for the next start to name.
    IImageTansformThread::PendingFile out;
    if (!out.open(request.target, IImageTansformThread::PendingFile::Use::Export)) {
        result.reason = out.reason();
        return result;
    }

    // The workers take items from the queue, at most as many waiting as there are workers.
    const int workers = std::max(
        1, std::min(total, request.workers > 0 ? request.workers : QThread::idealThreadCount()));
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Item> queue;
    std::map<int, Done> done;
    bool fed = false;
    QString failure;
    auto stopAll = [&] { return isCancelled() || !failure.isEmpty(); };
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w) {
        threads.emplace_back([&] {
            IOcrEngine::limitThreads();
            IOcrEngine engine;
            QString why;
            if (!engine.init(request.languages, &why)) {
                std::lock_guard<std::mutex> lock(mutex);
                if (failure.isEmpty())
                    failure = why;
                changed.notify_all();
                return;
            }
            const std::function<bool()> stopAsked = [&] {
                std::lock_guard<std::mutex> lock(mutex);
                return stopAll();
            };
            for (;;) {
                Item item;
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    changed.wait(lock, [&] { return !queue.empty() || fed || stopAll(); });
                    if (stopAll() || queue.empty())
                        return;
                    item = std::move(queue.front());
                    queue.pop_front();
                    changed.notify_all();
                }
                Done page;
                page.page.source = item.entry.path;
                page.page.index = std::max(0, item.entry.page);
                page.page.dpi = item.dpi;
                page.readable = !item.picture.empty();
                page.jpeg = item.jpeg;
                if (page.readable) {
                    if (!engine.recognize(item.picture, item.dpi, page.page, stopAsked)) {
                        std::lock_guard<std::mutex> lock(mutex);
                        if (!stopAll())
                            failure = QStringLiteral("Tesseract cannot read %1.")
                                          .arg(pageName(item.entry));
                        changed.notify_all();
                        return;
                    }
                    if (forPdf && !item.jpeg)
                        page.picture = item.picture;
                }
                std::lock_guard<std::mutex> lock(mutex);
                done.emplace(item.index, std::move(page));
                changed.notify_all();
            }
        });
    }

    // Feeding on this thread, reporting progress as pages complete.
    Feeder feeder(forPdf);
    int next = 0, reported = 0;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        changed.wait_for(lock, std::chrono::milliseconds(50), [&] {
            return stopAll() || int(done.size()) > reported
                || (next < total && int(queue.size()) < workers);
        });
        if (stopAll())
            break;
        if (int(done.size()) > reported) {
            // Pages finished together are reported one by one: the bar passes every page.
            const int from = reported;
            reported = int(done.size());
            lock.unlock();
            if (progress)
                for (int page = from + 1; page <= reported; ++page)
                    progress(page, total);
            lock.lock();
        }
        if (reported == total)
            break;
        if (next < total && int(queue.size()) < workers) {
            const int index = next++;
            lock.unlock();
            Item item = feeder.read(index, entries.at(index));
            lock.lock();
            queue.push_back(std::move(item));
            if (next == total)
                fed = true;
            changed.notify_all();
        }
    }
    fed = true;
    changed.notify_all();
    lock.unlock();
    for (std::thread &t : threads)
        t.join();

    if (isCancelled()) {
        result.cancelled = true;
        return result; // the part file goes with out
    }
    if (!failure.isEmpty() || int(done.size()) < total) {
        result.reason = failure.isEmpty() ? QStringLiteral("Tesseract failed on a page.") : failure;
        return result;
    }

    // The file, pages in order.
    QList<OcrPage> pages;
    IOcrPdfWriter pdf;
    for (int i = 0; i < total; ++i) {
        Done &page = done[i];
        if (!page.readable) {
            result.unreadable << pageName(entries.at(i));
            continue;
        }
        if (!page.page.hasText())
            result.withoutText << pageName(entries.at(i));
        if (forPdf && !pdf.addPage(page.page, page.jpeg, page.picture, &result.reason))
            return result;
        page.picture.release();
        pages << page.page;
    }
    if (pages.isEmpty()) {
        result.reason = QStringLiteral("None of the pictures can be read, so no file was written.");
        return result;
    }
    bool written = false;
    QString why;
    switch (request.format) {
    case OcrRequest::Pdf:
        written = pdf.write(out.descriptor(), &why);
        break;
    case OcrRequest::Text:
        written = writeAllTo(out.descriptor(), IOcrDocuments::plainText(pages));
        if (!written)
            why = QStringLiteral("cannot write the file (disk full?)");
        break;
    case OcrRequest::Word:
        written = IOcrDocuments::writeWord(out.path(), pages, &why);
        break;
    case OcrRequest::Excel:
        written = IOcrDocuments::writeExcel(out.path(), pages, &why);
        break;
    default:
        why = QStringLiteral("unknown output format");
    }
    if (!written) {
        out.discard();
        result.reason = why;
        return result;
    }
    if (!out.commit()) {
        result.reason = out.reason();
        return result;
    }
    result.ok = true;
    result.pages = pages.size();
    return result;
}
