#pragma once

#include "customui/kit/ibaseframe.h"

#include <QImage>
#include <QStringList>
#include <QVariant>

#include <functional>

class IApplication;
class IDocumentBoard;
class IDocumentTopBar;
class IImageTansformThread;
class IImgList;
class IJumpFrame;
class IOcrFrame;
class IPdfFrame;
class QComboBox;
class QLabel;

// Document page: the file list beside the preview canvas, the batch tools above. GUI thread.
class IDocument : public IBaseFrame
{
    Q_OBJECT
public:
    IDocument(IBaseFrame::ITOKEN token, IApplication *app, QWidget *parent = nullptr);
    ~IDocument() override;

    ITOKEN token() const { return m_token; }
    // True while one of the batch tool pages is shown.
    bool isBatchFiles() const { return m_batchPage != 0; }
    // Index of the batch panel's current tool page; -1 while the page has no batch panel.
    int batchPageIndex() const { return -1; }
    // Switches the batch panel to page (0 leaves the batch tools).
    void switchBatchFrame(const int &page);
    void hideFrames();

    IDocumentBoard *documentBoard() const { return m_board; }
    IImgList *imgList() const { return m_list; }
    IDocumentTopBar *topBar() const { return m_topBar; }

    // Print preview of the pictures, one per page; returns when it has been closed.
    void doPrintView(QStringList paths);
    // Every non-empty path of the entries' path lists, in order.
    static QStringList flattenPaths(const QList<QStringList> &entries);
    // The export and text recognition dialogs, made on first use and kept.
    IPdfFrame *pdfFrame();
    IOcrFrame *ocrFrame();
    // True while the batch panel runs a job; exports wait for it.
    bool batchJobRunning() const { return false; }

    // The pipeline that reads imported files; the main window's unless one is set.
    void setImageThread(IImageTansformThread *thread) { m_thread = thread; }
    IImageTansformThread *imageThread() const;

    void slImgListButtonClick(bool checked, QVariant id);
    void slDocumentImage(QImage img, QString path, QImage img2, QString path2);
    void slScheduleValue(int value);

    // The "Add Files" dialog and the delete question; replaceable for tests.
    static std::function<QStringList(QWidget *)> chooseFiles;
    static std::function<bool(QWidget *)> confirmDelete;

    // Per-entry buttons of the list: 0 rescan, 1 scan insertion, 2 file replacement, 3 file
    // insertion, on the current entry.
    void slItemButtonClick(bool checked, QVariant id);
    // The scan-type dialog, made on the first scan request.
    IJumpFrame *jumpFrame();
    // The "File Replacement" dialog and the run of the scan-type dialog; replaceable for tests.
    // "File Insertion" asks through chooseFiles.
    static std::function<QString(QWidget *)> chooseFile;
    static std::function<int(IJumpFrame *)> runJumpFrame;

    QLabel *selectedCountLabel = nullptr;
    QLabel *totalCountLabel = nullptr;
    QWidget *listPanel = nullptr;
    QComboBox *listTypeCombo = nullptr;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void CreateUI();
    void importFiles(const QStringList &paths);
    void setCounts(int selected, int count);
    void requestScan(int mode, bool isPair, const QString &filePath);
    void replaceEntryFile(const QString &first);
    void insertEntryFiles(const QString &first);

    int m_batchPage = 0;
    IDocumentBoard *m_board = nullptr;
    IImgList *m_list = nullptr;
    IDocumentTopBar *m_topBar = nullptr;
    IPdfFrame *m_pdfFrame = nullptr;
    IJumpFrame *m_jumpFrame = nullptr;
    IOcrFrame *m_ocrFrame = nullptr;
    IImageTansformThread *m_thread = nullptr;
};
