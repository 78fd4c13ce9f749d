/*
 * Lets the user type into an editable text item and turns the result into a path element. A
 * release places the item and starts editing; the next press, or leaving the tool, converts what
 * was typed. One item is reused for each text while it exists, and emptying it after conversion
 * marks it as done. Without a slide or any text nothing is converted.
 */
#include "board/path/itextpathmode.h"

#include "board/iboard.h"
#include "board/iboardstate.h"
#include "board/islide.h"
#include "board/item/iabstractframe.h"
#include "board/item/itextelement.h"
#include "board/path/itextpathelement.h"

ITextPathMode::ITextPathMode(IBoard *board)
    : IMode(board)
{
}

ITextElement *ITextPathMode::textItem() const
{
    return dynamic_cast<ITextElement *>(m_textItem.data());
}

void ITextPathMode::deviceDown(IDeviceEventArgs *args)
{
    if (!isEnabled())
        return;
    // Converts the previous text while the item still stands at its old place; deviceUp then moves
    // and empties it.
    createTextPathElement();
    IMode::deviceDown(args);
    m_pressed = true;
}

void ITextPathMode::deviceMove(IDeviceEventArgs *args)
{
    IMode::deviceMove(args);
}

void ITextPathMode::deviceUp(IDeviceEventArgs *args)
{
    IMode::deviceUp(args);
    if (!m_pressed)
        return;
    m_pressed = false;
    ISlide *slide = currentSlide();
    if (!slide)
        return;
    ITextElement *item = textItem();
    // Made at the first release, or again when the earlier item is gone, and handed to the slide
    // hidden.
    if (!item) {
        item = new ITextElement(QString());
        item->setFontFamily(QStringLiteral("Arial"));
        item->setFontSize(24);
        item->setVisible(false);
        slide->add(item, false);
        m_board->boardState()->setTextElement(item);
        m_textItem = item;
    }
    const IBoardState *state = m_board->boardState();
    QColor colour = state->inkColor();
    // Keeps the alpha within QColor's range: an opacity of 300 becomes 255.
    colour.setAlpha(qBound(0, state->inkOpacity(), 255));
    item->setDefaultTextColor(colour);
    item->setBackgroundColor(Qt::transparent);
    item->setPos(m_board->mapToScene(args->point().toPoint()));
    item->setTextWidth(500);
    item->setPlainText(QString());
    if (ISceneElementFrame *frame = m_board->sceneElementFrame()) {
        frame->setSelect({ item }, true);
        frame->textItemBeginEdit();
    }
    item->setCanFocusOut(true);
}

ITextPathElement *ITextPathMode::createTextPathElement()
{
    ITextElement *item = textItem();
    ISlide *slide = currentSlide();
    if (!item || !slide || item->toPlainText().isEmpty())
        return nullptr;
    auto *element = new ITextPathElement;
    slide->add(element, false);
    const IBoardState *state = m_board->boardState();
    // An item's position is its top left corner, but the path's is the baseline start, hence the
    // shift: an item at (100, 200) gives text at (102, 225).
    element->setTextPos(item->pos() + QPointF(2, 25));
    element->setVisible(true);
    element->setAlpha(state->inkOpacity());
    element->setColor(state->inkColor());
    // Font and position come before setText, which lays the outlines out at once.
    element->setFont(item->font());
    element->setText(item->toPlainText());
    // Cut to the camera picture.
    const QRectF inside = element->boundingRect().intersected(m_board->videoEleBoundingRect());
    // What lies outside the picture is erased: if the source region spans x 0 to 200 and the
    // overlap ends at 150, the strip from 150 to 200 goes. Without any overlap the whole region
    // goes.
    const QRegion d = element->sourceRegion() - QRegion(inside.toRect());
    if (!d.isEmpty()) {
        element->addEraseRegion(d);
        element->update();
    }
    // Converted once: leaving the tool after a tap must not convert the same text again.
    item->setPlainText(QString());
    return element;
}

void ITextPathMode::endTextEdit()
{
    ITextElement *item = textItem();
    if (!item)
        return;
    // Converts before the editor is closed and hidden. A further call finds the text empty and
    // creates nothing.
    createTextPathElement();
    item->setVisible(false);
    if (ISceneElementFrame *frame = m_board->sceneElementFrame()) {
        frame->textItemEndEdit();
        frame->showFrame(false);
    }
}

void ITextPathMode::switchOn()
{
    IMode::switchOn();
    // Saved before the text cursor replaces it, so switchOff can put it back.
    m_savedCursor = m_board->cursor();
    m_board->setCursor(QCursor(Qt::IBeamCursor));
}

void ITextPathMode::switchOff()
{
    IMode::switchOff();
    m_board->setCursor(m_savedCursor);
    endTextEdit();
}
