#pragma once

#include "customui/kit/icustomwidget.h"

class IApplication;
class QHBoxLayout;
class QLabel;

// The button row of the capture dialogs: a dark button 0 of primaryWidth and a light button 1,
// centred, registered in dialog.
QHBoxLayout *captureDialogButtons(ICustomWidget *dialog, const QString &primary, int primaryWidth,
                                  const QString &secondary);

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
