#pragma once

#include "kit/icustomwidget.h"

class IKitApplication;
class QHBoxLayout;
class QLabel;

// The button row of the capture dialogs: a dark button 0 of primaryWidth and a light button 1,
// centred, registered in dialog.
QHBoxLayout *captureDialogButtons(ICustomWidget *dialog, const QString &primary, int primaryWidth,
                                  const QString &secondary);

// End of a screen recording or time-lapse: the duration and "Open Directory". GUI thread.
class IRecordVideoFrame : public ICustomWidget
{
    Q_OBJECT
public:
    IRecordVideoFrame(IKitApplication *app, QWidget *parent = nullptr);
    // A screen recording of duration; note (ITimerWidget::soundNote), when given, above the
    // question.
    void setFrameVisible(const QString &duration, const QString &note = QString());
    // A time-lapse video: its playing length and its number of frames.
    void setTimelapseVisible(const QString &length, int frames);
    // A screen recording that stopped on its own after duration: why, and where what was
    // saved of it is (ITimerWidget::failureText).
    void setFailedVisible(const QString &duration, const QString &failure);

    QLabel *headline() const { return m_headline; }
    QLabel *duration() const { return m_duration; }
    QLabel *question() const { return m_question; }

private:
    void showResult(const QString &title, const QString &headline, const QString &duration,
                    const QString &question);

    QLabel *m_headline = nullptr;
    QLabel *m_duration = nullptr;
    QLabel *m_question = nullptr;
};
