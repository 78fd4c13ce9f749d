#include "customui/visualizer/ivisualizer.h"

#include "board/iboard.h"

IVisualizer::IVisualizer(int token, IApplication *app, QWidget *parent)
    : QWidget(parent), m_token(token), m_app(app), m_board(new IBoard(this))
{
}
