#pragma once

#include "board/model/imodebase.h"

#include <QPointF>

class QGraphicsPathItem;
class QPainterPath;

// Object eraser, mode type 4: a tap erases the unlocked elements under the point, a lasso every
// unlocked element it touches. Every device drives the one gesture. Erased elements are
// destroyed here. Owned by the mode manager; GUI thread.
class IObjectEraseMode : public IMode
{
public:
    explicit IObjectEraseMode(IBoard *board);
    ~IObjectEraseMode() override;

    void switchOn() override;
    void switchOff() override;
    void deviceDown(IDeviceEventArgs *args) override;
    void deviceMove(IDeviceEventArgs *args) override;
    void deviceUp(IDeviceEventArgs *args) override;

    void _create();
    void _free();
    void _initialize();
    void _moveTo(QPointF point);
    void _lineTo(QPointF point);
    void _lineToAndClose(QPointF point);
    QGraphicsPathItem *lassoItem() const { return m_lassoItem; }

private:
    QPointF m_pressPoint;
    QPointF m_lastPoint;
    bool m_pressed = false;
    QGraphicsPathItem *m_lassoItem = nullptr;
    QPainterPath *m_lassoPath = nullptr;
};
