/*
 * Logs the path count, type and progress values it is handed, and stores none of them.
 */
#include "customui/document/ipdfframe.h"

#include <QDebug>

void IPdfFrame::setImages(QStringList paths, int type)
{
    qDebug() << "IPdfFrame::setImages" << paths.size() << type;
}

void IPdfFrame::setScheduleValue(int value)
{
    qDebug() << "IPdfFrame::setScheduleValue" << value;
}
