/*
 * Shows frames through an OpenGL widget embedded in the scene, and full screen through a label.
 * IOpenglItem keeps no picture itself: it passes frames and copy requests to the widget its proxy
 * holds, reached through a checked cast. That widget shares the frame's pixels, so their buffer
 * must stay valid until runCopyImage or the next frame.
 */
#include "board/item/iopenglitem.h"

#include <QMouseEvent>
#include <QPainter>

IOpenglWidget::IOpenglWidget(const QSize &size, QWidget *parent)
    : QOpenGLWidget(parent)
{
    setFixedSize(size);
}

void IOpenglWidget::setImage(const QImage &image)
{
    m_image = image;
    update();
}

void IOpenglWidget::runCopyImage()
{
    // copy() allocates new pixels, where a plain assignment would go on sharing the old buffer.
    m_image = m_image.copy();
    update();
}

void IOpenglWidget::setSize(const QSize &size)
{
    setFixedSize(size);
    update();
}

void IOpenglWidget::paintEvent(QPaintEvent *event)
{
    {
        // The inner scope ends this painter before the base class handler runs on the same widget.
        QPainter painter(this);
        painter.drawImage(QRectF(0, 0, width(), height()), m_image,
                          QRectF(0, 0, m_image.width(), m_image.height()));
    }
    QOpenGLWidget::paintEvent(event);
}

IOpenglItem::IOpenglItem(const QSize &size, QGraphicsItem *parent)
    : QGraphicsProxyWidget(parent, Qt::WindowFlags())
{
    setWidget(new IOpenglWidget(size));
}

void IOpenglItem::setImage(const QImage &frame)
{
    auto *w = dynamic_cast<IOpenglWidget *>(widget());
    if (!w)
        return;
    w->setImage(frame);
    update();
}

void IOpenglItem::runCopyImage()
{
    if (auto *w = dynamic_cast<IOpenglWidget *>(widget()))
        w->runCopyImage();
}

void IOpenglItem::setSize(const QSize &size)
{
    QImage kept;
    if (auto *w = dynamic_cast<IOpenglWidget *>(widget()))
        kept = w->image();
    QWidget *old = widget();
    auto *fresh = new IOpenglWidget(size);
    fresh->setImage(kept);
    // setWidget only unembeds the widget it replaces; the old one would go on painting a
    // picture that may point into the camera's buffer.
    setWidget(fresh);
    delete old;
}

IFullScreenCamera::IFullScreenCamera(QWidget *parent)
    : QLabel(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
}

void IFullScreenCamera::setPixmapx(const QImage &frame, const double &angle)
{
    QTransform turn;
    turn.rotate(angle);
    // A quarter turn makes 1920x1080 into 1080x1920, and a slanted angle enlarges the picture to
    // its bounding box. The board picture is drawn below unturned and unscaled, so it has to match
    // the turned frame.
    QImage shown = frame.transformed(turn, Qt::FastTransformation);
    if (shown.format() != QImage::Format_ARGB32_Premultiplied)
        shown = shown.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&shown);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(0, 0, m_board);
    }
    setPixmap(QPixmap::fromImage(shown));
}

void IFullScreenCamera::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    hide();
    emit sgShutDown();
}
