#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

class IKitApplication;

// Select preview: a transparent overlay laid over the camera picture on the Visualizer page's
// board. The user drags a rectangle; from then on every frame is cropped to it before the
// board shows it; a click ends the preview. While shown, the page's other view tools are off.
// GUI thread only.
class ISelectPreviewWidget : public QWidget
{
    Q_OBJECT
public:
    ISelectPreviewWidget(IKitApplication *app, QWidget *parent = nullptr);
    // Resets the selection, switches the page's other controls, then setVisible.
    void setFrameVisible(const bool &visible);
    // The frame cropped to the selection while previewing, otherwise the frame itself.
    QImage doSelectPreview(QImage frame);

    // The crop a frame would get: rect in the frame turned by rotation degrees, taken in
    // the frame's own orientation. For quarter turns the rectangle is mapped back into the
    // frame and copied once, pixel for pixel what turning the whole frame, copying and turning
    // back gives; other angles take those three steps.
    static QImage cropRotated(const QImage &frame, const QRect &rect, int rotation);

    QRect selection() const { return m_selection; }
    bool isPreviewing() const { return m_previewing; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    IKitApplication *m_app = nullptr;
    QRect m_selection;
    bool m_pressing = false;
    QPoint m_pressPoint;
    bool m_previewing = false;
};
