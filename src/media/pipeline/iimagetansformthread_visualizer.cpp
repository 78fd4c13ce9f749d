// Visualizer captures: the frame with the annotations burnt in, the watermark, the document
// correction, the colour mode, the select-preview crop and the board rotation. Worker thread.

#include "pipeline/iimagetansformthread.h"

#include "algorithm/ialgorithmapi.h"
#include "pipeline/iimagetansformthread_p.h"

#include <QPainter>
#include <QTransform>

#include <opencv2/core.hpp>

void IImageTansformThread::processVisualizer(const VisualizerData &job)
{
    // The order of steps matters: the border corners refer to the composed frame, previewRect to
    // the picture after correction, and the rotation comes last so that it does not shift either.
    if (job.image.isNull()) {
        failCapture();
        return;
    }
    // Painting on a canvas with alpha leaves job.image untouched and works for source formats that
    // cannot be painted on. The overlay is drawn unscaled, so it must match the frame's pixels.
    QImage picture(job.image.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawImage(0, 0, job.image);
        if (!job.overlay.isNull())
            painter.drawImage(0, 0, job.overlay);
    }
    // Drawn before any correction, crop or rotation, so it turns with the picture.
    picture = addWatermark(picture, job.watermark, current.cameraWidth);

    // An angle of exactly -1 marks a job without a border.
    const bool hasBorder = job.autoEdge.angle != -1.0;
    if (hasBorder || job.colorMode != COLOR_MODE_COLOR) {
        cv::Mat mat = IOpencvApi::cvImage2Mat(picture);
        if (hasBorder) {
            mat = TrapezoidalTrim(mat, job.autoEdge, job.scaleX, job.scaleY);
            if (mat.empty()) {
                failCapture(NoPage);
                return;
            }
        }
        if (mat.channels() == 4)
            cv::cvtColor(mat, mat, cv::COLOR_BGRA2BGR);
        if (job.colorMode == COLOR_MODE_GREY)
            mat = IOpencvApi::cvGrayscaleImage(mat);
        else if (job.colorMode == COLOR_MODE_BLACKWHITE)
            mat = IAlgorithmApi::cvImagePattern_BlackWhite(mat);
        // The copy owns its pixels, so picture outlives mat, which ends with this block.
        picture = mat.empty() ? QImage() : IOpencvApi::cvMat2Image(mat).copy();
    }
    // Clipped to the picture, because QImage::copy would otherwise pad the parts outside it.
    if (!job.previewRect.isNull())
        picture = picture.copy(job.previewRect & picture.rect());
    if (job.rotation != 0 && !picture.isNull())
        picture = picture.transformed(QTransform().rotate(job.rotation), Qt::FastTransformation);
    if (picture.isNull()) {
        failCapture();
        return;
    }

    // An unsaved capture is sent at full size with an empty path; a saved one as a thumbnail, and
    // only after the write succeeded.
    if (!job.saveFile) {
        emit sgVisualizerImage(picture, QString());
        return;
    }
    const QString path = savePath(current, pipeline::formatOf(job.photoFormat), QString(), false);
    const QString saved = saveCapture(pipeline::opaqueMat(picture), path);
    if (!saved.isEmpty())
        emit sgVisualizerImage(thumbnail(picture), saved);
}
