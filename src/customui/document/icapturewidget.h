#pragma once

#include "customui/kit/ibaseframe.h"

#include <QList>
#include <QRect>
#include <QStringList>

class IApplication;

// Cropping page of the batch panel (page 2): margins for the selected pictures. GUI thread.
class ICaptureWidget : public IBaseFrame
{
    Q_OBJECT
public:
    ICaptureWidget(IApplication *app, QWidget *parent = nullptr);

    // 0 blank the margins white, 1 cut them off.
    int captureFlag() const { return m_flag; }
    // One margin set per selected entry: [first picture, second picture].
    QList<QList<QRect>> captureRects() const { return m_rects; }
    void initData();
    // The current entry's two paths; the page sends its margins for them.
    void setCurrentCapture(QStringList paths);
    // A crop line dragged on the canvas: its margin in stored-picture pixels.
    void syncCaptureValue(int type, double value, bool first, bool all);

signals:
    void sgCaptureChange(QStringList paths, QList<QRect> rects, QRect all, QRect all2);

private:
    int m_flag = 0;
    QList<QList<QRect>> m_rects;
};
