#pragma once

#include "board/model/imodebase.h"

// Capture-area overlay mode of the Doccamera board, mode type 10.
// This class does the least the manager needs; its own behaviour comes with it.
class IDoccameraModes : public IMode
{
public:
    explicit IDoccameraModes(IBoard *board)
        : IMode(board)
    {
    }
};
