#pragma once

#include "board/path/ipathelement.h"

#include <memory>

class QTimer;

// A pencil stroke: an open polyline of the recorded points, or a disc for a tap (two points).
class IPencilPathElement : public IPathElement
{
public:
    explicit IPencilPathElement(QGraphicsItem *parent = nullptr);
    IPencilPathElement(QVector<QPointF> points, QGraphicsItem *parent = nullptr);
    ~IPencilPathElement() override;

    virtual void addDrawPoint(const QPointF &p);
    virtual void addDrawPoints(const QVector<QPointF> &points);
    virtual QVector<QPointF> drawPoints() const { return m_drawPoints; }
    bool isDot() const { return m_dot; }

    // Flash pen: after delayMs the stroke leaves the current slide of board and is destroyed
    // if it really left. The timer dies with the stroke; a stroke a clear took belongs to the
    // slide and is left alone.
    void startFlashTimer(class IBoard *board, int delayMs);

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    IElement *deepCopy() const override;
    void copyItemParameters(IElement *other) const override;

private:
    void init();
    // The runs of segments whose bounds meet area, as one path.
    QPainterPath segmentsNear(const QRectF &area) const;

    QVector<QPointF> m_drawPoints;
    bool m_dot = false;
    std::unique_ptr<QTimer> m_flashTimer;
};

// Ends a flash stroke: removes it from the board's current slide and destroys it when it left.
void removeFlashStroke(class IBoard *board, IPathElement *element);
