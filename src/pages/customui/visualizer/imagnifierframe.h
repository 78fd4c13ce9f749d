#pragma once

#include "kit/icustomwidget.h"

class IKitApplication;
class QLabel;
class QMouseEvent;

// GUI thread.
// Magnifier: a floating window showing the screen around the mouse pointer twice as large.
// It follows the application's mouse moves only while shown: hiding it by any path (its close
// button, the page, an unplug's accept()) drops the connection.
class IMagnifierFrame : public ICustomWidget
{
    Q_OBJECT
public:
    IMagnifierFrame(IKitApplication *app, QWidget *parent = nullptr);
    void setFrameVisible(const bool &visible);
    QLabel *pictureLabel() const { return m_label; }

public slots:
    void slGMouseMoveEvent(QMouseEvent *event);

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void stopFollowing();

    IKitApplication *m_app = nullptr;
    QLabel *m_label = nullptr;
    QMetaObject::Connection m_following;
};
