#pragma once

#include "board/model/imodebase.h"

// Text mode of the path family (selected by no mode type).
// This class does the least the manager needs; its own behaviour comes with it.
class ITextPathMode : public IMode
{
public:
    explicit ITextPathMode(IBoard *board)
        : IMode(board)
    {
    }
    // Ends the text edit of the current text element.
    void endTextEdit() { ++m_endTextEditCount; }
    int endTextEditCount() const { return m_endTextEditCount; }

private:
    int m_endTextEditCount = 0;
};
