#pragma once

#include "board/model/imodebase.h"

// Object eraser, mode type 4.
// This class does the least the manager needs; its own behaviour comes with it.
class IObjectEraseMode : public IMode
{
public:
    explicit IObjectEraseMode(IBoard *board)
        : IMode(board)
    {
    }
};
