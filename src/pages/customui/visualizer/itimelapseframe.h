#pragma once

#include "kit/icustomwidget.h"

#include <QToolButton>

class IKitApplication;

// Square time button of the time-lapse chooser: the number over a small "S". GUI thread.
class ITimeButton : public QToolButton
{
    Q_OBJECT
public:
    ITimeButton(const QString &number, QWidget *parent = nullptr);
};

// Modal chooser of the time-lapse interval: 5 or 10 seconds. GUI thread.
class ITimelapseFrame : public ICustomWidget
{
    Q_OBJECT
public:
    ITimelapseFrame(IKitApplication *app, QWidget *parent = nullptr);
    // true centres the dialog on its parent (on screen) and runs it modally; false accepts it.
    void setFrameVisible(const bool &visible);
    void CreateUI();
    ITimeButton *timeButton(int seconds) const { return seconds == 5 ? m_five : m_ten; }

signals:
    void sgTimes(int seconds);

private:
    ITimeButton *m_five = nullptr;
    ITimeButton *m_ten = nullptr;
};
