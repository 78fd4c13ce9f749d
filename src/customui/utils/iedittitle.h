#pragma once

#include "customui/kit/ibaseframe.h"

class IApplication;
class QLabel;

// Title bar of the main window: page tabs and window buttons. GUI thread.
class IEditTitle : public IBaseFrame
{
    Q_OBJECT
public:
    enum ButtonId : int { Minimize = 100, Close = 101 };

    IEditTitle(IApplication *app, QWidget *parent = nullptr);

    // Enables or disables the four page tabs together.
    void setButtonEnable(const bool &enable);
    // Checks the tab of page token (0..3); other values do nothing.
    void switchPage(int token);

signals:
    void sgMove();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void slButtonClick(bool checked, QVariant id);

    QPoint m_pressPos;
    bool m_moving = false;
};
