// Scanner captures by scan mode: document, book spread (through Ortelio's book functions),
// manual areas, certificates and the original still. Every picture goes to SaveScannerImage.
// Worker thread.

#include "pipeline/iimagetansformthread.h"

#include "algorithm/ialgorithmapi.h"
#include "ocr/iocrengine.h"
#include "pipeline/drawnspread.h"
#include "pipeline/iimagetansformthread_p.h"
#include "platform/ipictureallocator.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutexLocker>
#include <QPolygonF>

#include <opencv2/core.hpp>

IImageTansformThread::BookFunctions IImageTansformThread::BookFunctions::library()
{
    return { &IAlgorithmApi::cvBookSpreadNoLaser, &IAlgorithmApi::cvBookSpreadWithLaser };
}

void IImageTansformThread::setBookFunctions(const BookFunctions &functions)
{
    QMutexLocker locker(&mutex);
    bookFunctions = functions;
}

void IImageTansformThread::readyBookPath(const ScannerData &scan)
{
    auto request = std::make_unique<ScannerData>(scan);
    request->image = QImage();
    request->laserImage = QImage();
    request->noLaserImage = QImage();
    submit([&] {
        stopWhenIdle = false;
        bookReadying = std::move(request);
    });
}

void IImageTansformThread::releaseBookPath()
{
    if (isRunning())
        return;
    BookFunctions book;
    {
        QMutexLocker locker(&mutex);
        book = bookFunctions;
    }
    bookPathReleased = bookPathSize.isValid();
    if (!book.noLaser)
        return;
    // An empty photo is the library's call to free them.
    cv::Mat whole, left, right;
    int pageInfo[2] = { 0, 0 };
    book.noLaser(cv::Mat(), whole, left, right, 0, pageInfo, 0, 0, 0);
}

void IImageTansformThread::ReadyBookPath()
{
    std::unique_ptr<ScannerData> scan;
    BookFunctions book;
    {
        QMutexLocker locker(&mutex);
        if (!bookReadying || !visualizerJobs.isEmpty() || !scannerJobs.isEmpty()
            || !doccameraJobs.isEmpty())
            return;
        scan = std::move(bookReadying);
        if (stopWhenIdle || exitRequested)
            return;
        book = bookFunctions;
    }
    const QSize size = scan->captureSize;
    if (size.width() <= 0 || size.height() <= 0 || !book.noLaser)
        return;
    QElapsedTimer timer;
    timer.start();
    // The pictures of the first scan that the run on the drawn spread did not make, or that the
    // kept blocks no longer fit, are cut from a spare rather than mapped afresh during the
    // scan: after the run, the camera's first pictures at the capture size (two colour frames
    // and a four-byte one) and a colour frame's worth of pages (13 bytes a pixel); after the
    // memory is mapped in again, a colour frame's worth.
    IPictureAllocator *allocator = IPictureAllocator::instance();
    const bool ownAllocator = cv::Mat::getDefaultAllocator() == allocator;
    const size_t pixels = size_t(size.width()) * size_t(size.height());
    if (size == bookPathSize) {
        if (!bookPathReleased)
            return;
        // Run before: the program's picture allocator maps in again the memory its pictures
        // had, instead of another run.
        bookPathReleased = false;
        if (!ownAllocator)
            return;
        const size_t bytes = allocator->restoreReleased() + allocator->keepSpare(3 * pixels);
        markProgress();
        qCInfo(lcPipeline).nospace()
            << "book path memory mapped in again for " << size.width() << "x" << size.height()
            << ": " << (bytes >> 20) << " MB in " << timer.elapsed() << " ms";
        return;
    }
    int result = -1;
    try {
        cv::Mat spread = pipeline::drawnSpread(cv::Size(size.width(), size.height()));
        cv::Mat whole, left, right;
        int pageInfo[2] = { 0, 0 };
        result = book.noLaser(spread, whole, left, right, scan->leftRightPage, pageInfo, scan->trim,
                              scan->removeWhitePage, scan->isCot);
    } catch (const std::exception &e) {
        qCCritical(lcPipeline) << "readying the book path failed:" << e.what();
    } catch (...) {
        qCCritical(lcPipeline) << "readying the book path failed with an unknown exception";
    }
    if (ownAllocator)
        allocator->keepSpare(13 * pixels);
    bookPathSize = size;
    markProgress();
    qCInfo(lcPipeline).nospace() << "book path readied for " << size.width() << "x" << size.height()
                                 << " in " << timer.elapsed() << " ms (code " << result << ")";
}

void IImageTansformThread::writeDiagnostic(const cv::Mat &mat, const char *name)
{
    writePicture(mat, current.photoSavePath + QLatin1String(name), current, WriteMode::Replace);
}

void IImageTansformThread::processScanner(const ScannerData &job)
{
    scanMerge = job.certificatesMerge;
    scanPreview = job.autoPreview && job.scannerMode == SCANNER_MODE_DOCUMENT;
    if (job.image.isNull() || (job.image.width() == 0 && job.image.height() == 0)) {
        qCCritical(lcPipeline) << "scan without a still picture";
        failCapture();
        return;
    }
    cv::Mat still = IOpencvApi::cvImage2Mat(job.image);
    if (still.empty()) {
        failCapture();
        return;
    }
    // An empty or negative capture size keeps the still as it is.
    const QSize size = job.captureSize;
    if (size.width() > 0 && size.height() > 0
        && (still.cols != size.width() || still.rows != size.height()))
        cv::resize(still, still, cv::Size(size.width(), size.height()), 0, 0, cv::INTER_LINEAR);

    switch (job.scannerMode) {
    case SCANNER_MODE_DOCUMENT:
        scanDocument(job, still);
        break;
    case SCANNER_MODE_BOOK:
        scanBook(job, still);
        break;
    case SCANNER_MODE_MANUAL:
        scanManualAreas(job, still);
        break;
    case SCANNER_MODE_CERTIFICATE:
        scanCertificates(job, still);
        break;
    case SCANNER_MODE_ORIGINAL:
        SaveScannerImage(job.colorMode, job.watermark,
                         savePath(current, pipeline::formatOf(job.photoFormat), QString(), false),
                         still, -1);
        break;
    default:
        break;
    }
}

void IImageTansformThread::scanDocument(const ScannerData &job, const cv::Mat &still)
{
    if (job.areas.isEmpty()) {
        failCapture(NoPage);
        return;
    }
    cv::Mat page = TrapezoidalTrim(still, job.areas.first(), job.scaleX, job.scaleY);
    if (page.empty()) {
        failCapture(NoPage);
        return;
    }
    const QString path = savePath(current, pipeline::formatOf(job.photoFormat), QString(), false);
    if (job.removeBlackBorder || job.fillHoles) {
        if (page.channels() == 4)
            cv::cvtColor(page, page, cv::COLOR_BGRA2BGR);
        page = job.fillHoles ? IAlgorithmApi::cvBillHoleFill(page)
                             : IAlgorithmApi::cvInpainBorder(page);
    }
    if (job.uprightText) {
        // Only a sure detection turns the page; one it can't judge is saved as it came.
        QString why;
        const int turn = IOcrEngine::uprightTurn(page, IOcrEngine::kOrientationConfidence, &why);
        if (turn > 0)
            cv::rotate(page, page, turn / 90 - 1);
        else if (turn < 0)
            qCInfo(lcPipeline) << "text direction left as it came:" << why;
    }
    SaveScannerImage(job.colorMode, job.watermark, path, page, -1);
}

void IImageTansformThread::scanBook(const ScannerData &job, cv::Mat still)
{
    BookFunctions book;
    {
        QMutexLocker locker(&mutex);
        book = bookFunctions;
    }
    cv::Mat whole, left, right;
    int pageInfo[2] = { 0, 0 };
    int result;
    if (still.channels() == 4)
        cv::cvtColor(still, still, cv::COLOR_BGRA2BGR);
    if (current.cameraHasLaser) {
        if (job.laserImage.isNull() || job.noLaserImage.isNull()) {
            qCCritical(lcPipeline) << "laser book scan without its laser or plain frame";
            failCapture();
            return;
        }
        // The two frames keep their size; they may be smaller than the still.
        const cv::Mat laser = pipeline::bgrOf(job.laserImage);
        const cv::Mat noLaser = pipeline::bgrOf(job.noLaserImage);
        if (current.save3photo) {
            writeDiagnostic(still, "1.bmp");
            writeDiagnostic(laser, "2.bmp");
            writeDiagnostic(noLaser, "3.bmp");
        }
        result = book.withLaser
            ? book.withLaser(still, noLaser, laser, whole, left, right, job.leftRightPage, pageInfo,
                             job.trim, job.removeWhitePage, job.isCot)
            : -1;
        qCDebug(lcPipeline) << "laser book scan: code" << result << "still" << still.cols
                            << still.rows << "laser" << laser.cols << laser.rows;
        // The library judges the laser lines' pages and the photo alone's alike and gives the
        // straighter (1: the photo's), none when neither is straight: the photo is not tried
        // again here, where its pages could only be worse.
        if (result == 1) {
            qCInfo(lcPipeline) << "laser lines gave no better pages; made from the photo alone";
            emit sgNotice(PagesFromPhoto);
        }
    } else {
        if (current.save3photo)
            writeDiagnostic(still, "1.bmp");
        result = book.noLaser ? book.noLaser(still, whole, left, right, job.leftRightPage, pageInfo,
                                             job.trim, job.removeWhitePage, job.isCot)
                              : -1;
        bookPathSize = QSize(still.cols, still.rows);
        qCDebug(lcPipeline) << "no-laser book scan: code" << result << "still" << still.cols
                            << still.rows;
    }
    if (result < 0) {
        qCCritical(lcPipeline).nospace() << (current.cameraHasLaser ? "laser" : "no-laser")
                                         << " book scan failed: code " << result;
        certificateFirstSide->release();
        emit sgError(ScanFailed);
        return;
    }

    auto oldBook = [&job](const cv::Mat &page, const char *which) {
        if (!job.oldBook)
            return page;
        const cv::Mat out = IAlgorithmApi::cvAncientBookinpain(page);
        qCDebug(lcPipeline) << "old-book restoration of the" << which;
        return out;
    };
    const QString format = pipeline::formatOf(job.photoFormat);
    const bool wholeBlank = job.removeWhitePage && pageInfo[0] != 0;
    // A page the library gave back empty has nothing to save, like a dropped blank page.
    const bool leftBlank = wholeBlank || left.empty();
    const bool rightBlank = (job.removeWhitePage && pageInfo[1] != 0) || right.empty();

    if (!job.leftRightPage) {
        if (wholeBlank || whole.empty()) {
            failCapture();
            return;
        }
        const QString path = savePath(current, format, QString(), false);
        SaveScannerImage(job.colorMode, job.watermark, path, oldBook(whole, "spread"), -1);
        return;
    }

    if (!leftBlank)
        expectLeftPage = true;
    if (!rightBlank)
        expectRightPage = true;
    QString leftPath;
    if (!leftBlank) {
        leftPath = savePath(current, format, QStringLiteral("-l"), false);
        SaveScannerImage(job.colorMode, job.watermark, leftPath, oldBook(left, "left page"), -1);
    }
    if (rightBlank) {
        if (leftBlank)
            failCapture();
        return;
    }
    // Both pages of a spread share one number.
    QString rightPath = pipeline::rightPageName(leftPath);
    if (rightPath.isEmpty())
        rightPath = savePath(current, format, QStringLiteral("-r"), false);
    SaveScannerImage(job.colorMode, job.watermark, rightPath, oldBook(right, "right page"), -1);
}

void IImageTansformThread::scanManualAreas(const ScannerData &job, const cv::Mat &still)
{
    int produced = 0;
    for (const AutoEdgeData &entry : job.areas) {
        const cv::Rect area = pipeline::clampedArea(
            scaleRect(QPolygonF(entry.points).boundingRect(), job.scaleX, job.scaleY), still.cols,
            still.rows);
        if (area.empty())
            continue;
        ++produced;
        const QString path
            = savePath(current, pipeline::formatOf(job.photoFormat), QString(), false);
        SaveScannerImage(job.colorMode, job.watermark, path, still(area), -1);
    }
    if (produced == 0)
        failCapture();
}

void IImageTansformThread::scanCertificates(const ScannerData &job, const cv::Mat &still)
{
    const QString format = pipeline::formatOf(job.photoFormat);
    if (job.areas.isEmpty()) {
        failCapture(NoPage);
        return;
    }
    if (job.areas.size() == 1) {
        const cv::Mat card = TrapezoidalTrim(still, job.areas.first(), job.scaleX, job.scaleY);
        if (card.empty()) {
            failCapture(NoPage);
            return;
        }
        SaveScannerImage(job.colorMode, job.watermark, savePath(current, format, QString(), false),
                         card, job.certificateSide);
        return;
    }
    // Several cards on the glass: each takes the job's side, so with side 0 the last one
    // stays held.
    const QSize size = job.captureSize.width() > 0 && job.captureSize.height() > 0
        ? job.captureSize
        : QSize(still.cols, still.rows);
    int produced = 0;
    for (const AutoEdgeData &entry : job.areas) {
        const cv::Mat card = BorderTrim(still, entry, size, job.scaleX, job.scaleY);
        if (card.empty()) {
            qCCritical(lcPipeline) << "certificate area gave no picture" << entry.points;
            continue;
        }
        ++produced;
        SaveScannerImage(job.colorMode, job.watermark, savePath(current, format, QString(), false),
                         card, job.certificateSide);
    }
    if (produced == 0)
        failCapture();
}
