// The slides' text frame: handle icons, the Copy and Delete panel and the text tool bar.
#include "board/item/itextelementframe.h"

#include "app/iglobals.h"
#include "board/iboard.h"
#include "board/iboardlog.h"
#include "board/islide.h"
#include "board/item/ibasewidget.h"
#include "board/item/ielement.h"
#include "board/item/iframeicons.h"
#include "board/item/itextelement.h"
#include "board/item/itextelementtoolbar.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

// Sets the handle pictures, widens the margins to fit them and connects the base frame's own
// signals to the handlers that drive the panel and the tool bar. Those two widgets are not made
// here but on the first showFrame().
ICommonTextElementFrame::ICommonTextElementFrame(bool flag, IBoard *board, QGraphicsItem *parent)
    : ITextElementFrame(flag, parent)
    , m_board(board)
{
    const QString resize = QStringLiteral(":/itemframe/resize.svg");
    const double s = float(IGSQUARERATE);
    for (int i = 0; i < ButtonCount; ++i)
        if (m_buttons[i] && i != Lock)
            m_buttons[i]->setFileName(resize, s);
    // The lock keeps a fixed scale of 1.5, whatever the screen rate.
    if (m_buttons[Lock])
        m_buttons[Lock]->setFileName(QStringLiteral(":/itemframe/lock.svg"), 1.5);
    const QPixmap natural(resize);
    const double iw = natural.width(), ih = natural.height();
    // A handle scaled by s grows by half the extra size on each side. A picture 20 wide at s 1.5
    // becomes 30 wide, so the left and right margins gain 5 each; at s 1 nothing is added.
    increaseTop(ih * (s - 1) / 2, 0, true);
    increaseRight(iw * (s - 1) / 2, 0, true);
    increaseLeft(iw * (s - 1) / 2, 0, true);
    increaseBottom(ih * (s - 1) / 2, 0, true);
    setControlHandlerSize(QSize(int(iw * s), int(ih * s)));

    connect(this, &ITextElementFrame::sgTransformBeforeChanged, this,
            &ICommonTextElementFrame::onTransformBeforeChanged);
    connect(this, &ITextElementFrame::sgTransformChanging, this,
            &ICommonTextElementFrame::onTransformChanging);
    connect(this, &ITextElementFrame::sgTransformAfterChanged, this,
            &ICommonTextElementFrame::onTransformAfterChanged);
    connect(this, &ITextElementFrame::sgEnterTextEditor, this,
            &ICommonTextElementFrame::onEnterTextEditor);
    connect(this, &ITextElementFrame::sgLeaveTextEditor, this,
            &ICommonTextElementFrame::onLeaveTextEditor);
    connect(this, &ITextElementFrame::sgSelectionChanged, this,
            &ICommonTextElementFrame::onSelectionChanged);
}

ICommonTextElementFrame::~ICommonTextElementFrame()
{
    // Both widgets are children of the board, not of this frame, so they must be deleted here. If
    // the board went first, the guarded pointers are null and the deletes do nothing.
    delete m_panel.data();
    delete m_toolBar.data();
}

IBoard *ICommonTextElementFrame::board() const
{
    return m_board;
}

QRectF ICommonTextElementFrame::getUnlockAread()
{
    const int a = int(36 * IGSQUARERATE);
    const QRectF mid = getBottomMidArea();
    // A square centred under the frame, its top at the middle of the bottom area: at a rate of 1
    // and a centre of (150, 210) it starts at (132, 210) and is 36 wide.
    return QRectF(mid.center().x() - a / 2.0, mid.center().y(), a, a);
}

// ---- panel and tool bar --------------------------------------------------------------------

void ICommonTextElementFrame::createCustomMenuWidget()
{
    // Runs on each showFrame() but builds once. Without a board m_panel stays null, which is why
    // the other methods test it.
    if (m_panel || !m_board)
        return;
    const QSize size(22, 22);
    m_lockButton = createToolButton(tr("Lock"), QStringLiteral(":/itemframe/lock.svg"), size);
    m_copyButton = createToolButton(tr("Copy"), QStringLiteral(":/itemframe/copy.svg"), size);
    m_deleteButton = createToolButton(tr("Delete"), QStringLiteral(":/itemframe/delete.svg"), size);
    for (QToolButton *b : { m_lockButton, m_copyButton, m_deleteButton })
        b->setCursor(Qt::ArrowCursor);
    connect(m_lockButton, &QToolButton::clicked, this, &ICommonTextElementFrame::onLock);
    connect(m_copyButton, &QToolButton::clicked, this, &ICommonTextElementFrame::onClone);
    connect(m_deleteButton, &QToolButton::clicked, this, &ICommonTextElementFrame::onDelete);
    m_panel = new IBaseWidget(m_board);
    auto *layout = new QHBoxLayout(m_panel);
    const int margin = int(10 * IGSQUARERATE);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(m_lockButton);
    layout->addWidget(m_copyButton);
    layout->addWidget(m_deleteButton);
    m_panel->adjustSize();
    m_panel->hide();
}

void ICommonTextElementFrame::createTextEditorToolbar()
{
    if (m_toolBar || !m_board)
        return;
    // The item passed here is the one of the first showing; onEnterTextEditor() sets the current
    // one again before each edit.
    m_toolBar = new ITextElementToolBar(m_delegated, this, m_board, m_board);
    m_toolBar->hide();
}

void ICommonTextElementFrame::showFrame(bool show)
{
    createCustomMenuWidget();
    createTextEditorToolbar();
    double sx = 1, sy = 1;
    if (m_board && m_board->currentSlide()) {
        ISlide *s = m_board->currentSlide();
        // The inverse factors cancel the slide's zoom, so the handles keep their size on screen:
        // m11 2 with scale 1.5 gives 1/3. Both factors must be non-zero.
        sx = 1 / (s->matrix().m11() * s->scale());
        sy = 1 / (s->matrix().m22() * s->scale());
    }
    for (ITextFrameButton *b : m_buttons)
        if (b)
            b->setTransform(QTransform::fromScale(sx, sy));
    ITextElementFrame::showFrame(show);
    // Only hiding touches the panel here; it is shown on selection, on unlock and after a
    // transform.
    if (!show && m_panel)
        m_panel->hide();
}

void ICommonTextElementFrame::updateCustomMenuState()
{
    if (!m_panel)
        return;
    // Hidden on each update, so the panel offers Delete and, for some items, Copy.
    m_lockButton->hide();
    const int t = m_delegated ? m_delegated->type() : 0;
    // These two item types get the Copy button and the side width handles. Any other type, or no
    // item at all (t is 0), gets neither.
    if (t == 65546 || t == 65547) {
        m_copyButton->show();
        // A locked frame must not gain width handles, so unlock() runs this method again once the
        // lock is off.
        if (!isLocked()) {
            m_buttons[LeftWidth]->show();
            m_buttons[RightWidth]->show();
        }
        for (Button b : { TopWidth, BottomWidth })
            if (m_buttons[b])
                m_buttons[b]->hide();
    } else {
        m_copyButton->hide();
        m_buttons[LeftWidth]->hide();
        m_buttons[RightWidth]->hide();
    }
    // Hidden buttons take no room in the layout, so the panel is fitted again to those left.
    m_panel->resize(m_panel->sizeHint());
}

// Places the panel, centred, along the side of the frame that faces down on the turned board. The
// offset is where the panel's top left corner belongs, in frame coordinates.
void ICommonTextElementFrame::updateCustomMenuPos()
{
    if (!m_board || !m_panel)
        return;
    const QPointF f = pos();
    const double w = m_frameW, h = m_frameH, b2 = 2 * int(10 * IGSQUARERATE);
    const int mw = m_panel->sizeHint().width();
    QPointF offset;
    switch (m_board->rotateValue()) {
    case 0:
        // With w 300, b2 20 and mw 100 the panel starts at 110 and ends at 210, the middle of the
        // full width of 320.
        offset = QPointF(int((w + b2 - mw) / 2), int(getBottomLeftArea().bottom()));
        break;
    case 90:
        // Here the scene's y axis runs from right to left on screen, so the panel's left end has
        // the larger y and mw is added instead of subtracted. The same holds for x at 180.
        offset = QPointF(int(getTopRightArea().right()), int((h + b2 + mw) / 2));
        break;
    case 180:
        offset = QPointF(int((w + b2 + mw) / 2), int(getTopLeftArea().top()));
        break;
    case 270:
        offset = QPointF(int(getTopLeftArea().left()), int((h + b2 - mw) / 2));
        break;
    default:
        // At any other angle the panel goes back to the last position worked out for a right
        // angle.
        m_panel->move(m_panelPos);
        return;
    }
    // The areas are relative to the frame, so pos() is added first; the result is mapped to the
    // board because the panel is its child.
    m_panelPos = m_board->mapFromScene(f + offset);
    m_panel->move(m_panelPos);
}

void ICommonTextElementFrame::updateTextEditorPos()
{
    if (!m_board)
        return;
    const QPointF f = pos();
    QPointF corner;
    bool known = true;
    // Each case picks the frame corner that appears at the bottom left on the turned board.
    switch (m_board->rotateValue()) {
    case 0:
        corner = getBottomLeftArea().bottomLeft();
        break;
    case 90:
        corner = getBottomRightArea().bottomRight();
        break;
    case 180:
        corner = getTopRightArea().topRight();
        break;
    case 270:
        corner = getTopLeftArea().topLeft();
        break;
    default:
        known = false;
    }
    // The gap of 10 is added after mapping, so it points down on screen at every rotation. At an
    // angle not listed, the previous position is used.
    if (known)
        m_toolBarPos = m_board->mapFromScene(f + corner) + QPoint(0, 10);
    if (m_toolBar) {
        // The palette opens under a button of the tool bar, so it is closed before the bar moves
        // away from it.
        m_toolBar->setColorPaletteVisible(false);
        m_toolBar->move(m_toolBarPos);
    }
}

void ICommonTextElementFrame::updateFrame()
{
    // The base class goes first, so the tool bar is placed from the updated frame.
    ITextElementFrame::updateFrame();
    updateTextEditorPos();
}

// ---- lock and editing ----------------------------------------------------------------------

void ICommonTextElementFrame::lock(bool notify)
{
    ITextElementFrame::lock(notify);
    if (m_panel)
        m_panel->hide();
}

void ICommonTextElementFrame::unlock(bool notify)
{
    ITextElementFrame::unlock(notify);
    if (!m_panel)
        return;
    if (!m_textEditorShown)
        updateCustomMenuPos();
    updateCustomMenuState();
    if (m_panelEnabled)
        m_panel->show();
}

void ICommonTextElementFrame::textItemEndEdit()
{
    ITextElementFrame::textItemEndEdit();
    // m_textEditorShown is left set; onLeaveTextEditor() clears it.
    if (m_textEditorShown && m_toolBar)
        m_toolBar->setFrameVisible(false);
}

void ICommonTextElementFrame::onEnterTextEditor()
{
    // Set first: while it is true, the selection and transform handlers do not show the panel.
    m_textEditorShown = true;
    updateTextEditorPos();
    if (m_toolBar) {
        m_toolBar->setDelegate(m_delegated);
        m_toolBar->setFrameVisible(true);
        m_toolBar->raise();
    }
    if (m_panel)
        m_panel->hide();
    emit sgModeChanged(ZK_IBOARD_ENUM::ModeType(1));
}

void ICommonTextElementFrame::onLeaveTextEditor()
{
    if (m_toolBar)
        m_toolBar->setFrameVisible(false);
    m_textEditorShown = false;
    // The panel stays hidden on leaving; a later selection or finished transform can show it
    // again.
    if (m_panel)
        m_panel->hide();
}

void ICommonTextElementFrame::onSelectionChanged(bool bSelected)
{
    if (!m_panel)
        return;
    if (bSelected && !isLocked()) {
        // During text editing a selection leaves the panel as it is, because the tool bar takes
        // its place under the frame.
        if (!m_textEditorShown) {
            updateCustomMenuPos();
            updateCustomMenuState();
            if (m_panelEnabled) {
                m_panel->show();
                m_panel->raise();
            }
        }
    } else {
        m_panel->hide();
    }
}

void ICommonTextElementFrame::onTransformBeforeChanged()
{
    // Hides the panel for a real move, rotation or scaling, not for every change signalled.
    if (m_panel && (m_moving || m_rotating || m_scaling))
        m_panel->hide();
}

void ICommonTextElementFrame::onTransformAfterChanged(QSet<QGraphicsItem *>)
{
    if (!m_panel)
        return;
    update();
    updateCustomMenuPos();
    updateCustomMenuState();
    // The panel returns only if the frame is unlocked and visible, no text is being edited and the
    // panel is enabled.
    if (!isLocked() && !m_textEditorShown && isVisible() && m_panelEnabled)
        m_panel->show();
}

// ---- panel buttons -------------------------------------------------------------------------

void ICommonTextElementFrame::onLock()
{
    lock(true);
}

void ICommonTextElementFrame::onClone()
{
    if (!m_delegated || !m_board || !m_board->currentSlide())
        return;
    // A cross-cast from the Qt item to the board element: null if the item is not an element, and
    // then nothing is copied.
    auto *element = dynamic_cast<IElement *>(m_delegated);
    IElement *copy = element ? element->deepCopy() : nullptr;
    auto *item = dynamic_cast<QGraphicsItem *>(copy);
    if (!item) {
        // A copy that is not a graphics item cannot be placed, and no slide owns it yet, so it is
        // freed here.
        delete copy;
        return;
    }
    // The shift keeps the copy from covering the original: an item at (100, 50) gets a copy at
    // (115, 65).
    item->setPos(m_delegated->pos() + QPointF(15, 15));
    // The copy joins the slide, which then owns it, before it is selected.
    m_board->currentSlide()->add(copy, false);
    m_board->setSelected(item, true);
}

void ICommonTextElementFrame::onDelete()
{
    if (!m_delegated || !m_board || !m_board->currentSlide())
        return;
    ISlide *slide = m_board->currentSlide();
    // Kept in a local, so the steps below do not depend on m_delegated after the frame is hidden.
    QGraphicsItem *item = m_delegated;
    if (auto *element = dynamic_cast<IElement *>(item)) {
        // A locked element stays on the slide, and so do its frame and panel.
        if (element->isLocked())
            return;
        slide->remove(element, false);
        // remove() can leave the element in place, and deleting it then would leave the slide with
        // a dangling pointer.
        if (slide->contains(element))
            return;
        // The frame is hidden while the element still exists, since it may still refer to it. The
        // delete comes last and is due here because an element that left belongs to the caller.
        showFrame(false);
        if (m_panel)
            m_panel->hide();
        delete element;
        return;
    }
    qCWarning(lcBoard) << "remove non-ielement item from scene...";
    removeItem(item);
    // An item that is not an element is not in the slide's element list, so it leaves through
    // QGraphicsScene's removeItem().
    slide->removeItem(item);
    showFrame(false);
    if (m_panel)
        m_panel->hide();
}

// ---- operations nothing reaches ------------------------------------------------------------

void ICommonTextElementFrame::onMenu()
{
    if (!m_menu)
        m_menu = new QMenu(m_board);
    // sender() is set only during a signal's delivery, so a direct call opens nothing. The menu
    // appears 6 pixels right of the button's lower right corner, and popup() returns without
    // waiting for a choice.
    if (auto *w = qobject_cast<QWidget *>(sender()))
        m_menu->popup(w->mapToGlobal(w->rect().bottomRight() + QPoint(6, 0)));
}

void ICommonTextElementFrame::onEndTextEditState()
{
    // Stays true until the last step, so code run from these calls can tell that the edit is being
    // ended from here.
    m_endingEdit = true;
    if (auto *text = dynamic_cast<ITextElement *>(m_delegated))
        text->setCanFocusOut(true);
    if (m_board)
        m_board->setMode(ZK_IBOARD_ENUM::ModeType(1));
    textItemEndEdit();
    showFrame(false);
    setItemGroupVisible(false);
    m_endingEdit = false;
}

void ICommonTextElementFrame::onItemPropertyChanged(IElement *elem01, IElement *elem02)
{
    emit sgItemPropertyChanged(elem01);
    emit sgItemPropertyChanged(elem02);
}

void ICommonTextElementFrame::showCustomMenuWidget()
{
    // Shows the panel where it was last placed; neither its position nor its buttons are updated.
    if (m_panel && m_panelEnabled)
        m_panel->show();
}
