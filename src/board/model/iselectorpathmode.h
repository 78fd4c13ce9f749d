#pragma once

#include "board/model/imodebase.h"

// Selection of the path family, mode type 1.
// This class does the least the manager needs; its own behaviour comes with it.
class ISelectorPathMode : public IMode
{
public:
    explicit ISelectorPathMode(IBoard *board)
        : IMode(board)
    {
    }
};
