#pragma once

#include "board/iboardenum.h"
#include "board/model/imodebase.h"

// Figure mode of the path family, mode types 11, 15, 21, 22, 23 and 26.
// This class does the least the manager needs; its own behaviour comes with it.
class IFigurePathMode : public IMode
{
public:
    explicit IFigurePathMode(IBoard *board)
        : IMode(board)
    {
    }
    void setFigureType(ZK_IBOARD_ENUM::FigureType type) { m_figureType = type; }
    ZK_IBOARD_ENUM::FigureType figureType() const { return m_figureType; }

private:
    ZK_IBOARD_ENUM::FigureType m_figureType = ZK_IBOARD_ENUM::FigureType(16);
};
