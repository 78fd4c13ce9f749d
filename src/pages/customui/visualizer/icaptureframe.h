#pragma once

#include "customui/components/ifreezonewidget.h"

class IKitApplication;
class IIToolButton;
class IVisualizer;

// Partial-capture frame of the Visualizer page: a selection over the live video with Close
// and Select at its lower right corner. While shown, the rest of the window is disabled.
// GUI thread.
class ICaptureFrame : public IFreeZoneWidget
{
    Q_OBJECT
public:
    ICaptureFrame(IKitApplication *app, QWidget *parent = nullptr);

    // Shows (with a fresh centred 800x600 selection) or hides the frame and its buttons;
    // blocks or frees the title bar, the page's strip, bars and "More settings".
    void setFrameVisible(const bool &visible) override;
    virtual void setButtonsVisible(const bool &visible);
    virtual void CreateUI();
    virtual IIToolButton *CreateButton(QVariant id, const QString &tooltip, const QString &icon,
                                       const QString &pressedIcon, int unused, bool checkable,
                                       QSize size, QWidget *parent);
    QWidget *buttons() const { return m_buttons; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void slButtonClick(QVariant id);
    // The Visualizer page: the parent, else the application's.
    IVisualizer *page() const;

    IKitApplication *m_app = nullptr;
    QWidget *m_buttons = nullptr;
};
