#include "board/item/ipixmapitem.h"

#include "app/iappstate.h"
#include "service/iconfigureservice.h"

#include <QPainter>

IPixmapItem::IPixmapItem(const QSize &displaySize, QGraphicsItem *parent)
    : QGraphicsPixmapItem(parent)
    , m_displaySize(displaySize)
{
    // No cache: the picture changes with every frame, so a cache would be painted anew each
    // time and then painted again onto the view, and its first one costs a view-sized pixmap.
    setCacheMode(QGraphicsItem::NoCache);
    setFlag(QGraphicsItem::ItemSendsGeometryChanges, false);
}

void IPixmapItem::setImage(const QImage &frame)
{
    if (frame.size() != m_image.size())
        prepareGeometryChange();
    // Shared, not copied: the cameras hand out each frame in a buffer of its own and never
    // write to it again, and a copy would cost a full pass over the frame on the GUI thread
    // for every frame, and a fresh frame-sized buffer for the first one.
    m_image = frame;
    update();
}

void IPixmapItem::runCopyImage()
{
    prepareGeometryChange();
    m_image = QImage();
    update();
}

void IPixmapItem::setSize(const QSize &displaySize)
{
    prepareGeometryChange();
    m_displaySize = displaySize;
    update();
}

QRectF IPixmapItem::boundingRect() const
{
    if (m_image.isNull() || m_image.size().isEmpty())
        return QRectF(QPointF(0, 0), QSizeF(m_displaySize));
    return QRectF(QPointF(0, 0), QSizeF(m_image.size().scaled(m_displaySize, Qt::KeepAspectRatio)));
}

void IPixmapItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    if (m_image.isNull())
        return;
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QRectF rect = boundingRect();
    painter->drawImage(rect, m_image, QRectF(0, 0, m_image.width(), m_image.height()));
    QGraphicsPixmapItem::paint(painter, option, widget);
    if (appSettings().watermarkEnable)
        paintWatermark(painter, rect);
}

void IPixmapItem::paintWatermark(QPainter *painter, const QRectF &rect)
{
    QFont font;
    QColor color;
    int position = 0;
    const QString text = IConfigureService::instance()->watermarkContent(font, color, position);
    if (text.isEmpty())
        return;
    int flags = 0;
    switch (position) {
    case 0:
        flags = Qt::AlignHCenter | Qt::AlignVCenter;
        break;
    case 1:
        flags = Qt::AlignLeft | Qt::AlignBottom;
        break;
    case 2:
        flags = Qt::AlignRight | Qt::AlignBottom;
        break;
    case 3:
        flags = Qt::AlignLeft | Qt::AlignTop;
        break;
    case 4:
        flags = Qt::AlignRight | Qt::AlignTop;
        break;
    default:
        return;
    }
    // Same proportion to the picture width as the saved picture gets; a camera resolution
    // of width 0 (none opened yet) keeps the configured size instead of dividing by zero.
    const int resolutionWidth = appState().camera.resolution.size.width();
    if (resolutionWidth > 0)
        font.setPointSizeF(font.pointSizeF() * rect.width() / resolutionWidth);
    painter->setPen(color);
    painter->setFont(font);
    painter->drawText(rect, flags, text);
}

void IPixmapItem::rotatex(double angle)
{
    setTransformOriginPoint(boundingRect().center());
    setRotation(angle);
}
