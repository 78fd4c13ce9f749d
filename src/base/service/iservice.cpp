#include "service/iservice.h"

namespace {

std::function<MainFrame *(IApplication *)> g_mainFrameOf;
std::function<IBoard *(MainFrame *)> g_boardOf;

} // namespace

IService::IService(QObject *parent)
    : QObject(parent)
{
}

IService::~IService() = default;

void IService::setLookups(std::function<MainFrame *(IApplication *)> mainFrameOf,
                          std::function<IBoard *(MainFrame *)> boardOf)
{
    g_mainFrameOf = std::move(mainFrameOf);
    g_boardOf = std::move(boardOf);
}

bool IService::init(IApplication *app)
{
    m_app = app;
    if (app && g_mainFrameOf)
        m_mainFrame = g_mainFrameOf(app);
    if (m_mainFrame && g_boardOf) {
        if (IBoard *board = g_boardOf(m_mainFrame))
            m_board = board;
    }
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
