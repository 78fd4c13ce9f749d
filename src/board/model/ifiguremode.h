#pragma once

#include "board/iboardenum.h"
#include "board/model/imodebase.h"

// Figure-element mode of the figure mode types.
// This class does the least the manager needs; its own behaviour comes with it.
class IFigureMode : public IMode
{
public:
    explicit IFigureMode(IBoard *board)
        : IMode(board)
    {
    }
    void setFigureType(ZK_IBOARD_ENUM::FigureType type) { m_figureType = type; }
    ZK_IBOARD_ENUM::FigureType figureType() const { return m_figureType; }

private:
    ZK_IBOARD_ENUM::FigureType m_figureType = ZK_IBOARD_ENUM::FigureType(16);
};
