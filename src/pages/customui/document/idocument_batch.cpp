// The Document page's batch mode: the top bar's router, batch mode with the backup policy,
// the backup itself and the routing of the pipeline's progress.

#include "customui/document/idocument.h"

#include "customui/components/iimglist.h"
#include "customui/document/ibackupframe.h"
#include "customui/document/ibatchfileops.h"
#include "customui/document/ibatchframe.h"
#include "customui/document/idocumentboard.h"
#include "customui/document/idocumentrightbar.h"
#include "customui/document/idocumenttopbar.h"
#include "customui/document/iocrframe.h"
#include "customui/document/ipdfframe.h"
#include "kit/itimemsgbox.h"
#include "service/iconfigureservice.h"

#include <QDate>
#include <QDir>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>

#include <atomic>

bool IDocument::isBatchFiles() const
{
    return m_list && m_list->batchFiles;
}

// Null while the page has no right bar or the bar has no panel; batchPageIndex and isBatchRunning
// test for that and answer -1 and false.
IBatchFrame *IDocument::batchFrame() const
{
    return m_rightBar ? m_rightBar->batchFrame() : nullptr;
}

int IDocument::batchPageIndex() const
{
    IBatchFrame *frame = batchFrame();
    return frame ? frame->currentPageIndex() : -1;
}

bool IDocument::isBatchRunning() const
{
    IBatchFrame *frame = batchFrame();
    return frame && frame->isRunning();
}

void IDocument::slTopBarButtonClick(bool checked, QVariant id)
{
    Q_UNUSED(checked);
    // Id 12 has to stop here, because the router would take it for a page index.
    if (id.toInt() == 12)
        return;
    switchBatchFrame(id.toInt());
}

// The tests run in a fixed order: selection, print, same page, running job, then the switch
// itself. Exits that refuse a switch put the top bar's mark back on the page still shown.
void IDocument::switchBatchFrame(const int &index)
{
    IBatchFrame *frame = batchFrame();
    const int current = frame->currentPageIndex();
    // Leaving the editing pages needs no selection: batch mode must be able to end.
    const bool leaving = index == 0 && current != 0;
    if (!leaving && m_list->selectCount() == 0) {
        ITimeMsgBox::instance()->showMessageBox(tr("Please select the list file on the left first"),
                                                1000, QPoint(-1000, -1000));
        m_topBar->setButtonChecked(current, true);
        return;
    }
    if (index == 7) {
        doPrintView(IBatchFrame::flattenPaths(m_list->getAllPath(true)));
        m_topBar->setButtonChecked(current, true);
        return;
    }
    if (index == current)
        return;
    if (frame->isRunning()) {
        // Only the main window asks while a job runs (the top bar is disabled): batch mode
        // and the page stay until the job's end is handled.
        if (index == 0)
            m_leaveAfterJob = true;
        m_topBar->setButtonChecked(current, true);
        return;
    }
    // Leaving page 0 starts batch mode, and the page changes only once that has succeeded. For
    // example, 0 to 3 applies the backup policy, 3 to 5 just changes the page, and 3 to 0 ends
    // batch mode.
    if (current == 0) {
        if (!setBatchFilesStatus(true)) {
            m_topBar->setButtonChecked(current, true);
            return;
        }
        frame->switchPage(index);
        return;
    }
    if (index == 0)
        setBatchFilesStatus(false);
    frame->switchPage(index);
    m_board->resetImage();
}

void IDocument::slBatchJobFinished()
{
    if (!m_leaveAfterJob)
        return;
    // Cleared before the switch: if the panel still counts as running, switchBatchFrame sets the
    // flag again, and clearing it afterwards would lose the request.
    m_leaveAfterJob = false;
    switchBatchFrame(0);
    // A switch that succeeds does not touch the top bar, so its mark is moved here.
    m_topBar->setButtonChecked(0, true);
}

bool IDocument::setBatchFilesStatus(const bool &on)
{
    if (on) {
        bool backup = false;
        // 0 asks the user, 1 backs up without asking, other values skip the backup. Declining the
        // question is no failure: batch mode then starts without a backup.
        switch (appSettings().backupPhoto) {
        case 0:
            backup = IBackupFrame::run(backupFrame()) == QDialog::Accepted;
            break;
        case 1:
            backup = true;
            break;
        default:
            break;
        }
        if (backup && !backupSelectFiles())
            return false;
    }
    listPanel->setEnabled(!on);
    m_list->setBatchFilesStatus(on);
    return true;
}

IBackupFrame *IDocument::backupFrame()
{
    if (!m_backupFrame)
        m_backupFrame = new IBackupFrame(m_app, this);
    return m_backupFrame;
}

bool IDocument::backupSelectFiles()
{
    const QStringList files = IBatchFrame::flattenPaths(m_list->getAllPath(true));
    // With nothing selected this counts as success, and no folder is made or shown.
    if (files.isEmpty())
        return true;
    const QString root = appSettings().photoPath;
    QString reason;
    const QString folder = IBatchFileOps::createBackupFolder(root, QDate::currentDate(), &reason);
    if (folder.isEmpty()) {
        qCCritical(lcDocument) << "no backup:" << reason;
        IBatchFrame::showMessage(tr("The originals could not be backed up, nothing was "
                                    "edited.\n%1")
                                     .arg(reason),
                                 this);
        return false;
    }

    QProgressDialog progress(tr("Backing up the originals..."), tr("Cancel"), 0, files.size(),
                             this);
    progress.setWindowModality(Qt::WindowModal);
    // Otherwise the dialog would reset and hide itself at the last file, before the worker has
    // ended.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumDuration(0);
    // Set by the GUI thread while the worker reads it, hence atomic. The plain failure list needs
    // no lock because it is read only after the worker has been waited for.
    std::atomic<bool> cancel { false };
    QList<IBatchFileOps::Failure> failures;
    // The worker uses this function's locals by reference, so the function must not return before
    // the thread has ended.
    QThread *worker = QThread::create([&] {
        failures = IBatchFileOps::backupFiles(files, folder, root, cancel, [&](int done, int) {
            // Widgets may be touched only in the GUI thread, so the value is queued to it. With
            // the dialog as context, calls still pending when it is destroyed are dropped.
            QMetaObject::invokeMethod(
                &progress, [&progress, done] { progress.setValue(done); }, Qt::QueuedConnection);
        });
    });
    QEventLoop loop;
    // Connected before the start so that a very short backup can't finish unnoticed; the quit is
    // queued and takes effect once the loop runs.
    connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    connect(&progress, &QProgressDialog::canceled, &loop, [&cancel] { cancel = true; });
    worker->start();
    progress.show();
    loop.exec();
    // The finished signal comes slightly before the thread is really over, and deleting a running
    // QThread aborts the program.
    worker->wait();
    delete worker;
    progress.hide();

    // One failure discards the whole folder, including the copies that succeeded, so no partial
    // backup remains. A failure without a path is shown by its reason alone.
    if (!failures.isEmpty()) {
        QDir(folder).removeRecursively();
        QStringList lines;
        for (const auto &failure : failures)
            lines << (failure.path.isEmpty()
                          ? failure.reason
                          : tr("%1: %2").arg(QDir::toNativeSeparators(failure.path),
                                             failure.reason));
        IBatchFrame::showMessage(tr("The originals could not be backed up, nothing was "
                                    "edited.\n%1")
                                     .arg(lines.join('\n')),
                                 this);
        return false;
    }
    m_topBar->showBackupInfo(folder);
    return true;
}

IDocument::ScheduleRoute IDocument::scheduleRoute(bool batchRunning, bool exporting)
{
    // The batch job wins if both flags are set.
    if (batchRunning)
        return ScheduleRoute::BatchPanel;
    if (exporting)
        return ScheduleRoute::ExportDialog;
    return ScheduleRoute::Nowhere;
}

void IDocument::slScheduleValue(int value)
{
    // The member is tested instead of calling pdfFrame(), which would create the dialog just to
    // ask whether it is exporting.
    switch (scheduleRoute(isBatchRunning(), m_pdfFrame && m_pdfFrame->isExporting())) {
    case ScheduleRoute::BatchPanel:
        batchFrame()->setScheduleValue(value);
        break;
    case ScheduleRoute::ExportDialog:
        m_pdfFrame->setScheduleValue(value);
        break;
    case ScheduleRoute::Nowhere:
        break;
    }
}

IOcrFrame *IDocument::ocrFrame()
{
    if (!m_ocrFrame)
        m_ocrFrame = new IOcrFrame(m_app, this);
    return m_ocrFrame;
}
