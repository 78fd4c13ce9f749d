// Capture processing of the three pages and the Document listing. Worker thread.
//
// Each capture is turned into a picture, named and written with its job's settings; the
// result signal follows the write.

#include "iimagetansformthread.h"

#include "opencv/iopencvapi.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

#include <opencv2/imgproc.hpp>

namespace {

QString formatOf(const QString &photoFormat)
{
    return photoFormat.isEmpty() ? QStringLiteral("jpg") : photoFormat;
}

// Three-channel BGR matrix of a camera frame.
cv::Mat bgrOf(const QImage &image)
{
    cv::Mat mat = IOpencvApi::cvImage2Mat(image);
    if (mat.channels() == 4)
        cv::cvtColor(mat, mat, cv::COLOR_BGRA2BGR);
    else if (mat.channels() == 1)
        cv::cvtColor(mat, mat, cv::COLOR_GRAY2BGR);
    return mat;
}

} // namespace

QImage IImageTansformThread::thumbnail(const QImage &image) const
{
    const int side = int(150 * current.squareRate);
    return image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QString IImageTansformThread::saveFrame(const QImage &frame, const WatermarkData &watermark,
                                        const QString &format, QImage *picture)
{
    *picture = addWatermark(frame.convertToFormat(QImage::Format_RGB888), watermark,
                            current.cameraWidth);
    const QString path = savePath(current, formatOf(format), QString(), false);
    return saveCapture(bgrOf(*picture), path);
}

void IImageTansformThread::processVisualizer(const VisualizerData &job)
{
    if (job.image.isNull()) {
        failCapture();
        return;
    }
    if (!job.saveFile) {
        emit sgVisualizerImage(addWatermark(job.image.convertToFormat(QImage::Format_RGB888),
                                            job.watermark, current.cameraWidth),
                               QString());
        return;
    }
    QImage picture;
    const QString saved = saveFrame(job.image, job.watermark, job.photoFormat, &picture);
    if (!saved.isEmpty())
        emit sgVisualizerImage(thumbnail(picture), saved);
}

void IImageTansformThread::processDoccamera(const DoccameraData &job)
{
    if (job.image.isNull()) {
        failCapture();
        return;
    }
    QImage picture;
    const QString saved = saveFrame(job.image, job.watermark, job.photoFormat, &picture);
    if (!saved.isEmpty())
        emit sgDoccameraImage(thumbnail(picture), saved);
}

void IImageTansformThread::processScanner(const ScannerData &job)
{
    if (job.image.isNull()) {
        failCapture();
        return;
    }
    cv::Mat mat = bgrOf(job.image);
    if (job.captureSize.isValid() && !job.captureSize.isEmpty()
        && (mat.cols != job.captureSize.width() || mat.rows != job.captureSize.height()))
        cv::resize(mat, mat, cv::Size(job.captureSize.width(), job.captureSize.height()));
    const QString path = savePath(current, formatOf(job.photoFormat), QString(), false);
    SaveScannerImage(job.colorMode, job.watermark, path, mat, job.certificateSide);
}

void IImageTansformThread::LoadDocumentImages()
{
    QString root, folder;
    QStringList files, paths;
    QList<QImage> thumbnails;
    {
        QMutexLocker locker(&mutex);
        root.swap(photoRoot);
        folder.swap(listFolder);
        files.swap(addedFiles);
        paths.swap(capturedPaths);
        thumbnails.swap(capturedThumbnails);
        folderRequested = false;
        if (!root.isEmpty() || !folder.isEmpty())
            listingRunning = true;
    }
    for (int i = 0; i < paths.size(); ++i)
        emit sgDocumentImage(thumbnails.value(i), paths.at(i));
    for (const QString &file : qAsConst(files))
        emit sgDocumentImage(loadLocalImage(file, QSize(150, 150)), file);
    for (const QString &dirPath : { root, folder }) {
        if (dirPath.isEmpty())
            continue;
        const QFileInfoList entries
            = QDir(dirPath).entryInfoList(imageNameFilters(), QDir::Files, QDir::Name);
        for (const QFileInfo &entry : entries) {
            if (exitRequested)
                break;
            emit sgDocumentImage(loadLocalImage(entry.filePath(), QSize(150, 150)),
                                 entry.filePath());
        }
    }
    QMutexLocker locker(&mutex);
    listingRunning = false;
    captureWaiting = false;
}
