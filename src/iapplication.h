#pragma once

#include <QApplication>

class MainFrame;

// The Qt application of Pallarix: computes the scale factors, builds the main window, starts
// the services and runs the event loop. Owns the main window. GUI thread.
class IApplication : public QApplication
{
    Q_OBJECT
public:
    IApplication(const QString &id, int &argc, char **argv);
    ~IApplication() override;

    int exec();
    MainFrame *mainFrame() const { return m_mainFrame; }

private:
    MainFrame *m_mainFrame = nullptr;
};
