#pragma once

#include "platform/isingleapplication.h"

class IDoccamera;
class IDocument;
class IScanner;
class IVisualizer;
class MainFrame;
class QMouseEvent;

// The Qt application of Pallarix: computes the scale factors, builds the main window, starts
// the services and runs the event loop. Owns the main window. GUI thread.
class IApplication : public ISingleApplication
{
    Q_OBJECT
public:
    static constexpr const char *kRaiseMessage = "raise_window_noop";

    IApplication(const QString &id, int &argc, char **argv);
    ~IApplication() override;

    // Builds the window on the first call, then runs the event loop.
    int exec();
    bool notify(QObject *receiver, QEvent *event) override;

    MainFrame *mainFrame() const { return m_mainFrame; }
    // The pages of the main window; valid once exec() built it.
    IScanner *scanner() const;
    IDocument *document() const;
    IVisualizer *visualizer() const;
    IDoccamera *doccamera() const;

    // Single-instance message: "raise_window_noop" restores or raises the window; any other
    // text is ignored.
    void slMessageReceived(const QString &message);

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

private:
    MainFrame *m_mainFrame = nullptr;
};

// "raise_window_noop" (exactly) restores a minimised window or raises it; false for any other
// message.
bool raiseWindowOnMessage(QWidget *window, const QString &message);
