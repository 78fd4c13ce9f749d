#pragma once

#include "board/model/imodebase.h"

class IScannerItem;

// Mode type 9 of the Scanner board: owns (through the scene) the scanner overlay, made on the
// first switch-on, and hands it the device events.
class IScannerModes : public IMode
{
public:
    explicit IScannerModes(IBoard *board)
        : IMode(board)
    {
    }

    void deviceDown(IDeviceEventArgs *args) override;
    void deviceMove(IDeviceEventArgs *args) override;
    void deviceUp(IDeviceEventArgs *args) override;
    void switchOn() override;
    void switchOff() override;
    IScannerItem *item() const { return m_item; }

private:
    IScannerItem *m_item = nullptr;
};
