// Text frame: buttons, geometry, selection, locking and editing.
#include "board/item/itextelementframe.h"

#include "app/iglobals.h"
#include "board/iboard.h"
#include "board/iboardlog.h"
#include "board/islide.h"
#include "board/item/iframeicons.h"
#include "board/item/itextelement.h"

#include <QAbstractTextDocumentLayout>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Gap between the edge of the item and the drawn frame line; half of each handle reaches into it.
int borderB()
{
    return int(10 * IGSQUARERATE);
}
// Gap between the frame line and the framed element.
int paddingP()
{
    return int(5 * IGSQUARERATE);
}

} // namespace

// Smallest width and height that the frame encloses, so that handles on a tiny element stay apart.
int ITextElementFrame::minimumM()
{
    return scaledPx(20);
}

// ---- buttons -------------------------------------------------------------------------------

ITextFrameButton::ITextFrameButton(bool clickOnPress, QGraphicsItem *parent)
    : QGraphicsPixmapItem(parent)
    , m_clickOnPress(clickOnPress)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setCacheMode(NoCache);
}

ITextFrameButton::ITextFrameButton(const QString &path, bool clickOnPress, QGraphicsItem *parent)
    : ITextFrameButton(clickOnPress, parent)
{
    setPixmap(QPixmap(path));
    m_fileName = path;
}

void ITextFrameButton::setFileName(const QString &path, double scale)
{
    setPixmap(loadPixmapScaled(path, scale));
}

void ITextFrameButton::setIconTransparent(bool transparent)
{
    m_transparent = transparent;
    // Fades the button instead of hiding it, because a hidden item loses the mouse grab and a drag
    // in progress would break off.
    setOpacity(transparent ? 0.0001 : 1.0);
}

void ITextFrameButton::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    // Keeps moves and the release coming to this button after the pointer has left it.
    grabMouse();
    // clicked is sent once per press and release pair, at the end chosen by m_clickOnPress, and
    // before the matching raw mouse signal.
    if (m_clickOnPress)
        emit clicked(false);
    emit mousePress(event);
    event->accept();
}

void ITextFrameButton::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    // Ignores moves that no left press on this button came before.
    if (m_pressed)
        emit mouseMove(event);
}

void ITextFrameButton::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    m_pressed = false;
    ungrabMouse();
    if (!m_clickOnPress)
        emit clicked(false);
    emit mouseRelease(event);
    event->accept();
}

void ITextFrameButton::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    // Qt delivers a double click in place of the second press. Treating it as a press lets a drag
    // begin on a quick second click.
    mousePressEvent(event);
}

// ---- frame ---------------------------------------------------------------------------------

ITextElementFrame::ITextElementFrame(bool flag, QGraphicsItem *parent)
    : QObject(nullptr)
    , QGraphicsRectItem(parent)
    , m_handleSize(qRound(13 * IGSQUARERATE), qRound(13 * IGSQUARERATE))
    , m_flag(flag)
{
    m_spacing = int(4 * IGSQUARERATE);
    // The largest 32-bit integer, to keep the frame above its sibling items.
    setZValue(2147483647.0);
    // The rectangle item's own outline is off; drawFrame draws the line.
    setPen(QPen(Qt::NoPen));
    // clang-format off
    const struct { Button which; Qt::CursorShape cursor; } made[] = {
        { LeftWidth, Qt::SizeHorCursor }, { RightWidth, Qt::SizeHorCursor },
        { BottomRight, Qt::SizeFDiagCursor }, { Move, Qt::SizeFDiagCursor },
        { TopRight, Qt::SizeBDiagCursor }, { BottomLeft, Qt::SizeBDiagCursor },
        { Lock, Qt::ArrowCursor },
    };
    // clang-format on
    for (const auto &m : made) {
        // Parented to the frame, which therefore deletes it. Only the kinds in the table get a
        // button here, and loops over m_buttons test each slot for null.
        auto *b = new ITextFrameButton(true, this);
        b->setCursor(m.cursor);
        connect(b, &ITextFrameButton::mousePress, this, &ITextElementFrame::inputMousePressEvent);
        connect(b, &ITextFrameButton::mouseMove, this, &ITextElementFrame::inputMouseMoveEvent);
        connect(b, &ITextFrameButton::mouseRelease, this,
                &ITextElementFrame::inputMouseReleaseEvent);
        m_buttons[m.which] = b;
    }
    // If the picture cannot be loaded the default cursor stays; otherwise the hot spot is its
    // centre.
    const QPixmap move(QStringLiteral(":/cursors/cursors/move.png"));
    if (!move.isNull())
        setCursor(QCursor(move, move.width() / 2, move.height() / 2));
    showHandleButtons(false);
}

IBoard *ITextElementFrame::board() const
{
    // Only the scene's first view is considered; the result is null if that view is not an IBoard.
    if (!scene() || scene()->views().isEmpty())
        return nullptr;
    return qobject_cast<IBoard *>(scene()->views().first());
}

ISlide *ITextElementFrame::slide() const
{
    return qobject_cast<ISlide *>(scene());
}

QPointF ITextElementFrame::slideFactors() const
{
    // Horizontal and vertical zoom, each the matrix factor times the slide's own scale. Outside a
    // slide both are 1.
    if (ISlide *s = slide())
        return QPointF(s->matrix().m11() * s->scale(), s->matrix().m22() * s->scale());
    return QPointF(1, 1);
}

bool ITextElementFrame::isTextLike(QGraphicsItem *item) const
{
    if (!item)
        return false;
    const int t = item->type();
    // 65547 is ITextElement::Type and 65546 is UserType + 10; 8 and 9 are Qt's text item and
    // simple text item. A simple text item passes here but fails the cast to QGraphicsTextItem
    // that callers make as well.
    return t == 65546 || t == 65547 || t == 8 || t == 9;
}

bool ITextElementFrame::isTextBeingEdited() const
{
    auto *text = dynamic_cast<QGraphicsTextItem *>(m_delegated);
    return isTextLike(m_delegated) && text
        && (text->textInteractionFlags()
            & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable));
}

// ---- geometry ------------------------------------------------------------------------------

void ITextElementFrame::setFramePosition(const QPointF &p)
{
    // The requested point is kept untouched because setFrameSize may have to shift it. With a rate
    // of 1 and no margins, p = (100, 100) puts the frame line at (95, 95) and the item at (85,
    // 85).
    m_requestedPos = p;
    m_framePos = p - QPointF(paddingP(), paddingP());
    setPos(m_framePos.x() - borderB() - m_marginLeft, m_framePos.y() - borderB() - m_marginTop);
}

void ITextElementFrame::setFrameSize(double w, double h)
{
    // A side below the minimum is widened equally both ways, so the element stays centred. With m
    // = 20 and w = 10, dx is -5: the frame moves 5 to the left and becomes 20 wide. The shift is
    // stored in m_requestedPos, so setFramePosition must be called before each setFrameSize, or
    // shifts add up.
    const int m = minimumM();
    QPointF shifted = m_requestedPos;
    bool shift = false;
    if (w < m) {
        const int dx = int((w - m) * 0.5);
        shifted.rx() += dx;
        shift = shift || dx != 0;
        w = m;
    }
    if (h < m) {
        const int dy = int((h - m) * 0.5);
        shifted.ry() += dy;
        shift = shift || dy != 0;
        h = m;
    }
    if (shift)
        setFramePosition(shifted);
    m_innerW = int(w);
    m_innerH = int(h);
    // Needed before m_frameW and m_frameH change, because boundingRect uses them.
    prepareGeometryChange();
    m_frameW = w + 2 * paddingP();
    m_frameH = h + 2 * paddingP();
    calcAllRects();
}

void ITextElementFrame::updateFrame(const QPointF &p, double w, double h)
{
    // The position goes first, since setFrameSize starts from the point stored here.
    setFramePosition(p);
    setFrameSize(w, h);
}

void ITextElementFrame::updateFrame()
{
    if (!m_delegated)
        return;
    // The scene rectangle keeps the frame upright: around a rotated element it encloses the turned
    // outline.
    const QRectF r = m_delegated->sceneBoundingRect();
    setFramePosition(r.topLeft());
    setFrameSize(r.width(), r.height());
    update();
    calcAllRects();
    // Entry i is the place of button i, so this order has to follow the Button values. Changing
    // the numbering in calcAllRects means changing this table too.
    const QRectF areas[ButtonCount]
        = { m_areas[4], m_areas[6],       m_areas[3], m_areas[0], m_areas[1],
            m_areas[2], getUnlockAread(), m_areas[1], m_areas[5], m_areas[7] };
    for (int i = 0; i < ButtonCount; ++i)
        if (ITextFrameButton *b = m_buttons[i]) {
            const QSizeF half = b->sceneBoundingRect().size() / 2;
            // setPos places a button's top left corner, hence the step back by half its size to
            // centre it on its area.
            b->setPos(areas[i].center() - QPointF(half.width(), half.height()));
        }
}

void ITextElementFrame::calcAllRects()
{
    // Areas are in the frame's own coordinates, centred on the frame line. 0 to 3 are the corners
    // top left, top right, bottom left and bottom right; 4 to 7 are the middles of the left, top,
    // right and bottom sides. With x = y = 10 and a 13x13 handle, area 0 starts at (3.5, 3.5).
    const double x = borderB() + m_marginLeft, y = borderB() + m_marginTop;
    const double w = m_frameW, h = m_frameH;
    const double hw = m_handleSize.width(), hh = m_handleSize.height();
    auto at = [&](double cx, double cy) { return QRectF(cx - hw / 2, cy - hh / 2, hw, hh); };
    m_areas[0] = at(x, y);
    m_areas[1] = at(x + w, y);
    m_areas[2] = at(x, y + h);
    m_areas[3] = at(x + w, y + h);
    m_areas[4] = at(x, y + h / 2);
    m_areas[5] = at(x + w / 2, y);
    m_areas[6] = at(x + w, y + h / 2);
    m_areas[7] = at(x + w / 2, y + h);
    // One handle width to the right of the top right corner, so it does not cover that handle.
    m_unlockArea = at(x + w + hw, y);
}

void ITextElementFrame::growMargin(double &margin, double size, double spacing, bool update)
{
    // A size of zero or less is ignored, so a margin cannot be taken back to zero this way.
    if (size <= 0)
        return;
    prepareGeometryChange();
    m_spacing = spacing;
    // Replaces the margin instead of adding to it: size 30 with spacing 4 gives 34 however often
    // it is called. m_spacing is shared by the four sides, and the last call wins. Pass update =
    // false to set several margins before one updateFrame.
    margin = size + spacing;
    if (update)
        updateFrame();
}

void ITextElementFrame::increaseTop(double size, double spacing, bool update)
{
    growMargin(m_marginTop, size, spacing, update);
}

void ITextElementFrame::increaseRight(double size, double spacing, bool update)
{
    growMargin(m_marginRight, size, spacing, update);
}

void ITextElementFrame::increaseLeft(double size, double spacing, bool update)
{
    growMargin(m_marginLeft, size, spacing, update);
}

void ITextElementFrame::increaseBottom(double size, double spacing, bool update)
{
    growMargin(m_marginBottom, size, spacing, update);
}

void ITextElementFrame::setControlHandlerSize(const QSize &size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return;
    m_handleSize = size;
    // Moves the areas only; the buttons follow at the next updateFrame.
    calcAllRects();
}

QSizeF ITextElementFrame::limitSize(double w, double h) const
{
    return QSizeF(qMax<double>(w, minimumM()), qMax<double>(h, minimumM()));
}

QRectF ITextElementFrame::boundingRect() const
{
    // The frame plus border and margins: a frame 100 wide with a border of 10 and no side margins
    // gives 120.
    return QRectF(0, 0, m_frameW + int(2 * borderB() + m_marginLeft + m_marginRight),
                  m_frameH + int(2 * borderB()) + m_marginTop + m_marginBottom);
}

QPainterPath ITextElementFrame::shape() const
{
    QRectF outer = boundingRect();
    outer.setTop(outer.top() + m_marginTop);
    // The hole begins where the element does, past border and padding. Leaving it out of the shape
    // lets presses inside the frame reach the element below, while the ring around it belongs to
    // the frame. The top margin is not part of the ring.
    const double inset = borderB() + paddingP();
    QRectF inner = boundingRect();
    inner.setLeft(inset + m_marginLeft);
    inner.setTop(inset + m_marginTop);
    inner.setRight(inner.right() - inset);
    inner.setBottom(inner.bottom() - inset);
    QPainterPath ring;
    ring.addRect(outer);
    QPainterPath hole;
    hole.addRect(inner);
    return ring.subtracted(hole);
}

void ITextElementFrame::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    // While a transform runs, the frame line and its extension are not drawn.
    if (m_moving || m_rotating || m_scaling)
        return;
    drawFrame(painter);
    drawFrameExtension(painter);
}

void ITextElementFrame::drawFrame(QPainter *painter)
{
    double w = 1;
    if (slide()) {
        const QPointF f = slideFactors();
        // Dividing by the zoom keeps the line equally thick on screen: factors of 2 and 2 give
        // half the width.
        w = (1 / f.x() + 1 / f.y()) / 2;
    }
    auto *text = dynamic_cast<QGraphicsTextItem *>(m_delegated);
    // The line is dashed only for the full editor flags, a stricter test than isTextBeingEdited,
    // which accepts any one of them.
    const bool editing = isTextLike(m_delegated) && text
        && text->textInteractionFlags() == Qt::TextEditorInteraction;
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(QColor(95, 177, 222), w * float(IGSQUARERATE),
                         editing ? Qt::DashLine : Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->drawRect(
        QRectF(borderB() + m_marginLeft, borderB() + m_marginTop, m_frameW, m_frameH));
}

// ---- selection -----------------------------------------------------------------------------

void ITextElementFrame::setSelect(QList<QGraphicsItem *> items, bool selected)
{
    // The frame handles exactly one element; an empty or longer list leaves everything as it was.
    if (items.size() != 1)
        return;
    setEventSource(items);
    // Reads the element's own lock state, so the handles shown match it and selecting does not
    // change it.
    auto *e = dynamic_cast<IElement *>(items.first());
    if (e && e->isLocked())
        lock(false);
    else
        unlock(false);
    emitSelectionChanged(selected);
    showFrame(selected);
}

void ITextElementFrame::setEventSource(QList<QGraphicsItem *> items)
{
    if (items.size() != 1)
        return;
    // Set before setDelegated, which then finds the item in the list and does not append it twice.
    m_eventSource = items;
    setDelegated(items.first());
}

void ITextElementFrame::releaseDelegated()
{
    // Only an ITextElement has connections to undo; for other items there is nothing to release.
    auto *text = dynamic_cast<ITextElement *>(m_delegated);
    if (!text)
        return;
    // Editing stops while the signals are still connected, so an endEdit caused by the lost focus
    // can still be passed on as sgLeaveTextEditor.
    text->setTextInteractionFlags(Qt::NoTextInteraction);
    disconnect(text->document()->documentLayout(), nullptr, this, nullptr);
    disconnect(text, nullptr, this, nullptr);
    ISlide *s = slide();
    if (!text->document()->isEmpty() || !s || !s->contains(text))
        return;
    // An element left empty goes; the frame lets go of it first, and it is destroyed only
    // when it really left (a locked one stays on the slide).
    m_delegated = nullptr;
    m_eventSource.removeAll(text);
    s->remove(text, false);
    if (!s->contains(text))
        delete text;
}

void ITextElementFrame::setDelegated(QGraphicsItem *item)
{
    // The item already framed is not released or connected again, which would double its signals;
    // only its lock state and the geometry are refreshed below.
    if (item && item == m_delegated) {
        if (!m_eventSource.contains(item))
            m_eventSource.append(item);
    } else {
        if (!item)
            return;
        // Must come before m_delegated changes, because it works on the old element and may delete
        // it.
        releaseDelegated();
        m_delegated = item;
        if (!m_eventSource.contains(item))
            m_eventSource.append(item);
        if (auto *text = dynamic_cast<ITextElement *>(item)) {
            // The layout reports growth while typing, and the frame follows it through
            // onDocumentSizeChanged.
            connect(text->document()->documentLayout(),
                    &QAbstractTextDocumentLayout::documentSizeChanged, this,
                    &ITextElementFrame::onDocumentSizeChanged);
            connect(text, &ITextElement::cursorPositionChanged, this,
                    &ITextElementFrame::onCursorPositionChanged);
            connect(text, &ITextElement::endEdit, this, &ITextElementFrame::sgLeaveTextEditor);
        }
    }
    auto *e = dynamic_cast<IElement *>(item);
    if (e && e->isLocked())
        lock(false);
    else
        unlock(false);
    updateFrame();
}

void ITextElementFrame::removeItem(QGraphicsItem *item)
{
    if (!item)
        return;
    // Unlike releaseDelegated, this only lets go of the item: it neither removes it from the slide
    // nor deletes it.
    m_eventSource.removeAll(item);
    if (item != m_delegated)
        return;
    if (auto *text = dynamic_cast<ITextElement *>(item)) {
        disconnect(text->document()->documentLayout(), nullptr, this, nullptr);
        disconnect(text, nullptr, this, nullptr);
    }
    // Cleared before showFrame, which would otherwise still set a cursor on the item.
    m_delegated = nullptr;
    showFrame(false);
}

void ITextElementFrame::emitSelectionChanged(bool selected)
{
    m_selected = selected;
    emit sgSelectionChanged(selected);
}

void ITextElementFrame::showFrame(bool show)
{
    if (show) {
        if (!isVisible())
            setVisible(true);
        // Remembered on showing and put back on hiding, as editing may give the element another
        // cursor meanwhile.
        if (m_delegated)
            m_savedCursor = m_delegated->cursor();
    } else {
        setVisible(false);
        if (m_delegated)
            m_delegated->setCursor(m_savedCursor);
    }
}

bool ITextElementFrame::isItemGroup(QGraphicsItem *item)
{
    if (!item)
        return false;
    if (item == this)
        return true;
    // The frame's buttons count as part of it, so a caller can tell a hit on the frame from a hit
    // on an element.
    for (ITextFrameButton *b : m_buttons)
        if (b && item == b)
            return true;
    return false;
}

// ---- locking and handles -------------------------------------------------------------------

void ITextElementFrame::setLocked(bool locked)
{
    m_locked = locked;
    // Covers the Lock button too, so that button is set afterwards: locked leaves Lock alone
    // visible, unlocked shows the others without it.
    showHandleButtons(!locked);
    if (m_buttons[Lock])
        m_buttons[Lock]->setVisible(locked);
}

void ITextElementFrame::lock(bool)
{
    // Changes both the frame's handles and the element's own flag, so the two stay in step. The
    // bool argument is not read.
    setLocked(true);
    if (auto *e = dynamic_cast<IElement *>(m_delegated))
        e->setLocked(true);
}

void ITextElementFrame::unlock(bool)
{
    setLocked(false);
    if (auto *e = dynamic_cast<IElement *>(m_delegated))
        e->setLocked(false);
}

void ITextElementFrame::showHandleButtons(bool visible)
{
    for (ITextFrameButton *b : m_buttons)
        if (b && b->isVisible() != visible)
            b->setVisible(visible);
}

void ITextElementFrame::setHandleButtonOpaque(bool opaque)
{
    // Changes opacity only; which buttons are visible remains up to setLocked and
    // showHandleButtons.
    for (ITextFrameButton *b : m_buttons)
        if (b)
            b->setIconTransparent(!opaque);
}

// ---- editing -------------------------------------------------------------------------------

void ITextElementFrame::textItemBeginEdit()
{
    auto *text = dynamic_cast<QGraphicsTextItem *>(m_delegated);
    if (!isTextLike(m_delegated) || !text)
        return;
    text->setTextInteractionFlags(Qt::TextEditorInteraction);
    // Taken before editing changes it, so that showFrame can restore it when the frame is hidden.
    m_savedCursor = text->cursor();
    QTextCursor cursor = text->textCursor();
    // Editing starts with the caret behind the last character; setFocusForTextItem leaves the
    // caret where it was.
    cursor.movePosition(QTextCursor::End);
    text->setTextCursor(cursor);
    text->setVisible(true);
    text->grabMouse();
    // For an ITextElement this reaches focusInEvent, which removes a shown placeholder.
    text->setFocus(Qt::OtherFocusReason);
    text->ungrabMouse();
    emit sgEnterTextEditor();
}

void ITextElementFrame::textItemEndEdit()
{
    auto *text = dynamic_cast<ITextElement *>(m_delegated);
    if (!isTextLike(m_delegated) || !text)
        return;
    // An empty element is finished even if it is not editable, and sgLeaveTextEditor is not sent
    // from this branch. One with text is finished only while editable, so a repeated call does
    // nothing.
    if (text->document()->isEmpty()) {
        text->finishEdit();
    } else if (text->isEditable()) {
        text->finishEdit();
        emit sgLeaveTextEditor();
    }
}

bool ITextElementFrame::isTextItemEditing()
{
    return isTextBeingEdited();
}

void ITextElementFrame::setFocusForTextItem()
{
    auto *text = dynamic_cast<QGraphicsTextItem *>(m_delegated);
    if (!isTextLike(m_delegated) || !text)
        return;
    text->setTextInteractionFlags(Qt::TextEditorInteraction);
    text->setCursor(Qt::IBeamCursor);
    text->setFocus(Qt::OtherFocusReason);
    emit sgEnterTextEditor();
}

void ITextElementFrame::onDocumentSizeChanged()
{
    // While m_documentSuspended is set, layout changes do not move the frame.
    if (!m_documentSuspended)
        updateFrame();
}

void ITextElementFrame::onCursorPositionChanged()
{
    auto *text = dynamic_cast<ITextElement *>(m_delegated);
    if (!text)
        return;
    const QTextCursor cursor = text->textCursor();
    // The format at the caret is reported so that listeners can show it after each press or key.
    const QTextCharFormat format = cursor.charFormat();
    emit sgFontChanged(format.font());
    emit sgBackgroundChanged(format.background().color());
    emit sgForegoundChanged(format.foreground().color());
    const Qt::Alignment a = cursor.blockFormat().alignment();
    // A block without an explicit alignment may yield 0, which is reported as left.
    emit sgAlignmentChanged(a ? a : Qt::AlignLeft);
}

void ITextElementFrame::emitTransformBeforeChanged()
{
    if (!m_transformPending)
        return;
    // Turns pending into reported, so sgTransformBeforeChanged goes out once per transform,
    // however many moves follow. The handles then fade until emitTransformAfterChanged.
    m_transformPending = false;
    m_transformReported = true;
    emit sgTransformBeforeChanged();
    update();
    setHandleButtonOpaque(false);
}

void ITextElementFrame::emitTransformAfterChanged()
{
    // Fires only if the before signal went out, so the two always come as a pair and a press
    // without a transform reports nothing.
    if (!m_transformReported)
        return;
    m_transformReported = false;
    setHandleButtonOpaque(true);
    emit sgTransformAfterChanged(QSet<QGraphicsItem *>(m_eventSource.begin(), m_eventSource.end()));
}
