// Cutting, straightening and storing pictures: watermarks, rotation, card and perspective
// trims, the Scanner colour modes with the two-sided certificate, and SaveMat with the pairing
// of book pages. Worker thread, except the static helpers (any thread).

#include "pipeline/iimagetansformthread.h"

#include "algorithm/ialgorithmapi.h"
#include "app/iappstate.h"
#include "opencv/iopencvapi.h"

#include <QPainter>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;

// src in the type of like (channels by colour conversion, then depth).
cv::Mat convertToTypeOf(const cv::Mat &src, const cv::Mat &like)
{
    if (src.type() == like.type())
        return src;
    cv::Mat out = src;
    const int from = src.channels(), to = like.channels();
    if (from != to) {
        int code = -1;
        if (from == 1)
            code = to == 4 ? cv::COLOR_GRAY2BGRA : cv::COLOR_GRAY2BGR;
        else if (from == 3)
            code = to == 4 ? cv::COLOR_BGR2BGRA : cv::COLOR_BGR2GRAY;
        else if (from == 4)
            code = to == 3 ? cv::COLOR_BGRA2BGR : cv::COLOR_BGRA2GRAY;
        if (code < 0)
            return cv::Mat();
        cv::cvtColor(src, out, code);
    }
    if (out.depth() != like.depth())
        out.convertTo(out, like.depth());
    return out;
}

// Maps the stored position number to Qt alignment flags. An unknown number gives 0, which no
// listed position yields, so addWatermark reads 0 as "draw nothing".
int alignment(int position)
{
    switch (position) {
    case 0:
        return Qt::AlignCenter;
    case 1:
        return Qt::AlignLeft | Qt::AlignBottom;
    case 2:
        return Qt::AlignRight | Qt::AlignBottom;
    case 3:
        return Qt::AlignLeft | Qt::AlignTop;
    case 4:
        return Qt::AlignRight | Qt::AlignTop;
    default:
        return 0;
    }
}

} // namespace

// ---- watermarks ----------------------------------------------------------------------------

QImage IImageTansformThread::addWatermark(QImage image, WatermarkData watermark, int cameraWidth)
{
    const int align = alignment(watermark.position);
    // Indexed and mono pictures cannot be painted on: they keep no watermark.
    if (watermark.text.isEmpty() || image.isNull() || align == 0
        || image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono
        || image.format() == QImage::Format_MonoLSB)
        return image;
    QFont font = watermark.font;
    // The font size is meant for a picture cameraWidth pixels wide and follows the real width: 24
    // points with a camera width of 4000 become 12 on a picture 2000 wide. Qt reports a point size
    // of -1 for a font set in pixels, hence the second branch. The floor of 1 is there because Qt
    // refuses sizes of zero or less.
    if (cameraWidth > 0) {
        const double factor = double(image.width()) / cameraWidth;
        if (font.pointSizeF() > 0)
            font.setPointSizeF(std::max(1.0, font.pointSizeF() * factor));
        else if (font.pixelSize() > 0)
            font.setPixelSize(std::max(1, int(font.pixelSize() * factor)));
    }
    QPainter painter(&image);
    painter.setPen(watermark.color);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, image.width(), image.height()), align, watermark.text);
    // Ended by hand, since the painter would otherwise still be active on image while the return
    // value is made from it.
    painter.end();
    return image;
}

cv::Mat IImageTansformThread::addWatermark(cv::Mat mat, WatermarkData watermark, int cameraWidth)
{
    // A single-channel mat comes back unmarked. Callers that want a watermark on a grey or
    // black-and-white result must therefore draw it before converting.
    if (watermark.text.isEmpty() || mat.empty() || mat.channels() == 1)
        return mat;
    const QImage painted = addWatermark(IOpencvApi::cvMat2Image(mat), watermark, cameraWidth);
    if (painted.isNull())
        return mat;
    // The clone owns its pixels, so the result does not depend on painted, which ends with this
    // call.
    return IOpencvApi::cvImage2Mat(painted).clone();
}

QImage IImageTansformThread::addWatermark(QImage image, WatermarkData watermark)
{
    // Without a given width, the camera's current resolution is the reference for the font size.
    return addWatermark(image, watermark, appState().camera.resolution.size.width());
}

cv::Mat IImageTansformThread::addWatermark(cv::Mat mat, WatermarkData watermark)
{
    return addWatermark(mat, watermark, appState().camera.resolution.size.width());
}

// ---- geometry --------------------------------------------------------------------------------

cv::Mat IImageTansformThread::rotateImage(cv::Mat src, double angle)
{
    // Turns clockwise for a positive angle, as OpenCV counts counter-clockwise and gets -angle.
    // The canvas grows to hold the whole turned picture: 400x200 at 90 degrees has s = 1 and c
    // practically 0, which gives 200x400.
    if (src.empty())
        return cv::Mat();
    const double a = -kPi * angle / 180;
    const double s = std::fabs(std::sin(a)), c = std::fabs(std::cos(a));
    cv::Mat matrix = cv::getRotationMatrix2D(cv::Point2f(float(src.cols / 2), float(src.rows / 2)),
                                             -angle, 1.0);
    const int width = int(c * src.cols + s * src.rows);
    const int height = int(c * src.rows + s * src.cols);
    // The matrix turns about the old centre; this shift brings that centre to the middle of the
    // new canvas. For 400x200 turned into 200x400 it is -100 and +100, moving (200, 100) to (100,
    // 200). BorderTrim repeats the same offsets, so both must change together.
    matrix.at<double>(0, 2) += (width - src.cols) / 2;
    matrix.at<double>(1, 2) += (height - src.rows) / 2;
    // The corners a turn uncovers: white, transparent where the picture has alpha.
    const double white = src.depth() == CV_16U ? 65535 : src.depth() == CV_32F ? 1 : 255;
    cv::Mat dst;
    cv::warpAffine(src, dst, matrix, cv::Size(width, height), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                   cv::Scalar(white, white, white, 0));
    return dst;
}

QRectF IImageTansformThread::scaleRect(QRectF rect, double sx, double sy)
{
    // A negative origin is set to 0 while width and height are only scaled, so the far edge moves
    // too: (-10, 5, 100, 50) at scale 2 becomes (0, 10, 200, 100).
    return QRectF(rect.x() < 0 ? 0 : rect.x() * sx, rect.y() < 0 ? 0 : rect.y() * sy,
                  rect.width() * sx, rect.height() * sy);
}

QPointF IImageTansformThread::scalePoint(QPointF point, double sx, double sy)
{
    return QPointF(point.x() * sx, point.y() * sy);
}

QPoint IImageTansformThread::limitMaxMin(QPointF point, int minX, int maxX, int minY, int maxY)
{
    // The limits themselves are excluded: with 0 and 100, a value of 0 becomes 1 and 100 becomes
    // 99. Fractions are cut off at the end, so 99.5 also gives 99.
    if (point.x() <= minX)
        point.setX(minX + 1);
    else if (point.x() >= maxX)
        point.setX(maxX - 1);
    if (point.y() <= minY)
        point.setY(minY + 1);
    else if (point.y() >= maxY)
        point.setY(maxY - 1);
    return QPoint(int(point.x()), int(point.y()));
}

cv::Mat IImageTansformThread::BorderTrim(cv::Mat src, AutoEdgeData border, QSize size, double sx,
                                         double sy)
{
    // Straightens a tilted card in three steps: cut out the box around its corners, turn that box
    // by border.angle, then crop the card at the place where corner 1 has landed. Corner 1 must be
    // the one that ends up top left; the distance from corner 0 to corner 2 is taken as the width
    // and from 0 to 1 as the height. An empty Mat means that there was nothing to cut.
    if (src.empty() || border.points.size() < 4)
        return cv::Mat();
    QPointF p[4];
    std::vector<cv::Point> clamped;
    for (int i = 0; i < 4; ++i) {
        p[i] = scalePoint(border.points.at(i), sx, sy);
        // Only the box is built from the limited corners. p keeps the unlimited ones, which the
        // position and size of the crop are computed from, so a card reaching over the edge keeps
        // its true proportions until the final limits.
        double x = p[i].x(), y = p[i].y();
        if (x <= 0)
            x = 1;
        else if (x >= size.width())
            x = size.width() - 1;
        if (y <= 0)
            y = 1;
        else if (y >= size.height())
            y = size.height() - 1;
        clamped.emplace_back(int(x), int(y));
    }
    // The capture size may exceed the source: keep the box inside it.
    const cv::Rect box = cv::boundingRect(clamped) & cv::Rect(0, 0, src.cols, src.rows);
    if (box.empty())
        return cv::Mat();
    const cv::Mat sub = src(box);
    const cv::Mat turned = rotateImage(sub, border.angle);

    // Corner 1 goes from source to box coordinates by subtracting box.x and box.y, then to the
    // enlarged canvas by adding half the growth. x1 and y1 are thus its place on the canvas before
    // the turn.
    const int x1 = int(((turned.cols - sub.cols) / 2 - box.x) + p[1].x());
    const int y1 = int(p[1].y() + ((turned.rows - sub.rows) / 2 - box.y));
    const double a = border.angle * kPi / 180;
    // The same clockwise turn about the canvas centre that rotateImage gave the pixels, now
    // applied to the corner; (u, v) is the top left of the straightened card. Rounding or a corner
    // outside the picture can make it negative, hence the floor of 0.
    const int dx = x1 - turned.cols / 2, dy = y1 - turned.rows / 2;
    const int u = std::max(0, int(dx * std::cos(a) - dy * std::sin(a) + turned.cols / 2));
    const int v = std::max(0, int(dy * std::cos(a) + dx * std::sin(a) + turned.rows / 2));
    double w = std::hypot(p[2].x() - p[0].x(), p[2].y() - p[0].y());
    double h = std::hypot(p[1].x() - p[0].x(), p[1].y() - p[0].y());
    // The card must not reach past the canvas: with u = 30, a width of 380 on a canvas 400 wide is
    // cut to 370.
    if (u + w > turned.cols)
        w = turned.cols - u;
    if (v + h > turned.rows)
        h = turned.rows - v;
    const cv::Rect crop = cv::Rect(u, v, int(w), int(h)) & cv::Rect(0, 0, turned.cols, turned.rows);
    if (crop.empty())
        return cv::Mat();
    cv::Mat card = turned(crop);
    // Above 45 degrees the clockwise turn is followed by a quarter turn back, so the card ends up
    // turned by the smaller angle: 60 degrees becomes 30 counter-clockwise.
    if (border.angle > 45)
        card = rotateImage(card, -90);
    return card;
}

cv::Mat IImageTansformThread::TrapezoidalTrim(cv::Mat src, AutoEdgeData border, qreal sx, qreal sy)
{
    // Corrects perspective from four corners that are scaled to the pixels of src and cut to whole
    // numbers. Unlike BorderTrim, it does not limit them to the picture.
    if (border.points.size() < 4) {
        qCInfo(lcPipeline) << "perspective trim: the border has no four corners";
        return cv::Mat();
    }
    cv::Point quad[4];
    for (int i = 0; i < 4; ++i)
        quad[i] = cv::Point(int(border.points.at(i).x() * sx), int(border.points.at(i).y() * sy));
    qCDebug(lcPipeline) << "TrapezoidalTrim scale:" << sx << sy;
    // Diagnostic output: the uncorrected input under a fixed name, replaced by the next trim that
    // writes to the same folder.
    if (current.save3photo) {
        writePicture(src, current.photoSavePath + QStringLiteral("CorrectQuad.bmp"), current,
                     WriteMode::Replace);
        qCDebug(lcPipeline).noquote() << QStringLiteral("postion: %1 %2 %3 %4 %5 %6 %7 %8")
                                             .arg(quad[0].x)
                                             .arg(quad[0].y)
                                             .arg(quad[1].x)
                                             .arg(quad[1].y)
                                             .arg(quad[2].x)
                                             .arg(quad[2].y)
                                             .arg(quad[3].x)
                                             .arg(quad[3].y);
    }
    cv::Mat dst;
    // The code is only logged. Callers judge the result by whether the returned Mat is empty.
    const int code = IAlgorithmApi::cvCorrectQuad(src, dst, quad);
    qCDebug(lcPipeline) << "perspective trim: code" << code << (code == -1 ? "(no picture)" : "")
                        << dst.cols << dst.rows;
    return dst;
}

// ---- Scanner saving ----------------------------------------------------------------------------

void IImageTansformThread::SaveScannerImage(int colorMode, WatermarkData watermark,
                                            const QString &path, cv::Mat image, int side)
{
    // Applies the colour mode, then stores, holds or joins by side: -1 and 2 store a picture of
    // its own, 0 holds the first side, 1 joins the second to it. An empty picture skips the colour
    // mode but still reaches the second switch, where SaveMat or holdFirstSide reports the
    // failure.
    cv::Mat picture = image;
    if (!picture.empty()) {
        switch (colorMode) {
        case COLOR_MODE_GREY:
            // Watermark before the conversion; SaveMat then has nothing more to draw.
            picture = IOpencvApi::cvGrayscaleImage(
                addWatermark(picture, watermark, current.cameraWidth));
            watermark.text.clear();
            break;
        case COLOR_MODE_BLACKWHITE:
            picture = addWatermark(picture, watermark, current.cameraWidth);
            if (picture.channels() == 4)
                cv::cvtColor(picture, picture, cv::COLOR_BGRA2BGR);
            picture = IAlgorithmApi::cvImagePattern_BlackWhite(picture);
            watermark.text.clear();
            break;
        // The watermark text is kept here, unlike in the two modes above, so SaveMat draws it over
        // the finished result if that has more than one channel.
        case COLOR_MODE_STAMP:
            if (picture.channels() == 4)
                cv::cvtColor(picture, picture, cv::COLOR_BGRA2BGR);
            picture = IAlgorithmApi::cvImagePattern_Seal(picture);
            break;
        default:
            break;
        }
    }

    // Read once, so the choice of side and the join below work with the same setting.
    const int merge = scanMerge;
    // Without joining no side is held: each is stored on its own.
    if ((side == 0 || side == 1) && merge == 0)
        side = 2;
    switch (side) {
    case -1:
    case 2:
        SaveMat(picture, path, watermark);
        break;
    case 0:
        holdFirstSide(picture, path);
        break;
    case 1:
        // In the modes that leave the text to SaveMat, the watermark is drawn once across the
        // joined picture; in grey and black-and-white each side already carries its own.
        SaveMat(joinHeldSide(picture, merge), path, watermark);
        break;
    default:
        break;
    }
}

cv::Mat IImageTansformThread::joinCertificateSides(const cv::Mat &second, int merge) const
{
    // The first side takes the type of the second, because copyTo into a part of the canvas writes
    // there only when the types match; otherwise it would allocate a separate Mat and leave the
    // canvas black.
    const cv::Mat first = certificateFirstSide->empty() || second.empty()
        ? cv::Mat()
        : convertToTypeOf(*certificateFirstSide, second);
    if (first.empty())
        return second;
    cv::Mat canvas;
    // 1 puts the first side above the second, 2 puts it to the left. Sides of 600x400 and 500x420
    // give 600x820 or 1100x420. What the smaller side does not cover stays zero.
    if (merge == 1) {
        canvas = cv::Mat::zeros(first.rows + second.rows, std::max(first.cols, second.cols),
                                second.type());
        first.copyTo(canvas(cv::Rect(0, 0, first.cols, first.rows)));
        second.copyTo(canvas(cv::Rect(0, first.rows, second.cols, second.rows)));
    } else if (merge == 2) {
        canvas = cv::Mat::zeros(std::max(first.rows, second.rows), first.cols + second.cols,
                                second.type());
        first.copyTo(canvas(cv::Rect(0, 0, first.cols, first.rows)));
        second.copyTo(canvas(cv::Rect(first.cols, 0, second.cols, second.rows)));
    }
    return canvas;
}

void IImageTansformThread::holdFirstSide(const cv::Mat &side, const QString &path)
{
    // A failed first side leaves a side held earlier as it was.
    if (side.empty()) {
        failCapture();
        return;
    }
    *certificateFirstSide = side.clone();
    // This side gets no file of its own, so the number taken for path is returned, and -1 notes
    // that the capture has none.
    giveBackFileNumber(path);
    current.allocatedNumber = -1;
    emit sgNotice(FirstSideStored);
}

cv::Mat IImageTansformThread::joinHeldSide(const cv::Mat &second, int merge)
{
    // A held side serves one join only. The result is a new canvas or second itself, so the
    // release does not touch it.
    const cv::Mat joined = joinCertificateSides(second, merge);
    certificateFirstSide->release();
    return joined;
}

// Writes one page and reports it with a reduced picture. In a book spread the first page is
// written but its signal waits for the second, so both arrive together. Every failure ends the
// spread, so a later picture is not paired with a stale page.
void IImageTansformThread::SaveMat(cv::Mat page, const QString &path, WatermarkData watermark)
{
    // The spread is done with: no page expected, none held.
    const auto endSpread = [this] {
        expectLeftPage = expectRightPage = false;
        heldPageImage = QImage();
        heldPagePath.clear();
    };
    QImage picture = page.empty() ? QImage() : IOpencvApi::cvMat2Image(page);
    if (picture.isNull()) {
        failCapture();
        endSpread();
        return;
    }
    cv::Mat toWrite = page;
    if (!watermark.text.isEmpty() && page.channels() != 1) {
        picture = addWatermark(picture, watermark, current.cameraWidth);
        toWrite = IOpencvApi::cvImage2Mat(picture);
    }

    // The sizes are bounds that the picture is fitted into with its proportions kept. A rate of
    // 1.5 gives t = 225, so a single page fits 225x225 and each page of a spread 112x225; a
    // preview uses 1500x1125 for both.
    const double rate = current.squareRate;
    const int t = int(150 * rate);
    const bool preview = scanPreview;
    const QSize single = preview ? QSize(int(1000 * rate), int(750 * rate)) : QSize(t, t);
    const QSize half = preview ? single : QSize(t / 2, t);
    auto scaled = [](const QImage &image, const QSize &size) {
        return image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    };

    // A rescan shown for approval replaces its target only with the original kept aside.
    if (preview && current.replaceTargets.contains(path) && !keepOriginal(path)) {
        emit sgSaveError(
            path,
            QStringLiteral("the picture to replace cannot be kept until the rescan is accepted"));
        failCapture();
        endSpread();
        return;
    }
    // Result signals follow the write, so the file is in place when the page gets it.
    const QString saved = saveCapture(toWrite, path);
    // The second page could not be stored, but the held one is already on disk and is reported
    // alone.
    if (saved.isEmpty()) {
        if (!heldPagePath.isEmpty())
            emit sgScannerImage(scaled(heldPageImage, single), heldPagePath);
        endSpread();
        return;
    }
    // Both flags set means the first page of a spread. Clearing one makes the next call the second
    // page. The deep copy keeps the picture alive after page and its buffer are gone.
    if (expectLeftPage && expectRightPage) {
        expectLeftPage = false;
        heldPageImage = picture.copy();
        heldPagePath = saved;
        return;
    }
    if (heldPagePath.isEmpty())
        emit sgScannerImage(scaled(picture, single), saved);
    else
        emit sgScannerImage(scaled(heldPageImage, half), heldPagePath, scaled(picture, half),
                            saved);
    endSpread();
}
