#pragma once

#include "board/model/imodebase.h"

// Mode type 2: the board's cursor is an I-beam while it is on. Making text elements on a
// click comes with the text element.
class ITextMode : public IMode
{
public:
    explicit ITextMode(IBoard *board)
        : IMode(board)
    {
    }

    void deviceDown(IDeviceEventArgs *args) override;
    void deviceMove(IDeviceEventArgs *args) override;
    void deviceUp(IDeviceEventArgs *args) override;
    void switchOn() override;
    void switchOff() override;

private:
    bool m_pressed = false;
    QCursor m_savedCursor;
};
