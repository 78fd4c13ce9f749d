// Doccamera captures: the secondary camera merge, the configured resolution, the capture mode,
// then SaveDoccameraImage (rotation, cleaning, colour mode, certificate sides, watermark,
// write, thumbnail and barcode). Worker thread.

#include "pipeline/iimagetansformthread.h"

#include "algorithm/ialgorithmapi.h"
#include "pipeline/ibarcodereader.h"
#include "pipeline/iimagetansformthread_p.h"

#include <QPainter>
#include <QTransform>

#include <opencv2/core.hpp>

namespace {

// Turns one document camera frame into a stored picture, or into the held first side of a joined
// certificate. processDoccamera prepares a matrix and picks its region by mode; SaveDoccameraImage
// takes it through the remaining steps and emits the results. The turn by the job's rotation
// happens once: before the crop in mode 2, at the start of SaveDoccameraImage in the others. Size
// settings come from current, and unusable input or an empty result ends in failCapture.
cv::Mat rotated(const cv::Mat &mat, int rotation)
{
    const int code = pipeline::rotateCode(rotation);
    // A negative code means no turn: the result then shares its pixels with the argument instead
    // of being a copy.
    if (code < 0)
        return mat;
    cv::Mat out;
    cv::rotate(mat, out, code);
    return out;
}

} // namespace

void IImageTansformThread::processDoccamera(const DoccameraData &job)
{
    if (job.image.isNull()) {
        failCapture();
        return;
    }
    QImage frame = job.image;
    if (!job.overlay.isNull()) {
        // The overlay was rendered in the displayed orientation.
        QImage overlay = job.overlay;
        // Turned back so that it fits the still unrotated frame; with rotation 90 it is turned by
        // -90 here. transformed() moves the result to start at 0,0, so drawing at the origin lines
        // it up.
        if (job.rotation != 0)
            overlay
                = overlay.transformed(QTransform().rotate(-job.rotation), Qt::FastTransformation);
        // QPainter can't draw on indexed formats.
        frame = frame.convertToFormat(QImage::Format_RGB32);
        QPainter painter(&frame);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawImage(0, 0, overlay);
    }

    const QString path = savePath(current, pipeline::formatOf(job.photoFormat), QString(), false);
    cv::Mat mat = IOpencvApi::cvImage2Mat(frame);
    if (mat.empty()) {
        failCapture();
        return;
    }

    DoccameraData data = job;
    // The camera delivers frames at the real size of the configured resolution.
    const QSize size = current.cameraSize, real = current.cameraRealSize;
    // The resize stretches to the exact size, so each axis corrects its own scale: a real width of
    // 4000 and a configured 2000 halve scaleX. A real side of 0 leaves its scale alone, avoiding a
    // division by zero.
    if (current.pageToken == 3 && !size.isEmpty()
        && (mat.cols != size.width() || mat.rows != size.height())) {
        cv::resize(mat, mat, cv::Size(size.width(), size.height()), 0, 0, cv::INTER_LINEAR);
        if (real.width() > 0)
            data.scaleX *= double(size.width()) / real.width();
        if (real.height() > 0)
            data.scaleY *= double(size.height()) / real.height();
    }

    switch (data.mode) {
    case 0:
    case 4:
        SaveDoccameraImage(data, path, mat);
        break;
    case 1:
    case 3: {
        // Runs on the unrotated matrix; the turn follows in SaveDoccameraImage.
        const cv::Mat corrected = TrapezoidalTrim(mat, data.autoEdge, data.scaleX, data.scaleY);
        if (corrected.empty()) {
            failCapture(NoPage);
            return;
        }
        SaveDoccameraImage(data, path, corrected);
        break;
    }
    case 2: {
        // The area was drawn on the rotated display.
        mat = rotated(mat, data.rotation);
        const cv::Rect area = pipeline::clampedArea(
            scaleRect(data.area.boundingRect(), data.scaleX, data.scaleY), mat.cols, mat.rows);
        // An area without pixels is refused before the crop.
        if (area.empty()) {
            failCapture();
            return;
        }
        // The crop is a view into mat's pixels, not a copy.
        SaveDoccameraImage(data, path, mat(area));
        break;
    }
    default:
        break;
    }
}

void IImageTansformThread::SaveDoccameraImage(DoccameraData data, const QString &path,
                                              cv::Mat image)
{
    if (data.mode != 2)
        image = rotated(image, data.rotation);
    if (image.channels() == 4)
        cv::cvtColor(image, image, cv::COLOR_BGRA2BGR);
    else if (image.channels() == 1)
        cv::cvtColor(image, image, cv::COLOR_GRAY2BGR);

    // Mode 4 skips both cleaning steps but still gets the colour mode.
    if (data.mode != 4) {
        if (data.removeBlackBorder)
            image = IAlgorithmApi::cvInpainBorder(image);
        if (data.removeGrayBottom && !image.empty())
            image = IAlgorithmApi::cvImagePattern_Seal(image);
    }

    if (!image.empty()) {
        switch (data.colorMode) {
        case COLOR_MODE_GREY:
            // The watermark turns grey with the picture.
            image = addWatermark(image, data.watermark, current.cameraWidth);
            // The cleared text marks the watermark as drawn, so the later step doesn't draw it
            // twice.
            data.watermark.text.clear();
            image = IOpencvApi::cvGrayscaleImage(image);
            break;
        case COLOR_MODE_BLACKWHITE:
            image = addWatermark(image, data.watermark, current.cameraWidth);
            data.watermark.text.clear();
            if (image.channels() == 4)
                cv::cvtColor(image, image, cv::COLOR_BGRA2BGR);
            image = IAlgorithmApi::cvImagePattern_BlackWhite(image);
            break;
        // The watermark text stays set here, so it is drawn after this step, on the finished
        // picture.
        case COLOR_MODE_STAMP:
            image = IAlgorithmApi::cvImagePattern_Seal(image);
            break;
        default:
            break;
        }
    }

    // Side 1 with certificatesMerge 0 becomes 2 and goes straight to the write.
    int side = data.certificateSide;
    // Without joining no side is held: each is stored on its own.
    if ((side == 0 || side == 1) && data.certificatesMerge == 0)
        side = 2;
    if (side == 0) {
        holdFirstSide(image, path);
        return;
    }
    // The joined picture is written under this second capture's path.
    if (side == 1)
        image = joinHeldSide(image, data.certificatesMerge);

    // An image emptied by an earlier step is caught here, before anything is written.
    QImage picture = image.empty() ? QImage() : IOpencvApi::cvMat2Image(image);
    if (picture.isNull()) {
        failCapture();
        return;
    }
    cv::Mat toWrite = image;
    if (!data.watermark.text.isEmpty()) {
        picture = addWatermark(picture.convertToFormat(QImage::Format_RGB888), data.watermark,
                               current.cameraWidth);
        // Taken from the marked picture, so that file, thumbnail and barcode input all carry the
        // watermark.
        toWrite = pipeline::opaqueMat(picture);
    }

    // The thumbnail and the barcode follow the write: their receivers name the file.
    const QString saved = saveCapture(toWrite, path);
    if (saved.isEmpty())
        return;
    emit sgDoccameraImage(thumbnail(picture), saved);
    // Modes 3 and 4 are never decoded. The reader is made at the first need and kept for later
    // captures.
    if (data.barcodeIdentify && data.mode >= 0 && data.mode <= 2) {
        if (!barcodeReader)
            barcodeReader.reset(new IBarcodeReader);
        emit sgBarcodeIdentify(saved, barcodeReader->decode(picture));
    }
}
