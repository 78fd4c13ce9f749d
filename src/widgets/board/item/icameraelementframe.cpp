/*
 * Adds a strip with Lock and Delete buttons to the common element frame and keeps a dragged frame
 * within the camera picture. The strip is a child of the frame's parent, not of the frame, so it
 * does not follow the frame by itself: showFrame() places and shows it, and the two transform
 * handlers hide it during a change and bring it back afterwards. Clamping is done by passing the
 * base class a mouse event with a corrected position.
 */
#include "board/item/ielementframe.h"

#include "board/iboard.h"
#include "board/item/iframeicons.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QMouseEvent>
#include <QToolButton>

// A parent that is not an IBoard leaves m_board null, and drags then go to the base class
// unclamped.
ICameraElementFrame::ICameraElementFrame(QWidget *parent)
    : ICommonElementFrame(parent)
    , m_board(qobject_cast<IBoard *>(parent))
    , m_menu(new QWidget(parent))
{
    QToolButton *lockButton
        = createToolButton(tr("Lock"), QStringLiteral(":/itemframe/unlock.svg"), QSize(28, 28));
    QToolButton *deleteButton
        = createToolButton(tr("Delete"), QStringLiteral(":/itemframe/exit.svg"), QSize(28, 28));
    lockButton->setCursor(Qt::ArrowCursor);
    deleteButton->setCursor(Qt::ArrowCursor);
    lockButton->setObjectName(QStringLiteral("lockButton"));
    deleteButton->setObjectName(QStringLiteral("deleteButton"));
    connect(lockButton, &QToolButton::clicked, this, &ICameraElementFrame::onLock);
    connect(deleteButton, &QToolButton::clicked, this, &ICameraElementFrame::onDelete);
    const int side = int(24 * IGSQUARERATE);
    // Replaces the icon set by the base constructor. getUnlockAread() takes its size from this
    // pixmap, so it also decides how large the lock is drawn.
    m_unlockAreaIcon = QIcon(QStringLiteral(":/itemframe/lock2.svg")).pixmap(QSize(side, side));

    auto *layout = new QHBoxLayout(m_menu);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lockButton);
    layout->addWidget(deleteButton);
    m_menu->adjustSize();
    m_menu->hide();
    connect(this, &IElementFrame::transformBeforeChanged, this,
            &ICameraElementFrame::onTransformBeforeChanged);
    connect(this, &IElementFrame::transformAfterChanged, this,
            &ICameraElementFrame::onTransformAfterChanged);
}

void ICameraElementFrame::placeMenu()
{
    const int b = int(borderWidth()), pad = int(5 * IGSQUARERATE);
    const int mw = m_menu->sizeHint().width();
    // The strip's right edge ends pad short of the inner edge of the right border. With m_frameW
    // 300, b 10, pad 5 and mw 60 it starts at 245 and ends at 305, while the border starts at 310.
    m_menu->move(pos().x() + int(m_frameW + 2 * b - mw - b - pad),
                 pos().y() + int(b + m_marginTop + pad));
}

void ICameraElementFrame::showFrame(bool show)
{
    ICommonElementFrame::showFrame(show);
    // The base call acts only on hiding, so the strip is handled here; a locked frame gets none.
    if (show && !isLocked()) {
        placeMenu();
        m_menu->show();
        m_menu->raise();
    } else {
        m_menu->hide();
    }
}

void ICameraElementFrame::unlock(bool notify)
{
    ICommonElementFrame::unlock(notify);
    m_menu->show();
}

void ICameraElementFrame::onLock()
{
    m_menu->hide();
    lock(true);
}

void ICameraElementFrame::onDelete()
{
    showFrame(false);
    emit sgDelete();
}

void ICameraElementFrame::onTransformBeforeChanged()
{
    if (m_rotating || m_scaling || m_translating) {
        // Tells onTransformAfterChanged() to bring the strip back; a change with none of the three
        // flags set leaves it alone.
        m_menuHidden = true;
        m_menu->hide();
    }
}

void ICameraElementFrame::onTransformAfterChanged(QSet<QGraphicsItem *>)
{
    update();
    placeMenu();
    if (m_menuHidden) {
        m_menuHidden = false;
        m_menu->show();
    }
}

void ICameraElementFrame::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton) {
        m_drag = true;
        const QPoint p = e->localPos().toPoint();
        m_pressX = p.x();
        m_pressY = p.y();
    }
    ICommonElementFrame::mousePressEvent(e);
}

void ICameraElementFrame::mouseMoveEvent(QMouseEvent *e)
{
    // Only a move of the whole frame is clamped; resizing and rotating take the event as it came.
    if (!m_drag || !m_translating || !m_board) {
        ICommonElementFrame::mouseMoveEvent(e);
        return;
    }
    // Keep the dragged box between the scene origin and the far corner of the camera picture.
    const int pad = int(5 * IGSQUARERATE), b = int(borderWidth());
    const QPointF o(pos().x() + pad + b, pos().y() + int(pad + b + m_marginTop));
    const QPoint local = e->localPos().toPoint();
    const QRectF proposed(o + QPointF(local.x() - m_pressX, local.y() - m_pressY),
                          QSizeF(int(m_frameW - 2 * pad), int(m_frameH - 2 * pad)));
    QRectF box = m_board->mapToScene(proposed.toRect()).boundingRect();
    // Only the size of v counts below: the picture is taken to start at the scene origin.
    const QRectF v = m_board->videoEleBoundingRect();
    if (box.x() < 0)
        box.moveLeft(0);
    else if (box.right() > v.width())
        box.moveLeft(v.width() - box.width());
    if (box.y() < 0)
        box.moveTop(0);
    else if (box.bottom() > v.height())
        box.moveTop(v.height() - box.height());
    const QRect view = m_board->mapFromScene(box).boundingRect();
    // Turns the clamped box back into a mouse position. With o.x() 100, a press at 30 and the
    // mouse at -80, the box would start at -10; on an unscaled, unscrolled view it is moved to 0,
    // and the corrected x is 30 + (0 - 100) = -70.
    const QPointF corrected(m_pressX + (view.x() - o.x()), m_pressY + (view.y() - o.y()));
    QMouseEvent moved(e->type(), corrected, e->button(), e->buttons(), e->modifiers());
    ICommonElementFrame::mouseMoveEvent(&moved);
}
