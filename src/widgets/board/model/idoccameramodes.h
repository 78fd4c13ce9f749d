#pragma once

#include "board/model/imodebase.h"

class IDoccameraItem;
class ISceneElementFrame;
class QGraphicsItem;

// Mode type 10 of the Doccamera board: drives the capture-area overlay, hands presses on the
// picture in picture to the element frame and presses on the text frame to it. GUI thread.
class IDoccameraModes : public IMode
{
public:
    explicit IDoccameraModes(IBoard *board)
        : IMode(board)
    {
    }

    void deviceDown(IDeviceEventArgs *args) override;
    void deviceMove(IDeviceEventArgs *args) override;
    void deviceUp(IDeviceEventArgs *args) override;
    void switchOn() override;
    void switchOff() override;
    IDoccameraItem *item() const { return m_item; }

private:
    ISceneElementFrame *textFrame();
    // The view point of the event mapped through global coordinates into the frame widget.
    QPointF toFrameWidget(IDeviceEventArgs *args, QWidget *frameWidget) const;

    IDoccameraItem *m_item = nullptr;
    QGraphicsItem *m_pressed = nullptr;
    bool m_elementDrag = false;
    bool m_textFramePress = false;
};
