#include "customui/document/ipdfframe.h"

#include <QDebug>

void IPdfFrame::setImages(QStringList paths, int type)
{
    qDebug() << "IPdfFrame::setImages" << paths.size() << type;
}
