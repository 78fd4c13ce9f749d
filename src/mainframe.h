/*
 * Declares the main window, which creates its visualizer page as a child widget and hands out a
 * non-owning pointer to it.
 */
#pragma once

#include <QWidget>

class IApplication;
class IVisualizer;

// The one top-level window of Pallarix. GUI thread.
class MainFrame : public QWidget
{
    Q_OBJECT
public:
    explicit MainFrame(IApplication *app, QWidget *parent = nullptr);
    ~MainFrame() override;

    // Shows the window, so call it last during start-up.
    void InitData();
    IVisualizer *visualizer() const { return m_visualizer; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    IApplication *m_app = nullptr;
    IVisualizer *m_visualizer = nullptr;
};
