#include "service/iservice.h"

#include "app/iapplication.h"
#include "app/mainframe.h"
#include "customui/visualizer/ivisualizer.h"

IService::IService(QObject *parent)
    : QObject(parent)
{
}

IService::~IService() = default;

bool IService::init(IApplication *app)
{
    m_app = app;
    if (app)
        m_mainFrame = app->mainFrame();
    if (m_mainFrame && m_mainFrame->visualizer())
        m_board = m_mainFrame->visualizer()->board;
    return true;
}

IApplication *IService::app()
{
    return m_app;
}

MainFrame *IService::mainFrame()
{
    return m_mainFrame;
}

IBoard *IService::board()
{
    return m_board;
}
