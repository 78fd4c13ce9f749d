// Shared steps of the capture processing. Worker thread.

#include "iimagetansformthread.h"

QImage IImageTansformThread::thumbnail(const QImage &image) const
{
    const int side = int(150 * current.squareRate);
    return image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}
