#pragma once

// The edits of the batch picture jobs on one picture: colour mode, crop, rotation, colour
// balance and unified size. Crop and rotation keep the picture's channels and depth (alpha,
// 16 bits); colour mode and balance keep its alpha. Any thread; no state.

#include "pipeline/iimagedata.h"

#include <QImage>
#include <QRect>
#include <QStringList>

#include <opencv2/core.hpp>

namespace batchedits {

// The picture on a page of the unified format fmt; a null picture gives the bare page.
QImage placeOnPage(const QImage &picture, const QStringList &fmt);

// Type 1 keeps the area inside the margins (left, top, right, bottom as x, y, width, height),
// type 0 paints the rest white (opaque); other types leave the picture as it is.
cv::Mat cropPicture(int type, const cv::Mat &picture, const QRect &margins);

// True when the job's settings leave the picture at index of item as it is.
bool leavesUnchanged(BatchKind kind, const DocumentSlots &job, int item, int index);

// The job's edit of the picture at index of item.
cv::Mat editPicture(BatchKind kind, const DocumentSlots &job, int item, int index,
                    const cv::Mat &picture);

} // namespace batchedits
