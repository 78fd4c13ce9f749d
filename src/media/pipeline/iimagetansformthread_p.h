#pragma once

// Helpers shared by the capture steps of the image pipeline. Worker thread.

#include "opencv/iopencvapi.h"

#include <QImage>
#include <QRectF>
#include <QString>

#include <opencv2/imgproc.hpp>

namespace pipeline {

inline QString formatOf(const QString &photoFormat)
{
    return photoFormat.isEmpty() ? QStringLiteral("jpg") : photoFormat;
}

// Matrix of a picture without alpha: BGR, or one channel for grey pictures.
inline cv::Mat opaqueMat(const QImage &image)
{
    cv::Mat mat = image.isNull() ? cv::Mat() : IOpencvApi::cvImage2Mat(image);
    if (mat.channels() == 4)
        cv::cvtColor(mat, mat, cv::COLOR_BGRA2BGR);
    return mat;
}

// Three-channel BGR matrix of a camera frame; empty when it can't be converted.
inline cv::Mat bgrOf(const QImage &image)
{
    cv::Mat mat = opaqueMat(image);
    if (mat.channels() == 1)
        cv::cvtColor(mat, mat, cv::COLOR_GRAY2BGR);
    return mat;
}

// OpenCV's rotation code for a clockwise angle of 90, 180 or 270 degrees; -1 for any other
// angle (negative ones included), which is not turned.
inline int rotateCode(int rotation)
{
    const int code = rotation / 90 - 1;
    return rotation % 90 == 0 && code >= 0 && code <= 2 ? code : -1;
}

// path with the last "-l" of its file name turned into "-r" (the folder is left alone); ""
// when the file name holds none. The two pages of a spread share a name this way.
inline QString rightPageName(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const int at = path.lastIndexOf(QLatin1String("-l"));
    if (at <= slash)
        return QString();
    QString right = path;
    right[at + 1] = QLatin1Char('r');
    return right;
}

// A drawn area already scaled to pixels, cut to a cols x rows picture: a side reaching past
// the edge ends one pixel short of it (not flush); empty when the area starts at or beyond
// the edge or nothing is left.
inline cv::Rect clampedArea(const QRectF &area, int cols, int rows)
{
    const double x = area.x(), y = area.y();
    double w = area.width(), h = area.height();
    if (x >= cols || y >= rows)
        return cv::Rect();
    if (x + w > cols)
        w = cols - x - 1;
    if (y + h > rows)
        h = rows - y - 1;
    const cv::Rect rect { int(x), int(y), int(w), int(h) };
    return rect.width >= 1 && rect.height >= 1 ? rect : cv::Rect();
}

} // namespace pipeline
