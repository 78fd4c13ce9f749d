#pragma once

#include <QWidget>

class IApplication;
class IBoard;

// Visualizer page: live view with annotation. GUI thread.
class IVisualizer : public QWidget
{
    Q_OBJECT
public:
    IVisualizer(int token, IApplication *app, QWidget *parent = nullptr);

    IBoard *board() const { return m_board; }

private:
    int m_token;
    IApplication *m_app;
    IBoard *m_board;
};
