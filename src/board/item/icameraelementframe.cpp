/*
 * Adds a small lock and delete menu to the camera frame and keeps it in step with the frame's
 * state. The menu is a child of the frame's parent, so it doesn't move or hide with the frame:
 * showing, locking, unlocking and transforming each have to handle it. The buttons lead to lock()
 * and to sgDelete, and the two transform signals hide the menu and put it back.
 */
#include "board/item/ielementframe.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QToolButton>

namespace {

QToolButton *frameButton(const QString &tip, const QString &icon, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(QIcon(icon));
    const QSize size(qRound(28 * IGSQUARERATE), qRound(28 * IGSQUARERATE));
    button->setIconSize(size);
    button->setStyleSheet(QStringLiteral("QToolButton{border:none;}"));
    button->setToolTip(tip);
    button->setCursor(Qt::ArrowCursor);
    return button;
}

} // namespace

ICameraElementFrame::ICameraElementFrame(QWidget *parent)
    : ICommonElementFrame(parent)
    , m_menu(new QWidget(parent))
{
    auto *layout = new QHBoxLayout(m_menu);
    layout->setContentsMargins(0, 0, 0, 0);
    QToolButton *lockButton = frameButton(tr("Lock"), QStringLiteral(":/itemframe/unlock.svg"), m_menu);
    QToolButton *deleteButton = frameButton(tr("Delete"), QStringLiteral(":/itemframe/exit.svg"), m_menu);
    lockButton->setObjectName(QStringLiteral("lockButton"));
    deleteButton->setObjectName(QStringLiteral("deleteButton"));
    layout->addWidget(lockButton);
    layout->addWidget(deleteButton);
    m_menu->adjustSize();
    m_menu->hide();
    connect(lockButton, &QToolButton::clicked, this, &ICameraElementFrame::onLock);
    connect(deleteButton, &QToolButton::clicked, this, &ICameraElementFrame::onDelete);
    connect(this, &IElementFrame::transformBeforeChanged, this,
            &ICameraElementFrame::onTransformBeforeChanged);
    connect(this, &IElementFrame::transformAfterChanged, this,
            &ICameraElementFrame::onTransformAfterChanged);
}

void ICameraElementFrame::placeMenu()
{
    // Puts the menu in the top right corner, inside the border, in the parent's coordinates. With
    // m_frameW 400, a border of 2, a menu 60 wide and a pad of 5, the x offset is 337, so the menu
    // ends at 397, 5 short of the border at 402.
    const int b = int(borderWidth()), pad = int(5 * IGSQUARERATE);
    const int mw = m_menu->sizeHint().width();
    m_menu->move(pos().x() + int(m_frameW + 2 * b - mw - b - pad),
                 pos().y() + int(b + m_marginTop + pad));
}

void ICameraElementFrame::showFrame(bool show)
{
    ICommonElementFrame::showFrame(show);
    if (show && !isLocked()) {
        placeMenu();
        m_menu->show();
        // The menu and the frame are siblings, so raising the menu keeps the frame from covering
        // it.
        m_menu->raise();
    } else {
        m_menu->hide();
    }
}

void ICameraElementFrame::unlock(bool notify)
{
    ICommonElementFrame::unlock(notify);
    if (isVisible())
        m_menu->show();
}

void ICameraElementFrame::onLock()
{
    m_menu->hide();
    lock(true);
}

void ICameraElementFrame::onDelete()
{
    // Hides the frame and its menu first; nothing is deleted here, that is left to whatever is
    // connected to sgDelete.
    showFrame(false);
    emit sgDelete();
}

void ICameraElementFrame::onTransformBeforeChanged()
{
    if (m_rotating || m_scaling || m_translating) {
        // Remembers that a running gesture hid the menu, so that onTransformAfterChanged brings it
        // back only in that case.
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
