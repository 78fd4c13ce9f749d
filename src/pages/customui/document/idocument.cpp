/*
 * Builds the Document page and connects its parts: the picture list on the left, the board in the
 * middle, the top bar and the right bar. Files from the dialog or a drop pass through
 * importFiles(), which filters them and hands them to the image pipeline; slDocumentImage() puts
 * pictures into the list. The list's signals then drive the board, the counters and the enabled
 * state of the tools. recoverLeftovers() deals with what an interrupted earlier run left on disk.
 * Questions to the user go through static function objects, which can be replaced.
 */
#include "customui/document/idocument.h"

#include "app/iappstate.h"
#include "customui/components/iimglist.h"
#include "customui/components/ipagehost.h"
#include "customui/document/ibatchfileops.h"
#include "customui/document/ibatchframe.h"
#include "customui/document/idocumentboard.h"
#include "customui/document/idocumentitem.h"
#include "customui/document/idocumentoutput.h"
#include "customui/document/idocumentrightbar.h"
#include "customui/document/idocumenttopbar.h"
#include "customui/document/iocrframe.h"
#include "customui/document/iocrwidget.h"
#include "customui/document/ipdfframe.h"
#include "kit/ifiledialog.h"
#include "kit/iglobals_ui.h"
#include "kit/iitoolbutton.h"
#include "kit/imsgbox.h"
#include "kit/itimemsgbox.h"
#include "opencv/ipicturefile.h"
#include "pipeline/iimagetansformthread.h"
#include "pipeline/ofdoperation/ofdoperation.h"
#include "service/iconfigureservice.h"

#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QSet>
#include <QUrl>
#include <QVBoxLayout>

// The page argument is not used and the dialog gets a null parent. An empty result means that
// nothing was chosen, and the caller then imports nothing.
std::function<QStringList(QWidget *)> IDocument::chooseFiles = [](QWidget *) {
    return IFileDialog::openFiles(nullptr, IDocument::tr("Import File"),
                                  imageNameFilters().join(QLatin1Char(' ')));
};

// Any result other than Yes counts as a refusal, so the delete code goes ahead on an explicit
// answer alone.
std::function<bool(QWidget *, const QString &)> IDocument::confirmDelete
    = [](QWidget *page, const QString &question) {
          return IMsgBox::showMsg(question, IMsgBox::_ButtonsType(0), appState().softwareName, page)
              == QMessageBox::Yes;
      };

// Any result other than Ok is false, and recoverLeftovers() then discards the processed pictures,
// so a false result here is not a harmless "ask again later".
std::function<bool(QWidget *, const QString &)> IDocument::askApplyInterrupted
    = [](QWidget *page, const QString &question) {
          return IMsgBox::showMsg(question, IMsgBox::MSG_OK_CANCEL, appState().softwareName, page)
              == QMessageBox::Ok;
      };

std::function<void(QWidget *, const QString &)> IDocument::showNotice
    = [](QWidget *page, const QString &text) { IMsgBox::showMsg(text, page); };

void IDocument::recoverLeftovers()
{
    // The search covers the two configured folders and the direct subfolders of the photo folder;
    // deeper levels are not added.
    QStringList folders { appSettings().documentPath, appSettings().photoPath };
    for (const QFileInfo &day :
         QDir(appSettings().photoPath).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        folders << day.filePath();
    QStringList removed = IBatchFileOps::removeRecordedExports();
    removed << IBatchFileOps::removePartialFiles(folders);
    if (!removed.isEmpty())
        qCInfo(lcDocument) << "partial files of an earlier run removed:" << removed;
    const QStringList packages = OFDOperation::removeLeftovers();
    if (!packages.isEmpty())
        qCInfo(lcDocument) << "OFD package folders of an earlier run removed:" << packages;
    QStringList unfinished;
    for (const QString &path : removed) {
        // An empty name means that the removed file does not stand for an export worth reporting.
        // Otherwise the name is joined to the folder of the removed file: a partial file in /a/b
        // with the name out.pdf is reported as /a/b/out.pdf.
        const QString name = IBatchFileOps::unfinishedExport(path);
        if (!name.isEmpty())
            unfinished << QDir::toNativeSeparators(QFileInfo(path).dir().filePath(name));
    }
    // One notice lists all unfinished exports, instead of one box per file.
    if (!unfinished.isEmpty())
        showNotice(this,
                   tr("These exports were not finished when the program stopped:\n%1\nThey "
                      "were not made, and a file that already had the name is unchanged. "
                      "Please export them again.")
                       .arg(unfinished.join('\n')));
    const QString cacheRoot = appDataPath(QStringLiteral("cache"));
    // Each interrupted batch gets its own question, so the user can apply one and discard another.
    for (const IBatchFileOps::Interrupted &batch : IBatchFileOps::interruptedBatches(cacheRoot)) {
        const QString folder = QDir::toNativeSeparators(batch.cache);
        const int count = batch.results.size();
        if (!askApplyInterrupted(this,
                                 tr("A batch edit was interrupted and left %n processed "
                                    "picture(s) in %1.\nApply them over their original "
                                    "files? Cancel discards them.",
                                    nullptr, count)
                                     .arg(folder))) {
            // The trailing slash makes the batch's own cache folder the parent directory of this
            // path; without it the parent would be the folder above.
            deleteParentDirectory(batch.cache + '/');
            continue;
        }
        // writeBack() reports the pictures it could not apply, and an empty list means that the
        // batch is done.
        QStringList failed;
        for (const IBatchFileOps::Failure &failure :
             IBatchFileOps::writeBack(batch.sources, batch.results))
            failed << tr("%1: %2").arg(QDir::toNativeSeparators(failure.path), failure.reason);
        // The cache is deleted only after every picture has been written back. A single failure
        // keeps the whole folder, as it holds the processed pictures that the message points the
        // user to.
        if (failed.isEmpty()) {
            deleteParentDirectory(batch.cache + '/');
            ITimeMsgBox::instance()->showMessageBox(tr("The processed pictures were applied."),
                                                    2000, QPoint(-1000, -1000));
        } else {
            IMsgBox::showMsg(tr("These pictures were left unchanged:\n%1\nThe processed "
                                "pictures are kept in %2")
                                 .arg(failed.join('\n'), folder),
                             this);
        }
    }
}

void IDocument::tellUnshown(const QString &path, const QString &path2)
{
    // The loop stops at the first file with a problem, so one message appears even when both
    // pictures of a pair cannot be shown. An empty second path is a single picture and is passed
    // over.
    for (const QString &file : { path, path2 }) {
        if (file.isEmpty())
            continue;
        QString text;
        // There is no default case: a new Problem value needs its own text here, or the message
        // would be empty.
        switch (IPictureFile::check(file)) {
        case IPictureFile::Problem::None:
            continue;
        case IPictureFile::Problem::Missing:
            text = tr("%1 no longer exists.");
            break;
        case IPictureFile::Problem::NotAFile:
            text = tr("%1 is not a picture file.");
            break;
        case IPictureFile::Problem::TooLarge:
            text = tr("%1 is too large to be shown.");
            break;
        case IPictureFile::Problem::Truncated:
            text = tr("%1 is incomplete and cannot be shown.");
            break;
        case IPictureFile::Problem::Unreadable:
            text = tr("%1 cannot be read.");
            break;
        }
        // The texts above still hold their %1, which is filled here with the bare file name.
        ITimeMsgBox::instance()->showMessageBox(text.arg(QFileInfo(file).fileName()), 3000,
                                                QPoint(-1000, -1000));
        return;
    }
}

IDocument::IDocument(IBaseFrame::ITOKEN token, IKitApplication *app, QWidget *parent)
    : IBaseFrame(parent)
{
    // m_app has to be set before CreateUI(), which passes it on to the board and both bars.
    m_token = token;
    m_app = app;
    CreateUI();
    setAcceptDrops(true);
    setBackgroundColor(QColor(245, 245, 245));
}

IDocument::~IDocument()
{
    qDebug() << "File Processing page destroyed";
}

void IDocument::CreateUI()
{
    const double r = IGSQUARERATE;
    const QSize buttonSize(int(20 * r), int(20 * r));
    // The position in this table is the button's id. Reordering it also changes which case of
    // slImgListButtonClick() runs and which button the b[] indexes below place in each row.
    // QT_TR_NOOP only marks the texts for translation; tr() looks them up in the loop.
    const struct
    {
        const char *text;
        const char *icon;
    } buttons[6] = {
        { QT_TR_NOOP("Add Files"), ":/document2/document2/addFile.svg" },
        { QT_TR_NOOP("Open Directory"), ":/document2/document2/openDir.svg" },
        { QT_TR_NOOP("Delete Files"), ":/document2/document2/delete.svg" },
        { QT_TR_NOOP("Check All/Inverse"), ":/document2/document2/selectAll.svg" },
        { QT_TR_NOOP("Check Left All/Inverse"), ":/document2/document2/selectLeft.svg" },
        { QT_TR_NOOP("Check Right All/Inverse"), ":/document2/document2/selectRight.svg" },
    };
    IIToolButton *b[6];
    for (int i = 0; i < 6; ++i)
        b[i] = CreateButton2(i, tr(buttons[i].text), QString::fromLatin1(buttons[i].icon),
                             buttonSize, Qt::ToolButtonIconOnly, QColor(0x33, 0x33, 0x33), nullptr);

    selectedCountLabel = createBlackLabel(QStringLiteral("0"), this);
    totalCountLabel = createColorLabel(QStringLiteral("0"), Qt::gray, this);

    listTypeCombo = new QComboBox(this);
    listTypeCombo->setFixedWidth(int(100 * r));
    listTypeCombo->addItem(tr("Files List"));
    listTypeCombo->addItem(tr("Books List"));
    auto *popup = new QListView(listTypeCombo);
    popup->setFont(uiFont(10, 50));
    listTypeCombo->setView(popup);
    listTypeCombo->setFont(uiFont(12, 50));
    listTypeCombo->setStyleSheet(QStringLiteral(
        "QComboBox{border:none;background:transparent;color:black;padding:1px 2px;"
        "min-height:20px;}"
        "QComboBox QAbstractItemView::item{height:20px;}"
        "QComboBox::drop-down{subcontrol-origin:padding;subcontrol-position:top right;"
        "width:20px;border-top-right-radius:3px;border-bottom-right-radius:3px;}"
        "QComboBox::down-arrow{image:url(:/ui/ui/downArrow.svg);width:14px;height:14px;}"));

    auto *row1 = new QHBoxLayout;
    row1->setSpacing(10);
    row1->addSpacing(int(15 * r));
    row1->addWidget(listTypeCombo);
    row1->addStretch();
    row1->addWidget(b[0]);
    row1->addWidget(b[1]);
    row1->addWidget(b[2]);
    row1->addSpacing(int(15 * r));

    auto *row2 = new QHBoxLayout;
    row2->setSpacing(10);
    row2->addSpacing(int(20 * r));
    row2->addWidget(b[3]);
    row2->addWidget(b[4]);
    row2->addWidget(b[5]);
    row2->addStretch();
    row2->addWidget(selectedCountLabel);
    row2->addWidget(createBlackLabel(QStringLiteral("/"), this));
    row2->addWidget(totalCountLabel);
    row2->addSpacing(int(15 * r));

    listPanel = new QWidget(this);
    listPanel->setFixedWidth(int(230 * r));
    auto *panel = new QVBoxLayout(listPanel);
    panel->setSpacing(0);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addSpacing(int(15 * r));
    panel->addLayout(row1);
    panel->addSpacing(int(10 * r));
    panel->addWidget(createSeparatorLine(int(2 * r), QColor(230, 230, 230), listPanel));
    panel->addSpacing(int(10 * r));
    panel->addLayout(row2);
    panel->addSpacing(int(10 * r));
    panel->addWidget(createSeparatorLine(int(2 * r), QColor(230, 230, 230), listPanel));

    m_list = new IImgList(IImgList::IMODE(0), this);
    auto *left = new QVBoxLayout;
    left->setSpacing(0);
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(listPanel);
    left->addWidget(m_list);

    m_board = new IDocumentBoard(m_app, this);
    m_board->setDocument(this);
    m_topBar = new IDocumentTopBar(m_app, this);
    m_rightBar = new IDocumentRightBar(m_app, this);
    // The batch frame belongs to the right bar, so the bar has to be built before the page can be
    // handed to it.
    m_rightBar->batchFrame()->setDocument(this);

    auto *middle = new QHBoxLayout;
    middle->setSpacing(0);
    middle->addLayout(left);
    // The board alone has a stretch factor, so it takes the spare width when the window grows.
    middle->addWidget(m_board, 1);
    middle->addWidget(m_rightBar);
    auto *page = new QVBoxLayout(this);
    page->setSpacing(0);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(m_topBar);
    page->addLayout(middle, 1);
    adjustSize();

    // This signal carries the clicks of the page's own six buttons; the top bar and the list have
    // separate slots, so equal ids do not clash.
    connect(this, &IBaseFrame::sgButtonClick, this, &IDocument::slImgListButtonClick);
    connect(m_topBar, &IBaseFrame::sgButtonClick, this, &IDocument::slTopBarButtonClick);
    connect(batchFrame(), &IBatchFrame::sgJobFinished, this, &IDocument::slBatchJobFinished);
    connect(m_board, &IDocumentBoard::sgClickOnBoard, this, &IDocument::hideFrames);
    // The list is the context object of these lambdas, so the connections end with it. Being
    // direct, they run inside the emit, and the page is up to date when the list carries on.
    connect(
        m_list, &IImgList::sgHasSelect, m_list,
        [this](bool) { setCounts(m_list->selectCount(), m_list->count()); }, Qt::DirectConnection);
    connect(
        m_list, &IImgList::sgHasItem, m_list,
        [this](bool has) {
            // An emptied list sends no picture to replace the old one here, so the board is
            // cleared explicitly.
            if (!has)
                m_board->clear();
            // The top bar also stays disabled while a batch is running, even if pictures arrive
            // meanwhile; the OCR tool depends on the list alone.
            m_topBar->setEnabled(has && !isBatchRunning());
            batchFrame()->ocrWidget()->setEnabled(has);
        },
        Qt::DirectConnection);
    connect(
        m_list, &IImgList::sgCurrentImg, m_list,
        [this](QString path, QString path2) {
            // The board is updated before the check, so the message about an unreadable file
            // appears over the new state and not over the previous picture.
            m_board->setImage(path, path2);
            tellUnshown(path, path2);
        },
        Qt::DirectConnection);
    connect(
        m_list, &IImgList::sgCountChange, m_list,
        [this](int selected, int count) { setCounts(selected, count); }, Qt::DirectConnection);
    connect(m_list, &IImgList::sgButtonClick, this, &IDocument::slItemButtonClick,
            Qt::DirectConnection);
    // Connected after the items were added, as adding the first one changes the current text. The
    // lambda goes by index, 0 being the files list, so translated texts do not matter.
    connect(listTypeCombo, &QComboBox::currentTextChanged, this, [this](const QString &) {
        m_list->hideNotBookImage(listTypeCombo->currentIndex() != 0);
    });
}

void IDocument::setCounts(int selected, int count)
{
    selectedCountLabel->setText(QString::number(selected));
    totalCountLabel->setText(QString::number(count));
    // The labels are resized because the number of digits changes, for instance from 99 to 100.
    selectedCountLabel->adjustSize();
    totalCountLabel->adjustSize();
}

IImageTansformThread *IDocument::imageThread() const
{
    // A thread set on this page takes precedence over the host's. The result is null when there is
    // neither, and callers must check it.
    if (m_thread)
        return m_thread;
    return IPageHost::of(m_app) ? IPageHost::of(m_app)->imageThread() : nullptr;
}

namespace {

// The path with links and dots resolved, for telling one file named two ways.
QString canonicalOrAsIs(const QString &path)
{
    // canonicalFilePath() is empty for a file that does not exist. Falling back to the path keeps
    // two missing files apart, as they would otherwise both compare as the empty string.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

} // namespace

void IDocument::importFiles(const QStringList &paths)
{
    // Folders, pipes and devices named like pictures are never opened: the import names them.
    QStringList files, skipped;
    // A file already listed, or named twice, is listed once.
    QSet<QString> listed;
    // The false argument asks for the whole list and not just the selection, so unselected files
    // count as already listed too.
    for (const QStringList &entry : m_list->getAllPath(false))
        for (const QString &file : entry)
            if (!file.isEmpty())
                listed << canonicalOrAsIs(file);
    for (const QString &path : paths) {
        // Only something that exists and is not a regular file is reported as skipped; a path that
        // does not exist goes on to the pipeline like a normal file.
        if (QFileInfo::exists(path) && !IPictureFile::isRegularFile(path))
            skipped << QFileInfo(path).fileName();
        else if (!listed.contains(canonicalOrAsIs(path)))
            files << path;
        // Recorded after the test, so that a later mention in the same call is caught. For a.jpg
        // and ./a.jpg the canonical paths are equal, and the second one is dropped.
        listed << canonicalOrAsIs(path);
    }
    if (!skipped.isEmpty())
        ITimeMsgBox::instance()->showMessageBox(
            tr("These are not picture files and were not imported: %1")
                .arg(skipped.join(QStringLiteral(", "))),
            5000, QPoint(-1000, -1000));
    // This comes after the notice, so the user hears about skipped entries even when nothing is
    // left to import.
    if (files.isEmpty())
        return;
    if (IImageTansformThread *thread = imageThread())
        thread->addDocumentImages(files);
    else
        qCritical() << "IDocument: no image pipeline for" << files.size() << "files";
}

void IDocument::slImgListButtonClick(bool checked, QVariant id)
{
    // The ids are the positions in the button table of CreateUI().
    switch (id.toInt()) {
    case 0: {
        const QStringList files = chooseFiles(this);
        if (!files.isEmpty())
            importFiles(files);
        break;
    }
    case 1:
        IDocumentOutput::openFolder(appSettings().photoPath, false);
        break;
    case 2: {
        if (m_list->selectCount() <= 0) {
            ITimeMsgBox::instance()->showMessageBox(
                tr("Please select the list file on the left first"), 1000, QPoint(-1000, -1000));
            break;
        }
        int files = 0;
        // Files are counted, not entries, because an entry may hold a pair and a single picture
        // has an empty second path. One pair and one single picture make 3 files, and the question
        // names that number.
        for (const QStringList &entry : m_list->getAllPath(true))
            for (const QString &file : entry)
                files += file.isEmpty() ? 0 : 1;
        const QString question = files == 1
            ? tr("Are you sure you want to delete this file?\nIt is moved to the trash, from "
                 "where it can be restored.")
            : tr("Are you sure you want to delete these %n files?\nThey are moved to the "
                 "trash, from where they can be restored.",
                 nullptr, files);
        if (!confirmDelete(this, question))
            break;
        // Files with no trash for their folder go for good only when the user says so; any
        // other failure (a read-only folder) is said at once with its reason.
        QHash<QString, QString> reasons;
        QStringList failed, noTrash;
        // deleteSelect() returns the paths it could not delete and fills in a reason for each. The
        // reason text is compared with noTrashReason() to tell the files that may be deleted for
        // good from those that simply failed.
        for (const QString &path : m_list->deleteSelect(false, false, &reasons))
            (reasons.value(path) == IImgList::noTrashReason() ? noTrash : failed) << path;
        if (!noTrash.isEmpty()) {
            QStringList names;
            for (const QString &f : noTrash)
                names << QDir::toNativeSeparators(f);
            // Refusing here leaves these files in place, and they are not listed as failures
            // below, since the user has just decided about them.
            if (confirmDelete(this,
                              tr("These files could not be moved to the trash, as there is no "
                                 "trash for their folder:\n%1\nDelete them for good? This "
                                 "cannot be undone.")
                                  .arg(names.join('\n')))) {
                // deleteSelect() works on the selection, so it is first narrowed to the files the
                // user has agreed to lose; other failed files must not be deleted for good along
                // with them.
                m_list->selectPaths(noTrash);
                failed += m_list->deleteSelect(false, true, &reasons);
            }
        }
        if (!failed.isEmpty()) {
            QStringList names;
            // Both passes wrote into the same reasons table, so it serves failures from either
            // one.
            for (const QString &f : failed)
                names << tr("%1 (%2)").arg(QFileInfo(f).fileName(), reasons.value(f));
            ITimeMsgBox::instance()->showMessageBox(
                tr("These files could not be deleted: %1").arg(names.join(QStringLiteral(", "))),
                5000, QPoint(-1000, -1000));
        }
        break;
    }
    case 3:
        // The button's checked state is passed on, so successive clicks switch between selecting
        // and deselecting.
        m_list->setSelectAll(checked);
        break;
    case 4:
        m_list->setSelectLeft(checked);
        break;
    case 5:
        m_list->setSelectRight(checked);
        break;
    default:
        break;
    }
}

void IDocument::dragEnterEvent(QDragEnterEvent *event)
{
    // Anything with URLs is let in at this point; dropEvent() looks at the files themselves and
    // may still refuse.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void IDocument::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    const QStringList filters = imageNameFilters();
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls()) {
        const QString path = url.toLocalFile();
        // toLocalFile() is empty for a URL that is not a local file, such as a picture dragged
        // from a web page.
        if (path.isEmpty())
            continue;
        const QFileInfo info(path);
        if (info.isDir())
            continue;
        // suffix() is the part after the last dot, and lower case makes the match independent of
        // case: scan.01.JPG is looked up as *.jpg. Files of other types are left out without a
        // message.
        if (filters.contains(QStringLiteral("*.") + info.suffix().toLower()))
            paths << path;
    }
    // With no usable file the drop is refused as a whole; a mixed drop is accepted and its
    // pictures are imported.
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    importFiles(paths);
    event->acceptProposedAction();
}

void IDocument::hideFrames() { }

void IDocument::slDocumentImage(QImage img, QString path, QImage img2, QString path2)
{
    m_list->insertItemx(img, path, img2, path2);
}

IPdfFrame *IDocument::pdfFrame()
{
    // The frame is created on first use and then kept, so later calls return the same one.
    if (!m_pdfFrame) {
        m_pdfFrame = new IPdfFrame(m_app, this);
        // A callback and not a stored flag, so the frame learns whether a batch is running at the
        // moment it asks.
        m_pdfFrame->otherJobRunning = [this] { return isBatchRunning(); };
    }
    return m_pdfFrame;
}
