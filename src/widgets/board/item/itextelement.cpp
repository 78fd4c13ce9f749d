/*
 * Implements a text item that is edited in place and can be copied, resized, formatted and
 * accessed through keyed properties. Gaining focus turns editing on and clears a shown
 * placeholder; losing it normally runs finishEdit, which turns editing off, fits the width and
 * puts the placeholder into an empty document, and then endEdit is emitted. m_savedFont carries
 * the font across the placeholder, and m_placeholderShown decides whether the next focus wipes the
 * document. Formatting goes either to the item's font or, through a text cursor, to the selected
 * text.
 */
#include "board/item/itextelement.h"

#include "app/iglobals.h"
#include "board/iboardlog.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QStyleOptionGraphicsItem>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// The same three bits make up Qt::TextEditorInteraction. isEditable tests for any one of them, so
// an item that only allows selecting also counts as editable.
constexpr Qt::TextInteractionFlags kEditorBits
    = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable;

} // namespace

ITextElement::ITextElement(QGraphicsItem *parent)
    : IOwnKeysElement<IAbstractGraphicsTextElement>(parent)
{
    initialize();
}

ITextElement::ITextElement(const QString &text, QGraphicsItem *parent)
    : IOwnKeysElement<IAbstractGraphicsTextElement>(text, parent)
{
    initialize();
}

void ITextElement::initialize()
{
    m_savedFont = font();
    m_placeholderShown = false;
    setFlag(ItemIsSelectable, true);
    setFlag(ItemAcceptsInputMethod, true);
    setAcceptedMouseButtons(Qt::LeftButton);
    m_placeholderRich = QString();
    m_placeholder = QString();
    setId(createUuidString());
    setLocked(false);
    setLayer(-8990001.0);
    m_selectionTextColor = Qt::black;
    m_background = QColor(255, 255, 255, 0);
    m_alignment = Qt::AlignLeft;
    m_inverseInitialScale = 1.0;
}

QRectF ITextElement::boundingRect() const
{
    // A height set through setTextHeight overrides the laid-out one; the initial -1 leaves the
    // extent to Qt.
    if (m_textHeight > 0)
        return QRectF(0, 0, textWidth(), m_textHeight);
    return QGraphicsTextItem::boundingRect();
}

void ITextElement::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    // Qt draws its own dashed outline around a selected or focused text item. Clearing both states
    // in a copy of the option suppresses it.
    QStyleOptionGraphicsItem plain(*option);
    plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    QGraphicsTextItem::paint(painter, &plain, widget);
}

// ---- copies and properties ----------------------------------------------------------------

IElement *ITextElement::deepCopy() const
{
    // The copy has no parent and is in no scene, so the caller owns it.
    auto *copy = new ITextElement(nullptr);
    copyItemParameters(copy);
    return copy;
}

void ITextElement::copyItemParameters(IElement *target) const
{
    auto *other = dynamic_cast<ITextElement *>(target);
    if (!other)
        return;
    IOwnKeysElement<IAbstractGraphicsTextElement>::copyItemParameters(target);
    // The text travels without its character formats; the copy shows it in one font and one
    // colour.
    other->setPlainText(toPlainText());
    other->m_placeholderShown = m_placeholderShown;
    other->setFont(font());
    other->m_savedFont = font();
    other->setDefaultTextColor(defaultTextColor());
    // The setters clamp against the font's metrics, so this may run only after setFont. A value of
    // -1 means never set and is left alone.
    auto copySizes = [&]() {
        if (textWidth() != -1)
            other->setTextWidth(textWidth());
        if (m_textHeight != -1)
            other->setTextHeight(m_textHeight);
    };
    copySizes();
    other->resize(size());
    other->m_background = QColor(255, 255, 255, 0);
    if (rotation() != 0) {
        other->setRotation(rotation());
        // A quarter turn swaps the sides that size() reports. A 200x50 text turned by -90 reports
        // 50x200, so the resize above shrinks the still unturned copy from 200 to 50; copying the
        // sizes again restores 200.
        if (rotation() == -90 || rotation() == -270)
            copySizes();
    }
}

void ITextElement::setElementProperty(ZK_IBOARD_ENUM::ElementStype key, QVariant value)
{
    switch (key) {
    case ZK_IBOARD_ENUM::ELEMENT_RICH_TEXT:
        setHtml(value.toString());
        break;
    case ZK_IBOARD_ENUM::ELEMENT_PLACEHOLDER:
        // Sets the flag only, not the text. While it is true, the next focusInEvent empties the
        // document, so it must be false for real content.
        m_placeholderShown = value.toBool();
        break;
    case ZK_IBOARD_ENUM::ELEMENT_FONT:
        setFont(value.value<QFont>());
        break;
    default:
        IOwnKeysElement<IAbstractGraphicsTextElement>::setElementProperty(key, value);
    }
}

QVariant ITextElement::getElementProperty(ZK_IBOARD_ENUM::ElementStype key)
{
    switch (key) {
    case ZK_IBOARD_ENUM::ELEMENT_RICH_TEXT:
        return toHtml();
    case ZK_IBOARD_ENUM::ELEMENT_PLACEHOLDER:
        return m_placeholderShown;
    case ZK_IBOARD_ENUM::ELEMENT_FONT:
        return font();
    case ZK_IBOARD_ENUM::ELEMENT_TRANSFORM:
        return matrixToText(getCurrentMatrix());
    default:
        return IOwnKeysElement<IAbstractGraphicsTextElement>::getElementProperty(key);
    }
}

// ---- editing -------------------------------------------------------------------------------

void ITextElement::setEditable(bool editable)
{
    setTextInteractionFlags(editable ? Qt::TextEditorInteraction : Qt::NoTextInteraction);
}

bool ITextElement::isEditable() const
{
    return textInteractionFlags() & kEditorBits;
}

void ITextElement::finishEdit()
{
    QTextCursor cursor = textCursor();
    cursor.clearSelection();
    setTextCursor(cursor);
    if (document()->isEmpty()) {
        // Saved before setHtml, since focusInEvent later puts this font back for the user's own
        // text.
        m_savedFont = font();
        document()->setHtml(m_placeholderRich);
        m_placeholderShown = true;
    }
    // Shrinks the item to its longest line, subject to the minimum in setTextWidth.
    setTextWidth(document()->idealWidth());
    setTextInteractionFlags(Qt::NoTextInteraction);
    setSelected(false);
}

void ITextElement::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsTextItem::mousePressEvent(event);
    // Emitted after Qt has moved the caret, so that a listener reading textCursor() gets the new
    // position and its format.
    emit cursorPositionChanged();
}

void ITextElement::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsTextItem::mouseMoveEvent(event);
}

void ITextElement::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsTextItem::mouseReleaseEvent(event);
}

void ITextElement::keyPressEvent(QKeyEvent *event)
{
    QGraphicsTextItem::keyPressEvent(event);
    emit cursorPositionChanged();
}

void ITextElement::keyReleaseEvent(QKeyEvent *event)
{
    QGraphicsTextItem::keyReleaseEvent(event);
}

void ITextElement::focusInEvent(QFocusEvent *event)
{
    if (m_placeholderShown) {
        // Emptying the document also drops its character format, so the saved font is set on the
        // caret for the next typed text as well as on the item.
        document()->setPlainText(QString());
        QTextCursor cursor = textCursor();
        cursor.setPosition(0);
        QTextCharFormat format;
        format.setFont(m_savedFont);
        cursor.setCharFormat(format);
        setTextCursor(cursor);
        setFont(m_savedFont);
        m_placeholderShown = false;
    }
    setTextInteractionFlags(Qt::TextEditorInteraction);
    setSelected(true);
    QGraphicsTextItem::focusInEvent(event);
}

void ITextElement::focusOutEvent(QFocusEvent *event)
{
    // Opening a popup or switching windows is not the end of editing: the flags, the selection and
    // the text stay as they are.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason) {
        QGraphicsTextItem::focusOutEvent(event);
        return;
    }
    // While leaving is barred the event is swallowed, and Qt's own handler does not see it either.
    if (!m_canFocusOut)
        return;
    // finishEdit drops the interaction flags, and Qt then takes the focus away once more.
    if (m_endingEdit) {
        QGraphicsTextItem::focusOutEvent(event);
        return;
    }
    m_endingEdit = true;
    finishEdit();
    QGraphicsTextItem::focusOutEvent(event);
    m_endingEdit = false;
    // Sent last, with the guard already down and the document in its final state, so a slot may
    // safely start a new edit.
    emit endEdit();
}

// ---- geometry ------------------------------------------------------------------------------

void ITextElement::setTextWidth(double width)
{
    const QFontMetricsF metrics(font());
    // The width never falls below one line height: with a height of 18, asking for 5 gives 18. An
    // empty document must also have room for the placeholder plus 20.
    double x = qMax(width, metrics.height());
    if (document()->isEmpty())
        x = qMax(x, metrics.horizontalAdvance(m_placeholder) + 20);
    QGraphicsTextItem::setTextWidth(x);
}

void ITextElement::setTextHeight(double height)
{
    prepareGeometryChange();
    // The floor is one line plus both document margins: margin 4 and line height 18 turn a request
    // of 10 into 26. The result is thus positive, and boundingRect uses it from then on.
    m_textHeight = qMax(height, 2 * document()->documentMargin() + QFontMetricsF(font()).height());
}

QSizeF ITextElement::size() const
{
    // Measured in the scene, so scale and rotation are included; this differs from textWidth() on
    // a transformed item.
    return sceneBoundingRect().size();
}

void ITextElement::resize(double width, double)
{
    const QRectF r = sceneBoundingRect();
    // The height argument is ignored, since the layout decides it. No width to compare with means
    // no ratio, and the division below would fail.
    if (width == r.width() || r.width() <= 0)
        return;
    // Converts a scene width to an item width by proportion. A text width of 200 shown at 100,
    // resized to 150, becomes 200 + 200 * 50 / 100 = 300.
    setTextWidth(textWidth() + textWidth() * (width - r.width()) / r.width());
}

// ---- whole-element formatting --------------------------------------------------------------

void ITextElement::setWholeFont(const QFont &f, bool focus)
{
    // Focus comes first: with a placeholder shown, focusInEvent sets m_savedFont, which would
    // otherwise overwrite f.
    if (focus)
        setFocus(Qt::OtherFocusReason);
    setFont(f);
    m_formatFont = f;
}

void ITextElement::setFontFamily(const QString &family)
{
    QFont f = font();
    f.setFamily(family);
    setWholeFont(f, false);
}

void ITextElement::setFontSize(double size)
{
    QFont f = font();
    // Fractions are cut off, so 12.7 becomes 12.
    f.setPointSize(int(size));
    setWholeFont(f, false);
}

void ITextElement::setTextBold()
{
    QFont f = font();
    // With QFont weights of 50 for normal and 75 for bold, the limit of 58 sends a medium 57 to
    // bold and a demi-bold 63 back to normal.
    f.setWeight(f.weight() < 58 ? QFont::Bold : QFont::Normal);
    setWholeFont(f, true);
}

void ITextElement::setTextItalic()
{
    QFont f = font();
    // Oblique is not StyleNormal either, so it toggles to upright.
    f.setStyle(f.style() == QFont::StyleNormal ? QFont::StyleItalic : QFont::StyleNormal);
    setWholeFont(f, true);
}

void ITextElement::setTextUnderline()
{
    QFont f = font();
    f.setUnderline(!f.underline());
    setWholeFont(f, true);
}

bool ITextElement::mergeSelection(const QTextCharFormat &format, bool focus)
{
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return false;
    cursor.mergeCharFormat(format);
    if (focus)
        setFocus(Qt::OtherFocusReason);
    // textCursor() returned a copy, so it must be written back; doing so after the focus change
    // keeps the selection even if focusInEvent set a cursor.
    setTextCursor(cursor);
    return true;
}

void ITextElement::setBackgroundColor(const QColor &color)
{
    QTextCharFormat format;
    format.setBackground(QBrush(color, Qt::SolidPattern));
    // The colour is remembered only when there was a selection to paint.
    if (mergeSelection(format, true))
        m_background = color;
}

// ---- selection formatting (no caller in the program; kept for the tool bar's future) ------

void ITextElement::setSelectedTextFontFamily(const QString &family)
{
    QTextCursor cursor = textCursor();
    QTextCharFormat format;
    format.setFontFamily(family);
    // There is no selection test here: without one, the merge changes the format of the text typed
    // next at the caret. setSelectedTextFontSize works the same way.
    cursor.mergeCharFormat(format);
    setTextCursor(cursor);
    m_formatFont.setFamily(family);
}

void ITextElement::setSelectedTextFontSize(double size)
{
    QTextCursor cursor = textCursor();
    QTextCharFormat format;
    // Keeps fractions of a point, unlike setFontSize.
    format.setFontPointSize(size);
    cursor.mergeCharFormat(format);
    setTextCursor(cursor);
    m_formatFont.setPointSizeF(size);
}

void ITextElement::setSelectedTextBold()
{
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    if (mergeSelection(format, true))
        m_formatFont.setWeight(QFont::Bold);
}

void ITextElement::unsetSelectedTextBold()
{
    QTextCharFormat format;
    format.setFontWeight(QFont::Normal);
    if (mergeSelection(format, true))
        m_formatFont.setWeight(QFont::Normal);
}

void ITextElement::setSelectedTextItalic()
{
    QTextCharFormat format;
    format.setFontItalic(true);
    if (mergeSelection(format, true))
        m_formatFont.setItalic(true);
}

void ITextElement::unsetSelectedTextItalic()
{
    QTextCharFormat format;
    format.setFontItalic(false);
    if (mergeSelection(format, true))
        m_formatFont.setItalic(false);
}

void ITextElement::setSelectedTextUnderline()
{
    QTextCharFormat format;
    format.setFontUnderline(true);
    if (mergeSelection(format, true))
        m_formatFont.setUnderline(true);
}

void ITextElement::unsetSelectedTextUnderline()
{
    QTextCharFormat format;
    format.setFontUnderline(false);
    if (mergeSelection(format, true))
        m_formatFont.setUnderline(false);
}

void ITextElement::setSelectedTextColor(const QColor &color)
{
    QTextCharFormat format;
    format.setForeground(QBrush(color));
    if (mergeSelection(format, true))
        m_selectionTextColor = color;
}

void ITextElement::alignText(Qt::Alignment alignment)
{
    // Compares whole values, so Qt::AlignHCenter alone, justified text or a combination with a
    // vertical flag is turned away.
    if (alignment != Qt::AlignLeft && alignment != Qt::AlignRight && alignment != Qt::AlignCenter)
        return;
    QTextCursor cursor = textCursor();
    QTextBlockFormat format;
    format.setAlignment(alignment);
    // A block format applies to whole paragraphs: those the selection touches, or the caret's own
    // when nothing is selected.
    cursor.mergeBlockFormat(format);
    setFocus(Qt::OtherFocusReason);
    setTextCursor(cursor);
    m_alignment = alignment;
}

void ITextElement::setRightToLeftLayout()
{
    QTextCursor cursor = textCursor();
    QTextCharFormat format;
    format.setLayoutDirection(Qt::RightToLeft);
    cursor.mergeCharFormat(format);
    setTextCursor(cursor);
}

double ITextElement::setInitialScale(double sx, double sy)
{
    m_initialScale = QTransform::fromScale(sx, sy);
    setTransform(m_initialScale * transform());
    // sx must not be zero. A scale of 2 gives 0.5; sy has no part in the returned value.
    m_inverseInitialScale = 1 / sx;
    return m_inverseInitialScale;
}

QTransform ITextElement::getCurrentMatrix() const
{
    // m_initialScale is the identity until setInitialScale runs, so the result is then plain
    // sceneTransform().
    return sceneTransform() * m_initialScale.inverted();
}

void ITextElement::resizeFit(double width, double height)
{
    const QRectF r = sceneBoundingRect();
    qCDebug(lcBoard) << "current textWidth,brWidth,brHeight:" << textWidth() << r.width()
                     << r.height();
    qCDebug(lcBoard) << "new item width,height" << width << height;
}
