#pragma once

#include "platform/isingleapplication.h"

#include <QPointer>
#include <QStringList>

class QMouseEvent;
class QWidget;

// The application object as the layers below the shell see it: the main window once it is
// built, the mouse events of the whole application and a pending restart. The shell's
// IKitApplication derives from it and fills it in. GUI thread.
class IKitApplication : public ISingleApplication
{
    Q_OBJECT
public:
    IKitApplication(const QString &id, int &argc, char **argv);
    ~IKitApplication() override;

    // The running application; null while there is none or it is a plain QApplication.
    static IKitApplication *instance();

    // The main window once the application built it, else null.
    QWidget *mainWindow() const { return m_mainWindow; }

    // Asks for the program to start again with arguments (the program path excluded) in the
    // current folder. main() carries it out once the application object, and with it the
    // single-instance lock, is gone: started earlier, the new instance would find this one
    // still running and exit.
    static void requestRestart(const QStringList &arguments);
    // Starts a pending request (detached); true when one was started. main() only.
    static bool startRequestedRestart();

signals:
    void sgGMouseMoveEvent(QMouseEvent *event);
    void sgGMousePressEvent(QMouseEvent *event);
    void sgGMouseReleaseEvent(QMouseEvent *event);

protected:
    void setMainWindow(QWidget *window) { m_mainWindow = window; }

private:
    QPointer<QWidget> m_mainWindow;
};
