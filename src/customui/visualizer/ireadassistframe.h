#pragma once

#include <QImage>
#include <QWidget>

class IApplication;

// GUI thread.
// Reading aid: every setFrameVisible(true) advances a stage (1, 2, then closed).
class IReadAssistFrame : public QWidget
{
    Q_OBJECT
public:
    IReadAssistFrame(IApplication *app, QWidget *parent = nullptr);
    virtual void setFrameVisible(const bool &visible);
    // 0 closed, 1 and 2 the stages.
    int mode() const { return m_mode; }
    bool isNeedZoom() const { return false; }
    void setZoomPicture(const QImage &) { }
    void adjustSizex() { }

private:
    int m_mode = 0;
};
