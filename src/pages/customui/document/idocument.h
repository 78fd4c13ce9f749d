#pragma once

#include "kit/ibaseframe.h"

#include <QImage>
#include <QStringList>
#include <QVariant>

#include <functional>

class IKitApplication;
class IBackupFrame;
class IBatchFrame;
class IDocumentBoard;
class IDocumentRightBar;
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
    IDocument(IBaseFrame::ITOKEN token, IKitApplication *app, QWidget *parent = nullptr);
    ~IDocument() override;

    ITOKEN token() const { return m_token; }
    // True while the file list is in batch mode (an editing page of the batch panel).
    bool isBatchFiles() const;
    // Index of the batch panel's current tool page; -1 while the page has no batch panel.
    int batchPageIndex() const;
    // The top bar's router: page 0-6 of the batch panel, 7 prints. While a batch job runs a
    // switch to 0 waits for the job's end.
    void switchBatchFrame(const int &page);
    // Batch mode on (after the backup policy) or off; false when the backup failed or was
    // cancelled, and batch mode stays off.
    bool setBatchFilesStatus(const bool &on);
    // Copies the selected files into a new backup folder of the photo folder, under a
    // progress dialog; false (folder removed, failures named) when a copy failed or the
    // user cancelled.
    bool backupSelectFiles();
    // True while a batch job runs, from Apply until its end is handled.
    bool isBatchRunning() const;
    void slTopBarButtonClick(bool checked, QVariant id);

    // Where a progress value of the pipeline goes: one Document-page job at a time.
    enum class ScheduleRoute { Nowhere, BatchPanel, ExportDialog };
    static ScheduleRoute scheduleRoute(bool batchRunning, bool exporting);
    void hideFrames();

    IDocumentBoard *documentBoard() const { return m_board; }
    IImgList *imgList() const { return m_list; }
    IDocumentTopBar *topBar() const { return m_topBar; }
    IDocumentRightBar *rightBar() const { return m_rightBar; }
    IBatchFrame *batchFrame() const;

    // Print preview of the pictures, one per page; returns when it has been closed.
    void doPrintView(QStringList paths);
    // Every non-empty path of the entries' path lists, in order.
    static QStringList flattenPaths(const QList<QStringList> &entries);
    // The export and text recognition dialogs, made on first use and kept.
    IPdfFrame *pdfFrame();
    // The text recognition dialog, made on first use.
    IOcrFrame *ocrFrame();
    // The backup question, made on first use.
    IBackupFrame *backupFrame();

    // The pipeline that reads imported files; the main window's unless one is set.
    void setImageThread(IImageTansformThread *thread) { m_thread = thread; }
    IImageTansformThread *imageThread() const;

    void slImgListButtonClick(bool checked, QVariant id);
    void slDocumentImage(QImage img, QString path, QImage img2, QString path2);
    void slScheduleValue(int value);

    // The "Add Files" dialog and the delete question; replaceable for tests.
    static std::function<QStringList(QWidget *)> chooseFiles;
    // At start: removes partial files our writers left in the photo and document folders and
    // offers each batch cache folder that still holds results to be applied over its
    // sources or discarded.
    void recoverLeftovers();
    // The question about an interrupted batch; true applies, false discards. For tests.
    static std::function<bool(QWidget *, const QString &)> askApplyInterrupted;
    // A notice the user confirms (exports an abrupt end left unfinished). For tests.
    static std::function<void(QWidget *, const QString &)> showNotice;

    // Asks the question before the selected files are deleted; true to delete.
    static std::function<bool(QWidget *, const QString &)> confirmDelete;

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
    // A batch job's end has been handled; a leave that waited for it happens now.
    void slBatchJobFinished();
    void importFiles(const QStringList &paths);
    // Tells the user when the canvas can't show a file of the current entry.
    void tellUnshown(const QString &path, const QString &path2);
    void setCounts(int selected, int count);
    void requestScan(int mode, bool isPair, const QString &filePath);
    void replaceEntryFile(const QString &first);
    void insertEntryFiles(const QString &first);

    IDocumentBoard *m_board = nullptr;
    IImgList *m_list = nullptr;
    IDocumentTopBar *m_topBar = nullptr;
    IDocumentRightBar *m_rightBar = nullptr;
    IPdfFrame *m_pdfFrame = nullptr;
    IJumpFrame *m_jumpFrame = nullptr;
    IOcrFrame *m_ocrFrame = nullptr;
    IBackupFrame *m_backupFrame = nullptr;
    bool m_leaveAfterJob = false;
    IImageTansformThread *m_thread = nullptr;
};
