/*
 * Starts the program's window and services in a fixed order, runs the event loop and announces
 * mouse events application-wide. The window is built in exec(), not in the constructor, so the
 * page accessors depend on that call. Messages from a second start end in raiseWindowOnMessage().
 */
#include "shell/iapplication.h"

#include "app/iglobals.h"
#include "app/ilogcategories.h"
#include "board/iboardservice.h"
#include "customui/visualizer/ivisualizer.h"
#include "service/iconfigureservice.h"
#include "shell/mainframe.h"

#include <QMouseEvent>

IApplication::IApplication(const QString &id, int &argc, char **argv)
    : IKitApplication(id, argc, argv)
{
}

IApplication::~IApplication()
{
    // Widgets must be destroyed while the QApplication still exists, so the window goes here.
    delete m_mainFrame;
    m_mainFrame = nullptr;
    setMainWindow(nullptr);
}

int IApplication::exec()
{
    if (!m_mainFrame) {
        // Comes before the window, because widgets take their scaled sizes while being built.
        computeScreenScaleFactors();
        m_mainFrame = new MainFrame(this, nullptr);
        setMainWindow(m_mainFrame);
        IBoardService::instance()->IService::init(this);
        // The board belongs to the window's Visualizer page, so it can be handed over only now.
        IBoardService::instance()->setBoard(
            m_mainFrame->visualizer() ? m_mainFrame->visualizer()->board : nullptr);
        IBoardService::instance()->init();
        IConfigureService::instance()->init(this);
        m_mainFrame->InitData();
    }
    return QApplication::exec();
}

// A single click may be signalled more than once, as Qt delivers it to the native window and then
// to the widget. Receivers must not keep the event pointer after returning.
bool IApplication::notify(QObject *receiver, QEvent *event)
{
    // Emitted before delivery, so direct receivers see the event first.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        emit sgGMousePressEvent(static_cast<QMouseEvent *>(event));
        break;
    case QEvent::MouseButtonRelease:
        emit sgGMouseReleaseEvent(static_cast<QMouseEvent *>(event));
        break;
    case QEvent::MouseMove:
        emit sgGMouseMoveEvent(static_cast<QMouseEvent *>(event));
        break;
    default:
        break;
    }
    return QApplication::notify(receiver, event);
}

IScanner *IApplication::scanner() const
{
    return m_mainFrame->scanner();
}
IDocument *IApplication::document() const
{
    return m_mainFrame->document();
}
IVisualizer *IApplication::visualizer() const
{
    return m_mainFrame->visualizer();
}
IDoccamera *IApplication::doccamera() const
{
    return m_mainFrame->doccamera();
}

void IApplication::slMessageReceived(const QString &message)
{
    raiseWindowOnMessage(m_mainFrame, message);
}

bool raiseWindowOnMessage(QWidget *window, const QString &message)
{
    if (message != QLatin1String(IApplication::kRaiseMessage) || !window)
        return false;
    // showNormal() would also undo a maximised window, so it is used only on a minimised one.
    if (window->isMinimized()) {
        window->showNormal();
    } else {
        window->activateWindow();
        window->raise();
    }
    return true;
}
