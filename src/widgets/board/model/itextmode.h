#pragma once

#include "board/model/imodebase.h"

// Mode type 2: every release makes a text element at the pointer, framed and in editing; the
// board's cursor is an I-beam while the mode is on.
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
