#pragma once

#include "board/model/imodebase.h"

#include <QList>
#include <QObject>
#include <QSet>

class IElement;
class QGraphicsEllipseItem;
class QGraphicsItem;

// The path eraser, mode type 3: adds the band it sweeps to the erase region of every path
// element it passes and removes (and destroys) an element once its whole source region is
// erased. Text is left alone. The width is the board state's eraser size divided by the zoom.
// GUI thread.
class IPathEraseMode : public QObject, public IMode
{
    Q_OBJECT
public:
    IPathEraseMode();
    explicit IPathEraseMode(IBoard *board);
    ~IPathEraseMode() override;

    void switchOff() override;
    void switchOn() override;
    void deviceDown(IDeviceEventArgs *args) override;
    void deviceMove(IDeviceEventArgs *args) override;
    void deviceUp(IDeviceEventArgs *args) override;

    virtual void eraseDown(const QPointF &p, double size);
    virtual void eraseTo(const QPointF &p, const double &size);
    virtual void eraseUp();
    virtual void eraseMove(const QPointF &p, double size);
    virtual void moveTo(const QPointF &p) { m_lastPoint = p; }
    virtual void showEraser(bool show);
    virtual void drawEraser(const QPointF &p, bool show, int size);
    virtual void changeCursor() { }

    bool isErasing() const { return m_erasing; }

private:
    QPointF scenePoint(IDeviceEventArgs *args) const;
    double eraserWidth() const;

    bool m_erasing = false;
    QPointF m_lastPoint;
    QGraphicsEllipseItem *m_marker = nullptr;
    QCursor m_savedCursor;
    bool m_cursorReplaced = false;
    QSet<QGraphicsItem *> m_touchedItems;
    QSet<QGraphicsItem *> m_removedItems;
    QList<IElement *> m_elements;
};
