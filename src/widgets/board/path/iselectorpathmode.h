#pragma once

#include "board/model/imodebase.h"

class QGraphicsItem;

// The Move tool, mode type 1: text elements are selected, dragged and opened for editing
// through the slide's text frame, the picture in picture through the board's element frame;
// a press on anything else (strokes and path figures among them) takes every selection away
// and ends text editing. Asks the board for both frames at each event. GUI thread.
class ISelectorPathMode : public IMode
{
public:
    explicit ISelectorPathMode(IBoard *board);
    ~ISelectorPathMode() override;

    void deviceDown(IDeviceEventArgs *args) override;
    void deviceMove(IDeviceEventArgs *args) override;
    void deviceUp(IDeviceEventArgs *args) override;
    QCursor cursor() override { return QCursor(Qt::ArrowCursor); }
    void switchOn() override;
    void switchOff() override;
    virtual bool isSelectable() const { return true; }

    QGraphicsItem *pressedItem() const { return m_pressedItem; }

private:
    void hideFrames();
    // The view point in the element frame widget's coordinates.
    QPointF toFramePoint(const QPointF &viewPoint) const;

    // Whether item is still one of the current slide's elements (without touching it).
    bool stillOnSlide(QGraphicsItem *item);

    // Kept until the next press; the item may go meanwhile (a flash stroke, a clear), so the
    // release reads the type taken at the press and checks the item is still there.
    QGraphicsItem *m_pressedItem = nullptr;
    int m_pressedType = 0;
    bool m_itemPressed = false;
    bool m_framePressed = false;
    bool m_elementDrag = false;
};
