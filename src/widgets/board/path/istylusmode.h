#pragma once

#include "board/model/imodebase.h"

#include <QMap>
#include <QObject>
#include <QPointF>
#include <QSize>
#include <QVector>

class IPencilPathElement;

// Touch position to view point: each coordinate + 1.9 (single precision), truncated.
QPoint toRoundPoint(const QPointF &p);

// A pencil fed by touch points: each touch's points are collected from its press until the
// next refresh, which turns them into pencil strokes on the current slide. Nothing in the
// program constructs it; its slots are for a touch source. GUI thread.
class IStylusMode : public QObject, public IInkBaseMode
{
    Q_OBJECT
public:
    explicit IStylusMode(IBoard *board);

    void deviceDown(IDeviceEventArgs *args) override;
    void deviceMove(IDeviceEventArgs *args) override;
    void deviceUp(IDeviceEventArgs *args) override;
    void switchOff() override;
    void switchOn() override;
    virtual IPencilPathElement *createElement();

    const QMap<int, QVector<QPointF>> &touchPoints() const { return m_touchPoints; }

public slots:
    void onTouchPress(int id, QPointF pt, QSize szPoint);
    void onTouchMove(int id, QPointF pt, QSize szPoint);
    void onTouchRelease(int id, QPointF pt, QSize szPoint);
    void onbeforerefreshSlot();

private:
    QPointF scenePoint(const QPointF &pt) const;

    QMap<int, QVector<QPointF>> m_touchPoints;
};
