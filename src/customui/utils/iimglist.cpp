/*
 * Fills and empties a list of thumbnails in which each item carries its path both as label and as
 * user data.
 */
#include "customui/utils/iimglist.h"

#include <QDebug>

IImgList::IImgList(QWidget *parent) : QListWidget(parent) {}

void IImgList::appendItem(const QImage &thumbnail, const QString &path)
{
    // Passing the list as parent also appends the item and hands over its ownership.
    auto *item = new QListWidgetItem(QIcon(QPixmap::fromImage(thumbnail)), path, this);
    item->setData(Qt::UserRole, path);
}

void IImgList::clearItem(bool flag)
{
    Q_UNUSED(flag);
    qDebug() << "IImgList::clearItem";
    blockSignals(true);
    clear();
    blockSignals(false);
    // Has to follow the unblocking, or this signal would be swallowed as well.
    emit sgCountChange(0, 0);
}
