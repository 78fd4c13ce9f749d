#pragma once

#include <QObject>

#include <functional>

class IApplication;
class IBoard;
class MainFrame;

// Base of the singleton services: the application object, its main window and the board of
// the Visualizer page, none of them owned. The services sit below all three: the shell tells
// init how to find the window and the board (setLookups). GUI thread.
class IService : public QObject
{
    Q_OBJECT
public:
    explicit IService(QObject *parent = nullptr);
    ~IService() override;

    // Picks up the application, its main window and the Visualizer page's board. Always true.
    virtual bool init(IApplication *app);
    virtual IApplication *app();
    virtual MainFrame *mainFrame();
    virtual IBoard *board();

    // How init finds an application's main window and a main window's Visualizer board
    // (null when it has none). Set by the shell before the first init; without them init
    // stores the application alone.
    static void setLookups(std::function<MainFrame *(IApplication *)> mainFrameOf,
                           std::function<IBoard *(MainFrame *)> boardOf);

protected:
    IBoard *m_board = nullptr;
    MainFrame *m_mainFrame = nullptr;
    IApplication *m_app = nullptr;
};
