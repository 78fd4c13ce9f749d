#pragma once

#include "app/iappstate.h"
#include "customui/components/ipagehost.h"

#include <QLocale>

#include <memory>

class IApplication;
class IDoccamera;
class IDocument;
class IMacUsbDevice;
class IScanner;
class IVisualizer;
class QStackedLayout;

// The one top-level window of Pallarix: title bar and the stack of the four pages, of which
// exactly one is shown (appState().pageToken); the pages' host. GUI thread.
class MainFrame : public IPageHost
{
    Q_OBJECT
public:
    explicit MainFrame(IApplication *app, QWidget *parent = nullptr);
    ~MainFrame() override;

    void CreateUI();
    IDocument *CreateDocument();
    IScanner *CreateScanner();
    IVisualizer *CreateVisualizer();
    IDoccamera *CreateDoccamera();
    // Start-up after the services: minimum size, frameless support, plug watcher, show.
    void InitData();

    // Closes the page being left, then shows page token.
    void switchPage(IBaseFrame::ITOKEN token, bool notifyTitle) override;
    void hideFrames(int token) override;
    ISettingFrame *settingFrame() override;
    void loadFolderList(const QString &path) override;
    void setGridItemVisable(const bool &visible) override;

    IScanner *scanner() const { return m_scanner; }
    IDocument *document() const { return m_document; }
    IVisualizer *visualizer() const { return m_visualizer; }
    IDoccamera *doccamera() const { return m_doccamera; }
    IBaseFrame *page(int token) const override;
    IEditTitle *title() const override { return m_title; }
    IEditTitle *editTitle() const override { return m_title; }
    IImageTansformThread *imageThread() const override { return m_imageThread; }

    void captureOnPage(int token) override;
    int boardRotation() const override;
    QString smallCameraIds() const override;
    void switchCamera(const ICameraInfo &info) override;
    bool documentBatchRunning() const override;
    void printView(const QStringList &paths) override;
    void exportPdf(const QStringList &paths) override;
    IMacUsbDevice *usbDevice() const { return m_usbDevice.get(); }

protected:
    // F9 and F10 switch the open camera's A3-to-A4 crop off and on, here and in every dialog.
    static void cameraKey(const QKeyEvent *event);
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // The system's language; the German keyboard rule depends on it.
    virtual QLocale::Language systemLanguage() const;

private:
    // Message box for a picture the pipeline could not write.
    void showSaveError(const QString &path, const QString &reason);

    void slConnectionChanged(bool connected, QString name);
    void zoomCurrentBoard(double factor);
    void captureOnCurrentPage();
    void showSettingsNotices(bool atStart);
    // On the File Processing page: the free heap memory goes back to the system once the
    // pipeline's loop has ended (now, or when it ends).
    void giveMemoryBackWhenIdle();

    IApplication *m_app = nullptr;
    IScanner *m_scanner = nullptr;
    IDocument *m_document = nullptr;
    IEditTitle *m_title = nullptr;
    IDoccamera *m_doccamera = nullptr;
    IVisualizer *m_visualizer = nullptr;
    ISettingFrame *m_settingFrame = nullptr;
    QStackedLayout *m_stack = nullptr;
    IImageTansformThread *m_imageThread = nullptr;
    // No Qt parent: lives as long as the window, which is until the process ends.
    std::unique_ptr<IMacUsbDevice> m_usbDevice;
};
