// The batch panel's job: Apply, progress, Cancel, the write-back of the results over their
// sources and the end of the job.

#include "customui/document/ibatchframe.h"

#include "app/iappstate.h"
#include "app/iglobals.h"
#include "customui/components/iimglist.h"
#include "customui/document/ibatchfileops.h"
#include "customui/document/icapturewidget.h"
#include "customui/document/idocument.h"
#include "customui/document/idocumentboard.h"
#include "customui/document/idocumenttopbar.h"
#include "customui/document/ifilterwidget.h"
#include "customui/document/imagemergewidget.h"
#include "customui/document/iparameterwidget.h"
#include "customui/document/irenamewidget.h"
#include "customui/document/irotatewidget.h"
#include "customui/document/iunifiedformatwidget.h"
#include "kit/iitoolbutton.h"
#include "kit/itimemsgbox.h"
#include "pipeline/iimagetansformthread.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <QTimer>

// Returns an empty string when the dialog is dismissed, which startBatchFiles() takes as giving up
// the rename.
std::function<QString()> IBatchFrame::chooseFolder = [] {
    return QFileDialog::getExistingDirectory(nullptr, appState().softwareName, QString(),
                                             QFileDialog::ShowDirsOnly);
};

namespace {

QString canonicalFolder(const QString &path)
{
    // canonicalFilePath() resolves links and ".." but returns an empty string for a path that does
    // not exist, as today's folder may not yet. The cleaned absolute path then stands in, so a
    // missing "D:/a/../b" still compares as "D:/b".
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : canonical;
}

// The first picture (file name) whose margins leave no column or row of it, or "".
QString croppedAway(const QList<QStringList> &items, const QList<QList<QRect>> &margins)
{
    // The rectangle carries margins, not an area: x and width are both taken off the picture's
    // width, y and height off its height. With a width of 1000, margins of 400 and 600 leave 0
    // columns and the picture is named; 400 and 599 leave 1 and it passes.
    for (int i = 0; i < items.size(); ++i) {
        for (int side = 0; side < 2; ++side) {
            const QString path = items.at(i).value(side);
            if (path.isEmpty())
                continue;
            // Asks the reader for the size without decoding the picture. If the size cannot be
            // told it is invalid, and the picture is let through unjudged.
            const QSize size = QImageReader(path).size();
            // Missing margins give a default QRect, whose position and size are all 0, so nothing
            // counts as cut off.
            const QRect m = margins.value(i).value(side);
            if (size.isValid()
                && (size.width() - m.x() - m.width() < 1 || size.height() - m.y() - m.height() < 1))
                return QFileInfo(path).fileName();
        }
    }
    return QString();
}

// Whether the picture at path holds 16 bits a channel (read from its header).
bool sixteenBits(const QString &path)
{
    // A file that cannot be read has an invalid format and lands in the default case, so it never
    // raises the question about depth.
    switch (QImageReader(path).imageFormat()) {
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_RGBX64:
    case QImage::Format_Grayscale16:
        return true;
    default:
        return false;
    }
}

} // namespace

// Checks what the current page needs, queues its job in the pipeline, and only then enters the
// running state. Each refusal returns before enterRunning(), so the panel stays idle and Apply can
// be pressed again.
bool IBatchFrame::startBatchFiles()
{
    if (m_state != JobState::Idle || !m_document)
        return false;
    IImageTansformThread *thread = m_document->imageThread();
    if (!thread) {
        qCCritical(lcDocument) << "no image pipeline for the batch job";
        return false;
    }
    const QList<QStringList> items = selection();
    if (items.isEmpty()) {
        ITimeMsgBox::instance()->showMessageBox(tr("Please select the list file on the left first"),
                                                1000, QPoint(-1000, -1000));
        return false;
    }
    // Kept because the selection may change while the job runs; writeBack() later checks these
    // entries one by one for a result.
    m_jobItems = items;
    // The colour edits work on 8 bits a channel: said before a deeper picture is changed.
    auto acceptEightBits = [&](const QString &question) {
        QStringList deep;
        for (const QString &path : flattenPaths(items))
            if (sixteenBits(path))
                deep << QDir::toNativeSeparators(path);
        // With no 16-bit picture in the selection the question is skipped and the answer is yes.
        // Otherwise the paths are listed one per line in place of %1.
        return deep.isEmpty() || askQuestion(question.arg(deep.join('\n')), nullptr);
    };
    switch (currentPageIndex()) {
    case 1:
        if (m_filterWidget->filterFlag() != 0
            && !acceptEightBits(tr("These pictures have 16 bits per colour, and the colour mode "
                                   "saves them with 8 bits:\n%1\nApply anyway?")))
            return false;
        // The pipeline returns the job's cache folder. The results are later written back from
        // there, and the folder is deleted if the job is cancelled too late to stop.
        m_jobCache = thread->addFilterImage(m_filterWidget->filterFlag(), items);
        break;
    case 2: {
        // The margins are worked out for the whole selection and checked before queueing, so one
        // picture that would vanish refuses the entire job and no picture is touched.
        const QList<QList<QRect>> margins = m_captureWidget->captureRects(items);
        const QString empty = croppedAway(items, margins);
        if (!empty.isEmpty()) {
            showMessage(tr("The crop margins leave nothing of %1.").arg(empty), nullptr);
            return false;
        }
        m_jobCache = thread->addCaptureImage(m_captureWidget->captureFlag(), margins, items);
        break;
    }
    case 3:
        m_jobCache = thread->addRotaeImage(m_rotateWidget->rotateFlag(), items,
                                           m_rotateWidget->rotateAngle());
        break;
    case 4: {
        if (!acceptEightBits(tr("These pictures have 16 bits per colour, and Colour Balance "
                                "saves them with 8 bits:\n%1\nApply anyway?")))
            return false;
        m_jobCache = thread->addParameterImage(m_parameterWidget->parameter(), items);
        break;
    }
    case 5: {
        const QStringList format = m_formatWidget->formatData();
        for (int i = 0; i < 2; ++i) {
            // Text that is not a number, or a missing value, converts to 0 and so fails the range
            // test. Both limits are allowed: 100 and 500 pass, 99 and 501 do not.
            const int mm = format.value(i).toInt();
            if (mm < 100 || mm > 500) {
                showMessage((i == 0 ? tr("The width %1 mm is outside 100 to 500 mm.")
                                    : tr("The height %1 mm is outside 100 to 500 mm."))
                                .arg(format.value(i)),
                            nullptr);
                return false;
            }
        }
        m_jobCache = thread->addFormatImage(format, items);
        break;
    }
    case 6: {
        // The flag must cover only the time the folder dialog is open, so it is cleared right
        // after the call, ahead of the returns below.
        appState().systemModalDialog = true;
        const QString folder = chooseFolder();
        appState().systemModalDialog = false;
        if (folder.isEmpty())
            return false;
        // Both sides are made canonical first, so another spelling of today's folder, such as one
        // through a link, is still recognised.
        if (canonicalFolder(folder) == canonicalFolder(todayFolder())) {
            showMessage(tr("The storage location is not allowed to be the same as the current "
                           "file!"),
                        nullptr);
            return false;
        }
        // The target folder travels as the last element of the rename rule.
        QStringList rule = m_renameWidget->nameData();
        rule << folder;
        // An empty cache path marks a job with nothing to write back; writeBack() tests for it and
        // ends the job directly.
        m_jobCache.clear();
        thread->addRenameImage(rule, items);
        break;
    }
    default:
        // The output and print pages and the merge page have no job of their own here.
        return false;
    }
    // setScheduleValue() ignores values while the state is Idle, so this has to follow the
    // queueing directly, or an early report would be lost.
    enterRunning();
    return true;
}

void IBatchFrame::enterRunning()
{
    m_state = JobState::Running;
    // Both flags describe one job only; left over from the last one, they would misdirect a Cancel
    // of this one.
    m_valueSeen = false;
    m_stopPending = false;
    m_apply->hide();
    m_cancel->setEnabled(true);
    m_cancel->show();
    m_progress->setValue(0);
    // Set by hand because the bar is normally at 0 already, and QProgressBar emits valueChanged
    // only on a real change.
    m_status->setText(tr("Progress") + QStringLiteral(":  0%"));
    m_status->show();
    m_progress->show();
    // With the top bar disabled the user cannot switch pages there, so the page reset at the job's
    // end is the one the job came from.
    if (m_document)
        m_document->topBar()->setEnabled(false);
}

bool IBatchFrame::stopBatchFiles()
{
    IImageTansformThread *thread = m_document ? m_document->imageThread() : nullptr;
    switch (m_state) {
    case JobState::Running:
        // The job ends with its 0 (or a 100, which is then discarded).
        m_state = JobState::Cancelling;
        // The state has already changed, so a later change of the bar cannot replace this text.
        m_status->setText(tr("Cancelling"));
        m_cancel->setEnabled(false);
        // Before its first value the job may not have started, and the pipeline would take
        // the request for an idle clean-up and remove the folder the job is about to use.
        m_stopPending = !m_valueSeen;
        // If no value has come yet, the request is held in m_stopPending, and setScheduleValue()
        // sends it on the first value other than 0 or 100.
        if (thread && m_valueSeen)
            thread->stopBatchDocument();
        return true;
    // A second Cancel adds nothing, and a write-back is left to finish because it is already
    // replacing source files.
    case JobState::Cancelling:
    case JobState::WritingBack:
        return true;
    case JobState::Idle:
        break;
    }
    if (thread)
        thread->stopBatchDocument();
    returnToIdle();
    return true;
}

// Moves the job through its states as the pipeline reports. While running, 40 moves the bar, 100
// starts the write-back and 0 ends the job. While cancelling, 40 at most releases a held stop
// request, and 0 or 100 ends the job without results.
void IBatchFrame::setScheduleValue(const int &value)
{
    IImageTansformThread *thread = m_document ? m_document->imageThread() : nullptr;
    switch (m_state) {
    // Late values are dropped: either no job is active, or the worker's result will end it.
    case JobState::Idle:
    case JobState::WritingBack:
        return;
    case JobState::Cancelling:
        m_valueSeen = true;
        // A first value strictly between 0 and 100 shows the job has begun and is not over, so the
        // held request now reaches the job itself. It is sent once.
        if (m_stopPending && value != 0 && value != 100) {
            m_stopPending = false;
            if (thread)
                thread->stopBatchDocument();
        }
        if (value == 100) {
            // Finished before it saw the request: its results are dropped.
            if (!m_jobCache.isEmpty())
                deleteParentDirectory(m_jobCache + '/');
            if (thread) {
                thread->setCacheDir(QString());
                thread->stopBatchDocument();
            }
        }
        if (value == 0 || value == 100)
            finishJob(false, QString());
        return;
    case JobState::Running:
        break;
    }
    m_valueSeen = true;
    // Moved before the end is handled, so the bar and its text show the value while the state is
    // still Running.
    m_progress->setValue(value);
    if (value == 0)
        finishJob(false, QString()); // stopped, or failed and already reported
    else if (value == 100)
        writeBack();
}

void IBatchFrame::writeBack()
{
    IImageTansformThread *thread = m_document ? m_document->imageThread() : nullptr;
    // From here further progress values and Cancel have no effect until finishJob() runs.
    m_state = JobState::WritingBack;
    m_cancel->setEnabled(false);
    if (!thread || m_jobCache.isEmpty()) {
        // Renaming writes into its own folder: nothing goes back.
        if (thread)
            thread->stopBatchDocument();
        finishJob(true, tr("File Processing Done"));
        return;
    }
    // The outcome is copied into locals on the GUI thread, and the worker captures those copies,
    // so it reads neither the pipeline nor members that the GUI thread may change.
    const IImageTansformThread::BatchOutcome outcome = thread->batchOutcome();
    const QList<QStringList> sources = outcome.sources;
    const QList<QStringList> results = outcome.results;
    const QList<QList<QImage>> thumbnails = outcome.thumbnails;
    const QStringList unreadable = outcome.unreadable;
    const QStringList unchanged = outcome.unchanged;
    const QString cache = m_jobCache;
    const QList<QStringList> items = m_jobItems;
    m_worker = QThread::create([this, sources, results, thumbnails, unreadable, unchanged, cache,
                                items] {
        const QList<IBatchFileOps::Failure> failed = IBatchFileOps::writeBack(sources, results);
        QStringList failures;
        // Holds indexes of entries. One may appear twice, when both its pictures fail, which does
        // no harm because writeBackDone() only clears the thumbnails at that index.
        QList<int> failedItems;
        for (const auto &failure : failed) {
            failures << tr("%1: %2").arg(QDir::toNativeSeparators(failure.path), failure.reason);
            for (int i = 0; i < sources.size(); ++i)
                if (sources.at(i).contains(failure.path))
                    failedItems << i;
        }
        for (const QString &path : unreadable) {
            failures << tr("%1: the picture cannot be read").arg(QDir::toNativeSeparators(path));
            for (int i = 0; i < items.size(); ++i)
                if (items.at(i).contains(path))
                    failedItems << i;
        }
        // Every picture of the job has a result or a reason: one the pipeline reported
        // nothing for is named, not passed off as done.
        for (int i = 0; i < items.size(); ++i) {
            // For an entry {a, b} whose sources hold only a, picture b is named here unless it was
            // reported unreadable or unchanged. Unchanged pictures count as success. value(i)
            // covers a sources list shorter than the job.
            for (const QString &path : items.at(i)) {
                if (path.isEmpty() || unreadable.contains(path) || unchanged.contains(path)
                    || sources.value(i).contains(path))
                    continue;
                failures << tr("%1: no result was made").arg(QDir::toNativeSeparators(path));
                failedItems << i;
            }
        }
        // Results that could not go back stay in the cache folder; an emptied one is not kept.
        const bool cacheHoldsResults
            = !QDir(cache).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty();
        // Runs on the GUI thread; the panel waits for this worker before it goes.
        QMetaObject::invokeMethod(
            this,
            [this, failures, thumbnails, failedItems, cache, cacheHoldsResults] {
                writeBackDone(failures, thumbnails, failedItems, cache, cacheHoldsResults);
            },
            Qt::QueuedConnection);
    });
    m_worker->start();
}

void IBatchFrame::writeBackDone(const QStringList &failures, QList<QList<QImage>> thumbnails,
                                const QList<int> &failedItems, const QString &cache,
                                bool cacheHoldsResults)
{
    IImageTansformThread *thread = m_document ? m_document->imageThread() : nullptr;
    // The worker posts this call as its last step, so its thread may still be winding down. The
    // wait is short, and the thread must have ended before it is deleted.
    if (m_worker) {
        m_worker->wait();
        delete m_worker;
        m_worker = nullptr;
    }
    // Pictures left unchanged keep their thumbnails.
    for (int item : failedItems)
        if (item < thumbnails.size())
            thumbnails[item].clear();
    if (m_document)
        m_document->imgList()->updateThumbnail(thumbnails);
    // The folder goes only when no file is left in it; otherwise it may hold the sole copy of a
    // result that could not be written back.
    if (!cacheHoldsResults)
        deleteParentDirectory(cache + '/');
    // The path is cleared before the stop request, because an idle pipeline takes that request as
    // a clean-up of its cache, and this folder may have to survive.
    if (thread) {
        thread->setCacheDir(QString());
        thread->stopBatchDocument();
    }
    // Failed writes, unreadable pictures and missing results each added a line, so an empty list
    // means that no picture was left out.
    if (failures.isEmpty()) {
        finishJob(true, tr("File Processing Done"));
        return;
    }
    const QString unchanged
        = tr("These pictures were left unchanged:\n%1").arg(failures.join('\n'));
    // The folder is named only while it holds results the user may want.
    finishJob(
        false,
        cacheHoldsResults ? unchanged + '\n'
                + tr("The processed pictures are kept in %1").arg(QDir::toNativeSeparators(cache))
                          : unchanged);
}

void IBatchFrame::finishJob(bool done, const QString &message)
{
    m_jobCache.clear();
    // The panel is idle before any message opens. A modal box runs its own event loop, and a stray
    // progress value arriving then is ignored.
    returnToIdle();
    // Whatever the end, the canvas shows the file as it now is on disk, with the page's
    // settings (just reset) applied to nothing.
    if (m_document && currentPageIndex() != 2)
        m_document->documentBoard()->showCurrentFile();
    // A job that was cancelled or ended with 0 passes an empty message and finishes without a box.
    if (!message.isEmpty()) {
        const bool pageShown
            = appState().pageToken == IBaseFrame::DOCUMENT && m_document && m_document->isVisible();
        // If the page is hidden the message waits for showEvent() or showPendingMessage(). Only
        // one is held, so a later job's message replaces one not yet shown.
        if (pageShown)
            showMessage(message, this);
        else
            m_pendingMessage = message;
    }
    // Sent last, when the state is idle and the message has been shown or stored, so a receiver
    // may start the next job.
    emit sgJobFinished(done);
}

void IBatchFrame::returnToIdle()
{
    m_state = JobState::Idle;
    // An empty list leaves the top bar disabled, since the tools would have no picture to work on.
    if (m_document)
        m_document->topBar()->setEnabled(m_document->imgList()->count() > 0);
    m_cancel->hide();
    m_progress->hide();
    m_status->hide();
    // The same rule as in switchPage(): page 0 has no Apply.
    m_apply->setVisible(currentPageIndex() != 0);
    m_progress->setValue(0);
    resetCurrentPage();
}

// Puts the current page's settings back to their defaults through its initData(). Pages 0 and 7
// fall to the default case and keep theirs.
void IBatchFrame::resetCurrentPage()
{
    switch (currentPageIndex()) {
    case 1:
        m_filterWidget->initData();
        break;
    case 2:
        m_captureWidget->initData();
        // The capture page resets the canvas here, and finishJob() leaves this page out when it
        // reloads the current file.
        if (m_document)
            m_document->documentBoard()->resetImage();
        break;
    case 3:
        m_rotateWidget->initData();
        break;
    case 4:
        m_parameterWidget->initData();
        break;
    case 5:
        m_formatWidget->initData();
        break;
    case 6:
        m_renameWidget->initData();
        break;
    // The merge page queues no job in startBatchFiles(), so this case is reached through
    // stopBatchFiles() on an idle panel.
    case 8:
        m_mergeWidget->initData();
        break;
    default:
        break;
    }
}

void IBatchFrame::showPendingMessage()
{
    if (m_pendingMessage.isEmpty())
        return;
    // Copied and cleared before the box opens, because its event loop could deliver another show
    // event and the same message would appear twice.
    const QString message = m_pendingMessage;
    m_pendingMessage.clear();
    showMessage(message, this);
}

void IBatchFrame::showEvent(QShowEvent *event)
{
    IBaseFrame::showEvent(event);
    // The zero timer lets the show event finish before a modal box opens.
    if (!m_pendingMessage.isEmpty())
        QTimer::singleShot(0, this, [this] {
            // Tested again when the timer fires, as the user may have moved to another page by
            // then; the message then stays held for the next time.
            if (appState().pageToken == IBaseFrame::DOCUMENT)
                showPendingMessage();
        });
}
