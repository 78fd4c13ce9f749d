#pragma once

#include "board/model/imodebase.h"

#include <QObject>

// Region eraser of the path family, mode type 3. This class does the least the manager needs;
// its own behaviour comes with it.
class IPathEraseMode : public QObject, public IMode
{
    Q_OBJECT
public:
    explicit IPathEraseMode(IBoard *board)
        : IMode(board)
    {
    }
};
