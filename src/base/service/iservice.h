#pragma once

#include <QObject>

class IApplication;
class IBoard;
class MainFrame;

// Base of the singleton services: the application object, its main window and the board of
// the Visualizer page, none of them owned. GUI thread.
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

protected:
    IBoard *m_board = nullptr;
    MainFrame *m_mainFrame = nullptr;
    IApplication *m_app = nullptr;
};
