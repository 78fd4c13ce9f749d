/*
 * Gives the widget-based frames their icons, their drawing of handles and their lock notification.
 * The constructor loads the icons first and derives the frame's margins from their sizes. When
 * painting, a locked frame shows just the lock, while an unlocked one shows the rotation and
 * corner handles that handlePermissions() allows. Lock and unlock change the state in the base
 * class and then, if asked, report each item through sgItemPropertyChanged.
 */
#include "board/item/ielementframe.h"

#include "board/item/ielement.h"
#include "board/item/iframeicons.h"

#include <QPainter>

ICommonElementFrame::ICommonElementFrame(QWidget *parent)
    : IElementFrame(parent)
{
    setAcceptDrops(true);
    setAttribute(Qt::WA_TranslucentBackground);
    const QString lock = QStringLiteral(":/itemframe/lock.svg");
    const QString resize = QStringLiteral(":/itemframe/resize.svg");
    m_lockedIcon = loadPixmapInHighRes(lock);
    m_unlockAreaIcon = loadPixmapInHighRes(lock);
    m_rotateIcon = loadPixmapInHighRes(QStringLiteral(":/itemframe/rotate.svg"));
    for (QPixmap &icon : m_cornerIcons)
        icon = loadPixmapInHighRes(resize);
    for (QPixmap &icon : m_spareIcons)
        icon = m_cornerIcons[0];

    // The margins make room for icons outside the border, so the icons must be loaded by now.
    const double resizeH = m_cornerIcons[0].height();
    increaseTop(resizeH, resizeH, true);
    increaseRight(m_unlockAreaIcon.width(), 4, true);
    increaseBottom(m_unlockAreaIcon.height(), 0, true);
    setControlHandlerSize(m_handleSize);
}

QRectF ICommonElementFrame::getUnlockAread()
{
    const QRectF mid = getBottomMidArea();
    const QSizeF size = m_unlockAreaIcon.size();
    // Centred under the frame, one border width below the top of the middle area. With that area
    // at (100, 200), 20 wide, a border of 10 and an icon 24 wide, the rectangle starts at (98,
    // 210).
    return QRectF(mid.center().x() - size.width() / 2, mid.top() + borderWidth(), size.width(),
                  size.height());
}

void ICommonElementFrame::drawFrameExtension(QPainter *painter)
{
    if (isLocked()) {
        painter->drawPixmap(getUnlockAread().toRect(), m_lockedIcon);
        return;
    }
    bool a[9];
    // a starts uninitialised and relies on handlePermissions() to fill it. Entry 0 is rotation and
    // entries 1 to 4 are the corners.
    handlePermissions(a);
    if (a[0])
        painter->drawPixmap(getRotationArea().toRect(), m_rotateIcon);
    // Clockwise from the top left: corner i is governed by a[i + 1], so this order must match the
    // permissions.
    const QRectF corners[4]
        = { getTopLeftArea(), getTopRightArea(), getBottomRightArea(), getBottomLeftArea() };
    for (int i = 0; i < 4; ++i)
        if (a[i + 1])
            painter->drawPixmap(corners[i].toRect(), m_cornerIcons[i]);
}

void ICommonElementFrame::showFrame(bool show)
{
    // Showing is left to others; this method only hides.
    if (show)
        return;
    hide();
    update();
}

void ICommonElementFrame::notifyItems()
{
    if (!parent())
        return;
    // The cast gives null for an item that is not an IElement, so receivers must expect a null
    // element.
    for (QGraphicsItem *item : qAsConst(m_items))
        emit sgItemPropertyChanged(dynamic_cast<IElement *>(item));
}

void ICommonElementFrame::lock(bool notify)
{
    // The state changes before the signals go out, so receivers already see the frame locked.
    IElementFrame::lock(notify);
    if (notify)
        notifyItems();
}

void ICommonElementFrame::unlock(bool notify)
{
    IElementFrame::unlock(notify);
    if (notify)
        notifyItems();
}

QRectF ICommonElementFrame::enlargeRect(const QRectF &r, const QSizeF &size,
                                        E_EnlargeRectFlag flag) const
{
    // Half the spare room on each axis, so 2 * dx or 2 * dy aligns to the far edge. For r of 100
    // by 60 at the origin and a size of 20 by 20, dx is 40 and dy is 20: Center gives (40, 20) and
    // BottomRight (80, 40). A size larger than r makes them negative, and the result extends
    // beyond r.
    const double dx = (r.width() - size.width()) / 2, dy = (r.height() - size.height()) / 2;
    QPointF topLeft;
    switch (flag) {
    case Center:
        topLeft = r.topLeft() + QPointF(dx, dy);
        break;
    case BottomCenter:
        topLeft = r.topLeft() + QPointF(dx, 2 * dy);
        break;
    case BottomRight:
        topLeft = r.topLeft() + QPointF(2 * dx, 2 * dy);
        break;
    case TopLeft:
        topLeft = r.topLeft();
        break;
    case TopCenter:
        topLeft = r.topLeft() + QPointF(dx, 0);
        break;
    default:
        // An unlisted flag returns r itself, and size is ignored.
        return r;
    }
    return QRectF(topLeft, size);
}
