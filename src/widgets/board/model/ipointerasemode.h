#pragma once

#include "board/model/imodebase.h"

#include <QObject>
#include <QSet>

class IElement;
class QGraphicsEllipseItem;
class QGraphicsItem;

// Rubs out polygon ink under a circular eraser: covered segments go, touched ones are cut into
// the pieces that remain, which stay in the segment's ink group. Owned by the mode manager;
// GUI thread.
class IPointEraseMode : public QObject, public IMode
{
    Q_OBJECT
public:
    IPointEraseMode();
    explicit IPointEraseMode(IBoard *board);
    ~IPointEraseMode() override;

    void switchOff() override;
    void switchOn() override;
    void deviceDown(IDeviceEventArgs *args) override;
    void deviceMove(IDeviceEventArgs *args) override;
    void deviceUp(IDeviceEventArgs *args) override;

    void eraseDown(const QPointF &point, double unused = 0);
    void eraseMove(const QPointF &point, double unused = 0);
    void eraseUp();
    void eraseTo(const QPointF &point, const double &diameter);
    void showEraser(bool show);
    void changeCursor() { showEraser(true); }
    void drawEraser(const QPointF &centre, bool show, int diameter);
    void moveTo(const QPointF &point) { m_lastPoint = point; }
    QGraphicsEllipseItem *eraserItem() const { return m_eraser; }

private:
    double diameter() const;
    double viewScale() const;
    QPointF scenePoint(IDeviceEventArgs *args) const;

    QList<IElement *> m_changedGroups;
    QSet<QGraphicsItem *> m_added;
    // Segments taken away this gesture; they are destroyed as they go.
    int m_removedCount = 0;
    QGraphicsEllipseItem *m_eraser = nullptr;
    QPointF m_lastPoint;
    bool m_pressed = false;
    bool m_restoreCursor = false;
};
