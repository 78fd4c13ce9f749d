#pragma once

#include "board/path/ipathelement.h"

#include <QLineF>

// Line and end arrow: two points; the path is rebuilt when the stop point is set.
class ILinePathElement : public IPathElement
{
public:
    explicit ILinePathElement(QGraphicsItem *parent = nullptr);
    ILinePathElement(const QPointF &start, const QPointF &stop, QGraphicsItem *parent = nullptr);

    virtual void setStartPos(const QPointF &p) { m_start = p; }
    virtual QPointF startPos() const { return m_start; }
    virtual void setStopPos(const QPointF &p);
    virtual QPointF stopPos() const { return m_stop; }
    virtual void setLine(const QPointF &start, const QPointF &stop);
    virtual QLineF line() const { return QLineF(m_start, m_stop); }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    IElement *deepCopy() const override;
    void copyItemParameters(IElement *other) const override;

protected:
    // The path and source region of the current points.
    virtual void rebuild();

    QPointF m_start;
    QPointF m_stop;
};

// A line with an open V head at its stop point: head length t + k, wings (t + k) / 2 to each
// side, k = trunc(t / 5.0 * 30).
class IEndArrowPathElement : public ILinePathElement
{
public:
    explicit IEndArrowPathElement(QGraphicsItem *parent = nullptr);
    IEndArrowPathElement(const QPointF &start, const QPointF &stop,
                         QGraphicsItem *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    IElement *deepCopy() const override;
    void copyItemParameters(IElement *other) const override;

protected:
    void rebuild() override;
};

// Base of the closed figures: two corners, possibly describing a negative rectangle while the
// pointer is dragged up or left.
class IRectPathElement : public IPathElement
{
public:
    explicit IRectPathElement(QGraphicsItem *parent = nullptr);

    virtual void setTopLeftPos(const QPointF &p) { m_first = p; }
    virtual QPointF topLeftPos() const { return m_first; }
    virtual void setBottomRightPos(const QPointF &p);
    virtual QPointF bottomRightPos() const { return m_second; }
    virtual void setRect(const QRectF &r);
    virtual void setRect(const QPointF &a, const QPointF &b);
    virtual QRectF rect() const
    {
        return QRectF(m_first, QSizeF(m_second.x() - m_first.x(), m_second.y() - m_first.y()));
    }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    // The rectangle grown by the thickness, as QRectF::toRect() turns it.
    QRect grownRect() const;
    virtual void rebuild() = 0;
    template<typename T> IElement *copyOf() const;

    QPointF m_first;
    QPointF m_second;
};

#define I_RECT_PATH_ELEMENT(Name)                                                                  \
    class Name : public IRectPathElement                                                           \
    {                                                                                              \
    public:                                                                                        \
        explicit Name(QGraphicsItem *parent = nullptr);                                            \
        Name(const QPointF &a, const QPointF &b, QGraphicsItem *parent = nullptr);                 \
        using IRectPathElement::setRect;                                                           \
        IElement *deepCopy() const override;                                                       \
        void copyItemParameters(IElement *other) const override;                                   \
                                                                                                   \
    protected:                                                                                     \
        void rebuild() override;                                                                   \
    };

// The circle keeps the larger extent of the drag, with its signs.
class ICirclePathElement : public IRectPathElement
{
public:
    explicit ICirclePathElement(QGraphicsItem *parent = nullptr);
    ICirclePathElement(const QPointF &a, const QPointF &b, QGraphicsItem *parent = nullptr);
    using IRectPathElement::setRect;
    void setRect(const QPointF &a, const QPointF &b) override;
    IElement *deepCopy() const override;
    void copyItemParameters(IElement *other) const override;

protected:
    void rebuild() override;
};

I_RECT_PATH_ELEMENT(IEllipsePathElement)
I_RECT_PATH_ELEMENT(IRectanglePathElement)
// Apex at the middle of the first corner's row.
I_RECT_PATH_ELEMENT(IIsoscelesTrianglePathElement)

#undef I_RECT_PATH_ELEMENT
