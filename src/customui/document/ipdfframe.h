#pragma once

#include <QObject>
#include <QStringList>

// The Document page's PDF, TIFF and OFD generator dialog. Stand-in: logs the hand-over.
// GUI thread.
class IPdfFrame : public QObject
{
    Q_OBJECT
public:
    explicit IPdfFrame(QObject *parent = nullptr) : QObject(parent) {}
    // Opens the generator for paths; type 0 is the PDF form.
    void setImages(QStringList paths, int type);
    // True while an export it started runs; the Document page then routes progress here.
    bool isExporting() const { return false; }
    void setScheduleValue(int value);
};
