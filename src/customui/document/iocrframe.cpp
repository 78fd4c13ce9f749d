/*
 * Logs the number of paths and the type, and keeps neither.
 */
#include "customui/document/iocrframe.h"

#include <QDebug>

void IOcrFrame::setImages(QStringList paths, int type)
{
    qDebug() << "IOcrFrame::setImages" << paths.size() << type;
}
