#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QWidget>

class IKitApplication;
class QLabel;

// Reading aid over the whole Visualizer page: a ruler (a bar following the pointer with a
// yellow band above it and, on a left click, a window showing the camera picture under the
// pointer twice as large) or a reading window (the page blacked out except a strip above the
// pointer). Every setFrameVisible(true) advances hidden -> ruler -> window -> hidden; the right
// button cycles the band's or strip's height. While shown it takes the page's mouse events
// that don't fall on the page's controls. GUI thread only.
class IReadAssistFrame : public QWidget
{
    Q_OBJECT
public:
    IReadAssistFrame(IKitApplication *app, QWidget *parent = nullptr);
    virtual void setFrameVisible(const bool &visible);
    bool isNeedZoom() const;
    // Fills the magnifier from a camera frame as the camera delivered it.
    void setZoomPicture(const QImage &frame);
    void adjustSizex() { }

    // 0 hidden, 1 ruler, 2 reading window.
    int mode() const { return m_mode; }
    int lineY() const { return m_lineY; }
    int bandHeight() const { return m_band; }
    // Null until the first left click in the ruler.
    QLabel *magnifier() const { return m_label; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void toggleMagnifier();
    void placeMagnifier();

    IKitApplication *m_app = nullptr;
    int m_mode = 0;
    int m_lineY = 0;
    int m_band = 0;
    int m_step = 0;
    QList<int> m_rulerHeights;
    QList<int> m_windowHeights;
    QLabel *m_label = nullptr;
    // The pointer's last position over the frame, in frame coordinates.
    QPoint m_pointer;
};
