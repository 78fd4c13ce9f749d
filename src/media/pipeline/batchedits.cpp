/*
 * Applies one batch job's settings to one picture at a time. editPicture picks the edit by the
 * job's kind and passes it the settings it needs; leavesUnchanged switches on the same kinds to
 * tell whether those settings amount to no edit. Crop margins are looked up per item and picture,
 * while the other settings hold for the whole job. Nothing is kept between calls.
 */
#include "pipeline/batchedits.h"

#include "opencv/iopencvapi.h"
#include "opencv/ipreviewops.h"
#include "pipeline/iimagetansformthread.h"

#include <QColor>
#include <QPainter>

#include <opencv2/core.hpp>

namespace batchedits {

// fmt is read by position: width and height in millimetres, dpi, page colour, vertical place,
// horizontal place, fit. A missing or non-numeric number reads as 0, so a list without a size or
// dpi yields a null image.
QImage placeOnPage(const QImage &picture, const QStringList &fmt)
{
    const int width = fmt.value(0).toInt();
    const int height = fmt.value(1).toInt();
    const int dpi = fmt.value(2).toInt();
    // Rounded: A4 at 300 dpi is 2480 x 3508.
    const QSize page(qRound(width * dpi / 25.4), qRound(height * dpi / 25.4));
    if (page.width() < 1 || page.height() < 1)
        return QImage();
    QImage result(page, QImage::Format_RGB888);
    result.fill(QColor(fmt.value(3)));
    result.setDotsPerMeterX(int(dpi / 0.0254));
    result.setDotsPerMeterY(int(dpi / 0.0254));
    if (picture.isNull())
        return result;
    // Fit 0 only shrinks a picture that exceeds the page, 1 scales it up or down to fit, and other
    // values stretch it to the page. With 0, 4000 x 3000 on a 2480 x 3508 page becomes 2480 x
    // 1860.
    QSize target = picture.size();
    switch (fmt.value(6).toInt()) {
    case 0:
        if (target.width() > page.width() || target.height() > page.height())
            target.scale(page, Qt::KeepAspectRatio);
        break;
    case 1:
        target.scale(page, Qt::KeepAspectRatio);
        break;
    default:
        target = page;
        break;
    }
    // Choice 0 is the left or top edge, 1 the middle, others the far edge: 1860 rows on a 3508-row
    // page start at 0, 824 or 1648.
    const auto place = [](int choice, int room, int size) {
        return choice == 0 ? 0 : choice == 1 ? (room - size) / 2 : room - size;
    };
    const int x = place(fmt.value(5).toInt(), page.width(), target.width());
    const int y = place(fmt.value(4).toInt(), page.height(), target.height());
    QPainter painter(&result);
    painter.drawImage(QRect(QPoint(x, y), target), picture);
    return result;
}

namespace {

// White in the picture's depth, opaque where it has alpha.
cv::Scalar white(const cv::Mat &picture)
{
    return cv::Scalar::all(picture.depth() == CV_16U       ? 65535.0
                               : picture.depth() == CV_32F ? 1.0
                                                           : 255.0);
}

} // namespace

cv::Mat cropPicture(int type, const cv::Mat &picture, const QRect &margins)
{
    if (type != 0 && type != 1)
        return picture;
    // The margins' width and height are the right and bottom margins, not a size: 1000 columns
    // with x 100 and width 50 keep 850. The intersection clips negative margins to the picture and
    // turns overlapping ones into an empty rectangle.
    const cv::Rect kept
        = cv::Rect(margins.x(), margins.y(), picture.cols - margins.x() - margins.width(),
                   picture.rows - margins.y() - margins.height())
        & cv::Rect(0, 0, picture.cols, picture.rows);
    if (type == 1) {
        if (kept.width < 1 || kept.height < 1)
            return cv::Mat(100, 100, picture.type(), white(picture));
        // Cloned so that the result has its own pixels and doesn't hold the whole picture's
        // buffer.
        return picture(kept).clone();
    }
    cv::Mat out(picture.size(), picture.type(), white(picture));
    if (kept.width > 0 && kept.height > 0)
        picture(kept).copyTo(out(kept));
    return out;
}

namespace {

// Types 1, 2 and 3 add a fixed 90, 270 or 180 to the job's angle; 4 and 5 turn by the angle first,
// then mirror top to bottom or left to right.
cv::Mat rotatePicture(int type, int angle, cv::Mat picture)
{
    switch (type) {
    case 0:
        return angle != 0 ? IImageTansformThread::rotateImage(picture, angle) : picture;
    case 1:
        return IImageTansformThread::rotateImage(picture, angle + 90);
    case 2:
        return IImageTansformThread::rotateImage(picture, angle + 270);
    case 3:
        return IImageTansformThread::rotateImage(picture, angle + 180);
    case 4:
    case 5: {
        cv::Mat turned = angle != 0 ? IImageTansformThread::rotateImage(picture, angle) : picture;
        cv::flip(turned, turned, type == 4 ? 0 : 1);
        return turned;
    }
    default:
        return picture;
    }
}

bool zeroMargins(const QRect &m)
{
    return m.x() == 0 && m.y() == 0 && m.width() == 0 && m.height() == 0;
}

} // namespace

// Rotation needs both type and angle at 0, since types 1 to 5 change the picture even at angle 0.
// An empty list of parameter values counts as unchanged, and Format never does.
bool leavesUnchanged(BatchKind kind, const DocumentSlots &job, int item, int index)
{
    switch (kind) {
    case BatchKind::Filter:
        return job.filterMode == 0;
    case BatchKind::Crop:
        return zeroMargins(job.cropMargins.value(item).value(index));
    case BatchKind::Rotate:
        return job.rotateType == 0 && job.rotateAngle == 0;
    case BatchKind::Parameter:
        for (int value : job.parameterValues)
            if (value != 0)
                return false;
        return true;
    default:
        return false;
    }
}

cv::Mat editPicture(BatchKind kind, const DocumentSlots &job, int item, int index,
                    const cv::Mat &picture)
{
    switch (kind) {
    case BatchKind::Filter:
        return IPreviewOps::filterPicture(job.filterMode, picture);
    case BatchKind::Rotate:
        return rotatePicture(job.rotateType, job.rotateAngle, picture);
    case BatchKind::Parameter:
        return IPreviewOps::balancePicture(job.parameterValues, picture);
    case BatchKind::Crop:
        return cropPicture(job.cropType, picture, job.cropMargins.value(item).value(index));
    case BatchKind::Format:
        return IOpencvApi::cvImage2Mat(
            placeOnPage(IOpencvApi::cvMat2Image(picture), job.unifiedFormat)
                .convertToFormat(QImage::Format_RGB888));
    default:
        return picture;
    }
}

} // namespace batchedits
