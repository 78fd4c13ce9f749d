#pragma once

#include <QObject>
#include <QStringList>

// The Document page's text recognition dialog. Stand-in: logs the hand-over. GUI thread.
class IOcrFrame : public QObject
{
    Q_OBJECT
public:
    explicit IOcrFrame(QObject *parent = nullptr) : QObject(parent) {}
    // Opens the dialog for paths; type 0 Word, 1 Excel, 2 PDF, 3 TXT.
    void setImages(QStringList paths, int type);
};
