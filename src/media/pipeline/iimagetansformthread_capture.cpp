// Shared steps of the capture processing. Worker thread.

#include "pipeline/iimagetansformthread.h"

QImage IImageTansformThread::thumbnail(const QImage &image) const
{
    const int side = int(150 * current.squareRate);
    // A fast step down to twice the size first: smooth scaling of a whole frame is slow.
    const QImage reduced = image.width() > 4 * side || image.height() > 4 * side
        ? image.scaled(2 * side, 2 * side, Qt::KeepAspectRatio, Qt::FastTransformation)
        : image;
    return reduced.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}
