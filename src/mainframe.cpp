/*
 * Builds the main window with its hidden visualizer page, shows it maximized, and saves the
 * configuration on close.
 */
#include "mainframe.h"

#include "customui/visualizer/ivisualizer.h"
#include "iglobals.h"
#include "service/iconfigureservice.h"

#include <QCloseEvent>
#include <QDebug>

MainFrame::MainFrame(IApplication *app, QWidget *parent) : QWidget(parent), m_app(app)
{
    IConfigureService::instance()->readConfigure();
    setWindowTitle(g_software_name);
    setObjectName("mainframe");
    m_visualizer = new IVisualizer(2, app, this);
    m_visualizer->hide();
}

MainFrame::~MainFrame()
{
    qDebug() << "delete MainFrame--->";
}

void MainFrame::InitData()
{
    // At a rate of 1.5 the minimum is 1800 by 1125 pixels.
    setMinimumSize(int(1200 * IGSQUARERATE), int(750 * IGSQUARERATE));
    showMaximized();
}

void MainFrame::closeEvent(QCloseEvent *event)
{
    // Saved while the window and its page still exist.
    IConfigureService::instance()->writeConfigure();
    qDebug() << "exit app--->";
    QWidget::closeEvent(event);
}
