#pragma once

#include "kit/ikitapplication.h"

class IDoccamera;
class IDocument;
class IScanner;
class IVisualizer;
class MainFrame;

// The Qt application of Pallarix: computes the scale factors, builds the main window, starts
// the services and runs the event loop. Owns the main window. Its mouse signals and the
// restart request are IKitApplication's, which the pages see. GUI thread.
class IApplication : public IKitApplication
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

private:
    MainFrame *m_mainFrame = nullptr;
};

// "raise_window_noop" (exactly) restores a minimised window or raises it; false for any other
// message.
bool raiseWindowOnMessage(QWidget *window, const QString &message);
