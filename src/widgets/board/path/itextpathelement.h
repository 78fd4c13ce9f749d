#pragma once

#include "board/path/ipathelement.h"

#include <QFont>

// Typed text turned into filled outlines, erasable like ink. Lines are h + 1 apart, h the
// font's height; the text position is the first line's baseline start.
class ITextPathElement : public IPathElement
{
public:
    explicit ITextPathElement(QGraphicsItem *parent = nullptr);
    ITextPathElement(const QString &text, QGraphicsItem *parent = nullptr);

    virtual void setText(const QString &text);
    virtual QString text() const { return m_text; }
    virtual void setFont(const QFont &font) { m_font = font; }
    virtual QFont font() const { return m_font; }
    virtual void setTextPos(const QPointF &p) { m_textPos = p; }
    virtual QPointF textPos() const { return m_textPos; }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    IElement *deepCopy() const override;
    void copyItemParameters(IElement *other) const override;

private:
    QString m_text;
    QFont m_font;
    QPointF m_textPos;
};
