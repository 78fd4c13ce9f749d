#pragma once

#include "board/iboardenum.h"
#include "board/model/imodebase.h"

// Polygon-ink selector (selected by no mode type).
// This class does the least the manager needs; its own behaviour comes with it.
class ISelectorMode : public IMode
{
public:
    explicit ISelectorMode(IBoard *board)
        : IMode(board)
    {
    }
    void setSelectionType(ZK_IBOARD_ENUM::SelectionType type) { m_selectionType = type; }
    ZK_IBOARD_ENUM::SelectionType selectionType() const { return m_selectionType; }

private:
    ZK_IBOARD_ENUM::SelectionType m_selectionType = ZK_IBOARD_ENUM::SELECTION_NONE;
};
