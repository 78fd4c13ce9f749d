#pragma once

#include "board/item/ipixmapitem.h"

#include <QGraphicsProxyWidget>
#include <QImage>
#include <QLabel>
#include <QOpenGLWidget>

// Paints its picture stretched over the whole widget. GUI thread.
class IOpenglWidget : public QOpenGLWidget
{
public:
    explicit IOpenglWidget(const QSize &size, QWidget *parent = nullptr);
    // Shares the frame's pixels (no copy).
    void setImage(const QImage &image);
    // Detaches from the camera's buffer: the picture becomes a deep copy of itself.
    void runCopyImage();
    void setSize(const QSize &size);
    QImage image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
};

// A video element that shows the frames in an OpenGL widget embedded in the scene; owns its
// widget through the proxy. Needs an OpenGL context. GUI thread.
class IOpenglItem : public QGraphicsProxyWidget, public IAbstractVideoElement
{
    Q_OBJECT
public:
    explicit IOpenglItem(const QSize &size, QGraphicsItem *parent = nullptr);

    bool isOpengl() override { return true; }
    void setImage(const QImage &frame) override;
    void runCopyImage() override;
    // A new widget of size holding the current picture replaces the old one.
    void setSize(const QSize &size) override;
};

// A frameless label showing the camera picture with the board's annotations over it.
class IFullScreenCamera : public QLabel
{
    Q_OBJECT
public:
    explicit IFullScreenCamera(QWidget *parent = nullptr);
    void setBoardRenderImg(const QImage &picture) { m_board = picture; }
    // Turns frame by angle degrees and paints the board picture over it.
    void setPixmapx(const QImage &frame, const double &angle);

signals:
    void sgShutDown();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QImage m_board;
};
