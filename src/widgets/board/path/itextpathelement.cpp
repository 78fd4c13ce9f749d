/*
 * Turns text into glyph outlines and paints them as filled shapes without a pen. The path is built
 * in setText alone from the font and position of that moment, so these must be set before the
 * text.
 */
#include "board/path/itextpathelement.h"

#include <QFontMetrics>
#include <QPainter>

ITextPathElement::ITextPathElement(QGraphicsItem *parent)
    : IPathElement(parent)
{
    initialiseMade(1);
}

ITextPathElement::ITextPathElement(const QString &text, QGraphicsItem *parent)
    : ITextPathElement(parent)
{
    setText(text);
}

void ITextPathElement::setText(const QString &text)
{
    m_text = text;
    // Each line's baseline lies h + 1 below the last: with h 28 and a text position at y 25, lines
    // start at 25, 54 and 83.
    const int h = QFontMetrics(m_font).height();
    const QStringList lines = text.split(QLatin1Char('\n'));
    QPainterPath path;
    for (int i = 0; i < lines.size(); ++i)
        path.addText(m_textPos.x(), m_textPos.y() + i * (h + 1), m_font, lines[i]);
    setPath(path);
}

void ITextPathElement::paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
                             QWidget *widget)
{
    const QBrush brush(paintColor(), Qt::SolidPattern);
    painter->setPen(Qt::NoPen);
    painter->setBrush(brush);
    setElementPen(QPen(Qt::NoPen));
    setElementBrush(brush);
    IPathElement::paint(painter, option, widget);
}

void ITextPathElement::copyItemParameters(IElement *other) const
{
    // Does nothing if the target is null or another kind of element. The text is not copied here;
    // deepCopy sets it last, which also builds the path.
    auto *target = dynamic_cast<ITextPathElement *>(other);
    if (!target)
        return;
    IPathElement::copyItemParameters(other);
    target->setFont(m_font);
    target->setTextPos(m_textPos);
}

IElement *ITextPathElement::deepCopy() const
{
    auto *copy = new ITextPathElement;
    copyItemParameters(copy);
    copy->setText(m_text);
    return copy;
}
