#pragma once

#include "board/item/ielement.h"

// A text element on a board. This class does the least the board needs; editing, its
// properties and its frame come with the text element.
class ITextElement : public IOwnKeysElement<IAbstractGraphicsTextElement>
{
public:
    enum { Type = UserType + 11 };

    explicit ITextElement(const QString &text = QString(), QGraphicsItem *parent = nullptr);

    int type() const override { return Type; }
    void setFontFamily(const QString &family);
    void setFontSize(double size);
    void setBackgroundColor(const QColor &color) { m_background = color; }
    QColor backgroundColor() const { return m_background; }
    void setCanFocusOut(bool can) { m_canFocusOut = can; }
    bool canFocusOut() const { return m_canFocusOut; }
    IElement *deepCopy() const override;

private:
    QColor m_background = Qt::transparent;
    bool m_canFocusOut = true;
};
