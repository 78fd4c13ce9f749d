#pragma once

#include "board/model/imodebase.h"

// Pencil of the path family, mode type 5.
// This class does the least the manager needs; its own behaviour comes with it.
class IPencilPathMode : public IInkBaseMode
{
public:
    explicit IPencilPathMode(IBoard *board)
        : IInkBaseMode(board)
    {
    }
};
