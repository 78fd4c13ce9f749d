#pragma once

#include "board/item/ielement.h"

#include <QColor>
#include <QLineF>
#include <QPolygonF>

// The filled outline of a stroke segment of the given width, with semicircular caps; a segment
// of zero length gives a disc of diameter width.
QPolygonF Q_LINE_TO_POLYGON(const QLineF &line, const double &width);

// One segment of polygon ink: its outline filled with the ink colour or an ink image.
class IPolygonInkElement : public IAbstractPolygonInkElement
{
public:
    enum { Type = UserType + 1 };

    explicit IPolygonInkElement(QGraphicsItem *parent = nullptr);
    IPolygonInkElement(const QPolygonF &polygon, QGraphicsItem *parent = nullptr);
    // The outline of line at width, without parent.
    IPolygonInkElement(const QLineF &line, double width);

    int type() const override { return Type; }
    // Opaque colours fill without pen; translucent ones use a transparent pen.
    void setColor(const QColor &color);
    void setPixmap(const QPixmap &pixmap);
    QColor color() const { return m_color; }
    QLineF rawLine() const { return m_rawLine; }
    double rawWidth() const { return m_rawWidth; }
    bool isTranslucent() const { return m_translucent; }
    IElement *deepCopy() const override;

private:
    bool m_translucent = false;
    QLineF m_rawLine;
    double m_rawWidth = 0;
    QColor m_color;
};
