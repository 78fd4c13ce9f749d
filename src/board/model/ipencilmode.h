#pragma once

#include "board/model/imodebase.h"

// Polygon-ink pencil (selected by no mode type).
// This class does the least the manager needs; its own behaviour comes with it.
class IPencilMode : public IInkBaseMode
{
public:
    explicit IPencilMode(IBoard *board)
        : IInkBaseMode(board)
    {
    }
};
