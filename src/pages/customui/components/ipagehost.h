#pragma once

#include "kit/ibaseframe.h"

#include <QStringList>
#include <QWidget>

class IEditTitle;
class IImageTansformThread;
class IKitApplication;
class ISettingFrame;
struct ICameraInfo;

// The window that hosts the four pages, as the pages and their panels see it: the pages (as
// IBaseFrame; customui/hostpages.h gives them typed), the title bar, the pipeline thread, page
// switching, and the few page operations the shared panels trigger (they know no page). The main
// window implements it. GUI thread.
class IPageHost : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    // The host of app's pages: app's main window once it built one; null for a null
    // application (a page or panel made without one) or one without a main window.
    static IPageHost *of(const IKitApplication *app);

    // The page of an IBaseFrame::ITOKEN, null for none.
    virtual IBaseFrame *page(int token) const = 0;
    virtual IEditTitle *title() const = 0;
    virtual IEditTitle *editTitle() const = 0;
    virtual IImageTansformThread *imageThread() const = 0;
    // Closes the page being left, then shows page token.
    virtual void switchPage(IBaseFrame::ITOKEN token, bool notifyTitle) = 0;
    virtual void setGridItemVisable(const bool &visible) = 0;
    // Hides the floating frames of the page of token.
    virtual void hideFrames(int token) = 0;
    virtual ISettingFrame *settingFrame() = 0;
    // Lists the pictures of a folder on the Document page.
    virtual void loadFolderList(const QString &path) = 0;

    // Captures on the capture page of token as its timer does; nothing for other tokens.
    virtual void captureOnPage(int token) = 0;
    // Rotation of the Visualizer's board in degrees; 0 without one.
    virtual int boardRotation() const = 0;
    // The camera shown in the Visualizer's small window as pid + vid; "" for none.
    virtual QString smallCameraIds() const = 0;
    // Opens another camera on the Visualizer page.
    virtual void switchCamera(const ICameraInfo &info) = 0;
    // True while the Document page runs a batch job.
    virtual bool documentBatchRunning() const = 0;
    // The Document page's print preview of paths.
    virtual void printView(const QStringList &paths) = 0;
    // The Document page's PDF export dialog, with paths.
    virtual void exportPdf(const QStringList &paths) = 0;
};
