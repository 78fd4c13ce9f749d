#pragma once

#include "customui/kit/icustomwidget.h"

class IApplication;
class QLabel;

// End of a screen recording or timelapse: the duration and "Open Directory". GUI thread.
class IRecordVideoFrame : public ICustomWidget
{
    Q_OBJECT
public:
    IRecordVideoFrame(IApplication *app, QWidget *parent = nullptr);
    void setFrameVisible(const QString &duration);

private:
    QLabel *m_duration = nullptr;
};
