#pragma once

#include "board/model/imodebase.h"

// Polygon-ink point eraser (selected by no mode type).
// This class does the least the manager needs; its own behaviour comes with it.
class IPointEraseMode : public IMode
{
public:
    explicit IPointEraseMode(IBoard *board)
        : IMode(board)
    {
    }
};
