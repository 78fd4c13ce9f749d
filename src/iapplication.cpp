/*
 * Builds the main window and starts the services on the first exec call, then runs the Qt event
 * loop.
 */
#include "iapplication.h"

#include "iglobals.h"
#include "mainframe.h"
#include "service/iboardservice.h"
#include "service/iconfigureservice.h"

IApplication::IApplication(const QString &id, int &argc, char **argv) : QApplication(argc, argv)
{
    Q_UNUSED(id);
}

IApplication::~IApplication()
{
    // Widgets must be gone before the QApplication base is destroyed.
    delete m_mainFrame;
    m_mainFrame = nullptr;
}

int IApplication::exec()
{
    if (!m_mainFrame) {
        computeScreenScaleFactors();
        m_mainFrame = new MainFrame(this, nullptr);
        IBoardService::instance()->IService::init(this);
        IBoardService::instance()->init();
        IConfigureService::instance()->init(this);
        // Shows the window, so it comes after the services are set up.
        m_mainFrame->InitData();
    }
    return QApplication::exec();
}
