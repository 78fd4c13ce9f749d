#pragma once

#include <QImage>
#include <QListWidget>

// The Document page's file list. GUI thread.
class IImgList : public QListWidget
{
    Q_OBJECT
public:
    explicit IImgList(QWidget *parent = nullptr);

    void appendItem(const QImage &thumbnail, const QString &path);
    // Removes every item with signals blocked, then reports an empty list.
    void clearItem(bool flag);

signals:
    void sgCountChange(int count, int selected);
};
