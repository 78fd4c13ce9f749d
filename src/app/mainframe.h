#pragma once

#include "kit/ibaseframe.h"

#include <QLocale>
#include <QWidget>

#include <memory>

class IApplication;
class IDoccamera;
class IDocument;
class IEditTitle;
class IImageTansformThread;
class IMacUsbDevice;
class IScanner;
class ISettingFrame;
class IVisualizer;
class QStackedLayout;

// The one top-level window of Pallarix: title bar and the stack of the four pages, of which
// exactly one is shown (g_page_token). GUI thread.
class MainFrame : public QWidget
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
    void switchPage(IBaseFrame::ITOKEN token, bool notifyTitle);
    void hideFrames(int token);
    ISettingFrame *settingFrame();
    void loadFolderList(const QString &path);
    void setGridItemVisable(const bool &visible);

    IScanner *scanner() const { return m_scanner; }
    IDocument *document() const { return m_document; }
    IVisualizer *visualizer() const { return m_visualizer; }
    IDoccamera *doccamera() const { return m_doccamera; }
    IEditTitle *title() const { return m_title; }
    IEditTitle *editTitle() const { return m_title; }
    IImageTansformThread *imageThread() const { return m_imageThread; }
    IMacUsbDevice *usbDevice() const { return m_usbDevice.get(); }

protected:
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
    void showSettingsNotices();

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
