#pragma once

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <opencv2/core.hpp>

// The picture work of the Document page's batch previews and jobs: one function per tool,
// so that a preview shows exactly what the job writes. Any thread.
namespace IPreviewOps {

// A picture file in colour (BGR, 8 bits); empty when missing, unreadable or too large.
cv::Mat readColour(const QString &path);
// Colour mode (0 colour, 1 black-and-white, 2 grey, 3 stamp seal, 4 ID-card background);
// an empty picture stays empty, alpha (BGRA) is kept. Other modes return the picture unchanged.
cv::Mat filterPicture(int mode, const cv::Mat &picture);
// Colour balance [exposure, hue, saturation, contrast, sharpness], each -10..10.
cv::Mat balancePicture(const QList<int> &values, cv::Mat picture);
// Shrinks a picture to fit into target, keeping its aspect ratio; never enlarges.
cv::Mat fitInto(const cv::Mat &picture, const QSize &target);

// The colour-mode preview of one file: null for an unreadable file or a mode outside 0..4.
QImage filterPreview(int mode, const QString &path);
// The colour-balance preview of one file, reduced to target first.
QImage balancePreview(const QList<int> &values, const QString &path, const QSize &target);

} // namespace IPreviewOps
