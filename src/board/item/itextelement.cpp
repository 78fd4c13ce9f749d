/*
 * Creates text elements unlocked and with a fresh id, and changes their font one property at a
 * time. Copies are built from the plain text, then given font, colour, width and the shared
 * parameters.
 */
#include "board/item/itextelement.h"

#include "iglobals.h"

#include <QFont>

ITextElement::ITextElement(const QString &text, QGraphicsItem *parent)
    : IOwnKeysElement<IAbstractGraphicsTextElement>(text, parent)
{
    setId(createUuidString());
    setLocked(false);
}

void ITextElement::setFontFamily(const QString &family)
{
    // font() returns a copy, so it has to be set again after the change; the font's other
    // properties are kept.
    QFont f = font();
    f.setFamily(family);
    setFont(f);
}

void ITextElement::setFontSize(double size)
{
    QFont f = font();
    f.setPointSizeF(size);
    setFont(f);
}

IElement *ITextElement::deepCopy() const
{
    auto *copy = new ITextElement(toPlainText());
    copy->setFont(font());
    copy->setDefaultTextColor(defaultTextColor());
    copy->setTextWidth(textWidth());
    copyItemParameters(copy);
    return copy;
}
