#pragma once

#include "board/iboardenum.h"
#include "board/item/ielement.h"

#include <QPainterPath>
#include <QPen>

class QPainter;

// The smallest multiple of b not below a (for positive values); a when b <= 0.
int getNear(int a, int b);

// Base of the figure elements: pen, fill (none, solid, two-colour gradient), figure type and
// identity in item data slots 0, 1 and 3. GUI thread; owned by its slide once added.
class IFigureElement : public IOwnKeysElement<IAbstractGraphicsShapeElement>
{
public:
    enum { Type = UserType + 4 };
    enum LineStyle { SolidLine = 1, DashLine, DotLine, DashDotLine, DashDotDotLine };

    explicit IFigureElement(QGraphicsItem *parent = nullptr);

    QRectF boundingRect() const override { return QRectF(); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override { }
    int type() const override { return Type; }

    ZK_IBOARD_ENUM::FigureType figureType() const { return m_figureType; }
    void setForeground(const QColor &color);
    // Widths of 1 or less become 2.
    virtual void setThicness(double thickness);
    void setLineStyle(LineStyle style);
    // Solids (24 to 26, 28 to 31) store white with alpha 0: they never get a solid fill.
    void setBackground(const QColor &color);
    void setGradientBackground(const QColor &first, const QColor &second, Qt::BrushStyle style);
    void setFigureOpacity(double opacity);
    void initialize();
    QColor backgroundColor() const { return m_background; }
    int backgroundKind() const { return m_backgroundKind; }

    // Grown on every side by (integer pen width) / 2.
    QRectF adjustBoundingRect(const QRectF &rect) const;
    void copyItemParameters(IElement *target) const override;
    // Pen, and the brush of the fill kind.
    void setStyle(QPainter *painter) const;
    void setElementProperty(ZK_IBOARD_ENUM::ElementStype key, QVariant value) override;
    QVariant getElementProperty(ZK_IBOARD_ENUM::ElementStype key) override;

protected:
    ZK_IBOARD_ENUM::FigureType m_figureType = ZK_IBOARD_ENUM::FigureType(0);
    QPainterPath m_path;
    QColor m_background;
    QColor m_gradientFirst;
    QColor m_gradientSecond;
    int m_backgroundKind = 0;
    Qt::BrushStyle m_gradientStyle = Qt::NoBrush;
};

// A straight line with optional arrow heads and 45-degree snapping of its ends.
class ILineFigureElement : public IFigureElement
{
public:
    enum ArrowType { NoArrow = 0, DotArrow = 1, TriangleArrow = 2 };
    enum PointDirect { EndPoint = 0, StartPoint = 1 };
    enum ArrowDirect { StartArrow = 0, EndArrow = 1 };

    explicit ILineFigureElement(QGraphicsItem *parent = nullptr);

    void setLine(const QPointF &start, const QPointF &end);
    QPointF startPoint() const;
    QPointF endPoint() const;
    void setStartPoint(const QPointF &point);
    void setEndPoint(const QPointF &point);
    // Moves one end; tolerance in whole degrees.
    void forcePointPosition(const QPointF &point, PointDirect direct, int tolerance);
    double arrowAngle(ArrowDirect direct) const;
    void setStartArrow(ArrowType type);
    void setEndArrow(ArrowType type);
    ArrowType startArrowType() const { return m_startArrow; }
    ArrowType endArrowType() const { return m_endArrow; }
    QGraphicsPathItem *startArrowItem() const { return m_startItem; }
    QGraphicsPathItem *endArrowItem() const { return m_endItem; }
    QPainterPath path() const { return m_path; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    void copyItemParameters(IElement *target) const override;
    virtual void drawArrow();
    IElement *deepCopy() const override;

private:
    ArrowType m_startArrow = NoArrow;
    ArrowType m_endArrow = NoArrow;
    QGraphicsPathItem *m_startItem = nullptr;
    QGraphicsPathItem *m_endItem = nullptr;
};
