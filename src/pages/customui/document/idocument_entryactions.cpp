// The Document page's per-entry buttons: rescan and scan insertion arm appState().takePhoto and
// send the user to a capture page; file replacement and insertion copy chosen pictures at once. GUI
// thread.

#include "app/iappstate.h"
#include "app/iglobals.h"
#include "customui/components/iimglist.h"
#include "customui/document/idocument.h"
#include "customui/document/idocumententry.h"
#include "customui/document/ijumpframe.h"
#include "kit/ifiledialog.h"
#include "kit/itimemsgbox.h"
#include "service/iconfigureservice.h"

#include <QFile>
#include <QFileInfo>

using namespace documententry;

std::function<QString(QWidget *)> IDocument::chooseFile = [](QWidget *) {
    return IFileDialog::openFile(nullptr, IDocument::tr("Import File"),
                                 imageNameFilters().join(QLatin1Char(' ')));
};

std::function<int(IJumpFrame *)> IDocument::runJumpFrame
    = [](IJumpFrame *frame) { return frame->exec(); };

namespace {

void toast(const QString &text, int fadeMs = 1000)
{
    ITimeMsgBox::instance()->showMessageBox(text, fadeMs, QPoint(-1000, -1000));
}

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

// Compares canonical paths, so links and ".." segments don't hide that two names mean one file:
// /a/b/../x.jpg equals /a/x.jpg. A missing file has an empty canonical path and equals nothing,
// not even another missing file.
bool samePicture(const QString &a, const QString &b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

} // namespace

IJumpFrame *IDocument::jumpFrame()
{
    if (!m_jumpFrame)
        m_jumpFrame = new IJumpFrame(m_app, this);
    return m_jumpFrame;
}

void IDocument::slItemButtonClick(bool checked, QVariant id)
{
    Q_UNUSED(checked);
    const int action = id.toInt();
    if (action < 0 || action > 3)
        return;
    const QStringList paths = m_list->currentThumbnailPath();
    // value() gives an empty string when there is no current entry, where at() would be out of
    // range.
    const QString first = paths.value(0);
    if (first.isEmpty())
        return;
    switch (action) {
    case 0:
        // An entry counts as a pair only if its second path is filled: {"a.jpg", ""} is scanned as
        // a single. The size is tested first to keep at(1) in range.
        requestScan(1, paths.size() > 1 && !paths.at(1).isEmpty(), first);
        break;
    case 1: {
        const QString target = insertionName(first, appSettings().photoFormat, true);
        // Besides refusing, this drops a request that was armed earlier, so a capture can't serve
        // that one instead.
        if (target.isEmpty()) {
            // A request must never name an existing picture: the capture would replace it.
            appState().takePhoto = TakePhotoData();
            toast(tr("%1 already has %2 insertions: no more can be added")
                      .arg(fileName(first))
                      .arg(kInsertionNumbers));
            return;
        }
        // An insertion is requested as a single picture, even when the current entry is a pair.
        requestScan(2, false, target);
        break;
    }
    case 2:
        replaceEntryFile(first);
        break;
    case 3:
        insertEntryFiles(first);
        break;
    }
}

// Arms the shared capture request and blocks in the scan-type dialog. After an accepted dialog the
// request stays armed on return, for the capture page to use.
void IDocument::requestScan(int mode, bool isPair, const QString &filePath)
{
    // Complete before the dialog opens: the capture pages and the pipeline read it from then on.
    TakePhotoData request;
    request.enable = true;
    request.mode = mode;
    request.isPair = isPair;
    request.filePath = filePath;
    appState().takePhoto = request;
    if (runJumpFrame(jumpFrame()) != QDialog::Accepted) {
        // Left armed, the request would be served by a later, unrelated capture session.
        appState().takePhoto = TakePhotoData();
    }
}

void IDocument::replaceEntryFile(const QString &first)
{
    const QString chosen = chooseFile(this);
    // An empty choice means the dialog was cancelled. Choosing the entry's own file would copy it
    // onto itself, so that ends here too.
    if (chosen.isEmpty() || samePicture(chosen, first))
        return;
    // The extension is taken from the chosen picture and not from the entry, so the target may be
    // named differently from the file it replaces.
    const QString extension = pictureExtension(chosen);
    if (extension.isEmpty()) {
        toast(tr("%1 is not a readable picture").arg(fileName(chosen)), 3000);
        return;
    }
    const QString target = replacementName(first, extension);
    const bool inPlace = target == first;
    // Another file already has the target name; only the entry's own file may be overwritten,
    // which is the in-place case.
    if (!inPlace && QFileInfo::exists(target)) {
        toast(tr("%1 already exists: the picture was not replaced").arg(fileName(target)), 3000);
        return;
    }
    // The new picture is complete before the old one goes.
    const CopyResult copy = copyPicture(chosen, target, inPlace);
    // Up to this point neither the old file nor the list has changed, so a failed copy leaves the
    // entry as it was.
    if (!copy.ok) {
        toast(tr("The picture was not replaced: %1").arg(copy.reason), 3000);
        return;
    }
    // In place, first already names the new picture, and removing it would delete what was just
    // copied. If the old file can't be deleted, the user is told, but the entry still moves to the
    // new one.
    if (!inPlace && QFileInfo::exists(first) && !QFile::remove(first)) {
        qCCritical(lcDocument) << "replaced picture left on disk:" << first;
        toast(tr("%1 could not be deleted").arg(fileName(first)), 3000);
    }
    // The second picture and path are passed empty, so only the replacement is handed to the
    // entry.
    m_list->replaceCurrentItemx(entryThumbnail(copy.path), copy.path, QImage(), QString());
}

// Handles each chosen file by itself: one that fails is noted and skipped while the rest go on.
// The failures are shown together at the end, since separate messages would follow each other too
// quickly to read. A cancelled dialog gives an empty list and no message.
void IDocument::insertEntryFiles(const QString &first)
{
    const QStringList chosen = chooseFiles(this);
    QStringList failures;
    for (const QString &file : chosen) {
        const QString extension = pictureExtension(file);
        if (extension.isEmpty()) {
            failures << tr("%1: not a readable picture").arg(fileName(file));
            continue;
        }
        // Each copy takes its number before the next file is named.
        const QString target = insertionName(first, extension, false);
        // No free number was found for this file; the loop continues so that the message can name
        // each file left out.
        if (target.isEmpty()) {
            failures << tr("%1: all %2 insertion numbers are taken")
                            .arg(fileName(file))
                            .arg(kInsertionNumbers);
            continue;
        }
        const CopyResult copy = copyPicture(file, target, false);
        if (!copy.ok) {
            failures << QStringLiteral("%1: %2").arg(fileName(file), copy.reason);
            continue;
        }
        m_list->insertCurrentItemx(entryThumbnail(copy.path), copy.path, QImage(), QString());
    }
    if (!failures.isEmpty())
        toast(tr("Not inserted:\n%1").arg(failures.join(QLatin1Char('\n'))), 3000);
}
