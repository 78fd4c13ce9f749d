// The Document page: import by drop and by the real pipeline's listing, the counters, deleting
// and the top bar, and a picture of the page for review.

#include "../../pipeline/hostilepictures.h"
#include "../../testtime.h"
#include "app/iglobals.h"
#include "customui/components/iimglist.h"
#include "customui/components/iimglistitem.h"
#include "customui/document/idocument.h"
#include "customui/document/idocumentboard.h"
#include "customui/document/idocumentitem.h"
#include "customui/document/idocumenttopbar.h"
#include "documenttest.h"
#include "kit/iitoolbutton.h"
#include "kit/itimemsgbox.h"
#include "pipeline/iimagetansformthread.h"
#include "service/iconfigureservice.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace documenttest;

namespace {

// A folder whose entries can't be changed: made immutable (as root, where permission bits
// stop nothing) or without write permission; put back by release() or at the end.
struct ReadOnlyFolder
{
    explicit ReadOnlyFolder(const QString &path)
        : folder(QFile::encodeName(path))
    {
        if (::geteuid() == 0) {
            immutable = true;
            ok = setImmutable(true);
        } else {
            ok = ::chmod(folder.constData(), 0555) == 0;
        }
    }
    ~ReadOnlyFolder() { release(); }
    void release()
    {
        if (!ok)
            return;
        if (immutable)
            setImmutable(false);
        else
            ::chmod(folder.constData(), 0755);
        ok = false;
    }
    bool setImmutable(bool on)
    {
        const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int flags = 0;
        bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        if (fd >= 0)
            ::close(fd);
        return done;
    }
    QByteArray folder;
    bool immutable = false;
    bool ok = false;
};

// Answers the open Import dialog as a user does: goes to folder, clicks the names in its
// view of the folder (with Ctrl after the first; the click gives the view the focus, and Qt's
// dialog then writes the names into its name field), types typed into the field over them if
// given, and presses Open. False when a name is not listed or the dialog stays open.
bool pickInDialog(const QString &folder, const QStringList &names, const QString &typed)
{
    auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    if (!dialog)
        return false;
    auto refuse = [dialog] {
        dialog->reject();
        return false;
    };
    dialog->setDirectory(folder);
    auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QAbstractItemView *view = nullptr; // the list or the details, as the dialog shows it
    for (const char *name : { "listView", "treeView" }) {
        auto *candidate = dialog->findChild<QAbstractItemView *>(QLatin1String(name));
        if (candidate && candidate->isVisible())
            view = candidate;
    }
    if (!view || !field || !buttons)
        return refuse();
    dialog->activateWindow();
    if (!QTest::qWaitForWindowActive(dialog))
        return refuse();
    auto *model = view->model();
    // The folder is read in the background; each name is found by its file's path.
    auto rowOf = [&](const QString &name) {
        for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
            const QModelIndex index = model->index(row, 0, view->rootIndex());
            if (index.data(QFileSystemModel::FilePathRole).toString()
                == QDir(folder).filePath(name))
                return index;
        }
        return QModelIndex();
    };
    for (const QString &name : names) {
        QModelIndex index;
        if (!QTest::qWaitFor([&] { return (index = rowOf(name)).isValid(); }, kHangMs))
            return refuse();
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton,
                          name == names.first() ? Qt::NoModifier : Qt::ControlModifier,
                          view->visualRect(index).center());
    }
    if (!view->hasFocus() || (names.size() > 1 && !field->text().startsWith('"')))
        return refuse(); // not as a user's clicks leave it
    if (!typed.isEmpty()) {
        QTest::mouseClick(field, Qt::LeftButton);
        field->selectAll();
        QTest::keyClicks(field, typed);
    }
    QPushButton *open = buttons->button(QDialogButtonBox::Open);
    if (!open || !open->isEnabled())
        return refuse();
    open->click();
    if (dialog->isVisible())
        return refuse();
    return true;
}

} // namespace

class UrlCatcher : public QObject
{
    Q_OBJECT
public slots:
    void open(const QUrl &url) { urls << url; }

public:
    QList<QUrl> urls;
};

class TestDocumentPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        pipelinetest::startPipelineTests(m_home);
        IGSQUARERATE = 1.0;
        IConfigureService::instance()->set(&ISettings::langId, QStringLiteral("1033"));
        IDocument::confirmDelete = [this](QWidget *, const QString &question) {
            ++m_questions;
            m_question = question;
            return true;
        };
    }

    void init()
    {
        m_dir.reset(new QTemporaryDir);
        m_pipeline.reset(new IImageTansformThread(nullptr));
        m_page.reset(new IDocument(IBaseFrame::DOCUMENT, nullptr));
        m_page->setImageThread(m_pipeline.data());
        connect(m_pipeline.data(), &IImageTansformThread::sgDocumentImage, m_page.data(),
                &IDocument::slDocumentImage);
        m_page->resize(1400, 900);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.data()));
        m_questions = 0;
    }

    void cleanup()
    {
        m_page.reset();
        m_pipeline.reset();
    }

    void dropHandsPicturesToPipeline()
    {
        const QString a = writePicture(m_dir->filePath("a.jpg"), QSize(120, 90));
        const QString b = writePicture(m_dir->filePath("b.JPG"), QSize(120, 90));
        const QString c = m_dir->filePath("c.pdf");
        QFile(c).open(QIODevice::WriteOnly);
        QDir(m_dir->path()).mkpath("sub");
        QMimeData data;
        data.setUrls({ QUrl::fromLocalFile(a), QUrl::fromLocalFile(b), QUrl::fromLocalFile(c),
                       QUrl::fromLocalFile(m_dir->filePath("sub")),
                       QUrl("http://example.org/d.jpg") });
        QVERIFY(drop(&data));
        QTRY_COMPARE_WITH_TIMEOUT(m_page->imgList()->count(), 2, kHangMs);
        const auto paths = m_page->imgList()->getAllPath(false);
        QCOMPARE(paths.at(0).first(), a);
        QCOMPARE(paths.at(1).first(), b);

        QMimeData none;
        none.setUrls({ QUrl::fromLocalFile(c), QUrl("http://example.org/e.png") });
        QVERIFY(!drop(&none));
        QMimeData text;
        text.setText("a.jpg");
        QVERIFY(!drop(&text));
    }

    void listingFillsListAndCanvas()
    {
        for (const char *name : { "p1.jpg", "p2.jpg", "p3.png" })
            writePicture(m_dir->filePath(name), QSize(160, 120));
        m_pipeline->addDocumentImages(m_dir->path() + '/');
        QTRY_COMPARE_WITH_TIMEOUT(m_page->imgList()->count(), 3, kHangMs);
        QVERIFY(m_page->topBar()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!m_page->documentBoard()->item()->image.isNull(), kHangMs);
        QCOMPARE(m_page->totalCountLabel->text(), QStringLiteral("3"));
    }

    void countersFollowToggles()
    {
        fill({ "c1.jpg", "c2.jpg", "c3.jpg" });
        QCOMPARE(counters(), QStringLiteral("0/3"));
        m_page->slImgListButtonClick(true, 3);
        QCOMPARE(counters(), QStringLiteral("3/3"));
        m_page->slImgListButtonClick(false, 3);
        QCOMPARE(counters(), QString("%1/3").arg(m_page->imgList()->selectCount()));
        m_page->slImgListButtonClick(true, 4);
        QCOMPARE(counters(), QString("%1/3").arg(m_page->imgList()->selectCount()));
    }

    void deleteAllThenNextEntry()
    {
        fill({ "d1.jpg", "d2.jpg" });
        m_page->slImgListButtonClick(true, 2); // nothing selected: a toast, no question
        QCOMPARE(m_questions, 0);
        m_page->slImgListButtonClick(true, 3);
        m_page->slImgListButtonClick(true, 2);
        QCOMPARE(m_questions, 1);
        QCOMPARE(m_page->imgList()->count(), 0);
        QVERIFY(!QFile::exists(m_dir->filePath("d1.jpg")));
        QVERIFY(m_page->documentBoard()->item()->image.isNull());
        QVERIFY(!m_page->topBar()->isEnabled());
        QCOMPARE(counters(), QStringLiteral("0/0"));
        fill({ "d3.jpg" });
        QVERIFY(m_page->topBar()->isEnabled());
        QVERIFY(!m_page->documentBoard()->item()->image.isNull());
    }

    // A folder named like a picture can't be deleted, even as root: it stays and is named.
    void undeletableEntryIsNamed()
    {
        const QString stuck = m_dir->filePath("stuck.jpg");
        QVERIFY(QDir().mkpath(stuck + "/inner"));
        m_page->slDocumentImage(QImage(), stuck, QImage(), QString());
        fill({ "e1.jpg" });
        m_page->slImgListButtonClick(true, 3);
        m_page->slImgListButtonClick(true, 2);
        QCOMPARE(m_page->imgList()->count(), 1);
        auto *label = ITimeMsgBox::instance()->findChild<QLabel *>();
        QVERIFY(label);
        QVERIFY2(label->text().contains("stuck.jpg"), qPrintable(label->text()));
    }

    // The question names as many files as are selected.
    void deleteQuestionCountsFiles()
    {
        fill({ "q1.jpg", "q2.jpg", "q3.jpg" });
        m_page->imgList()->entry(m_page->imgList()->item(0))->setSelect(true);
        m_page->slImgListButtonClick(true, 2);
        QCOMPARE(m_question,
                 QStringLiteral("Are you sure you want to delete this file?\nIt is moved to the "
                                "trash, from where it can be restored."));
        m_page->slImgListButtonClick(true, 3);
        m_page->slImgListButtonClick(true, 2);
        QCOMPARE(m_question,
                 QStringLiteral("Are you sure you want to delete these 2 files?\nThey are moved "
                                "to the trash, from where they can be restored."));
    }

    // "Delete Files" moves the originals to the desktop's trash (the freedesktop layout under
    // XDG_DATA_HOME): each can be restored, with its original path in the trash's record.
    void deletedFilesGoToTheTrash()
    {
        fill({ "t1.jpg", "t2.jpg", "kept.jpg" });
        const QByteArray t1 = pipelinetest::fileBytes(m_dir->filePath("t1.jpg"));
        m_page->imgList()->entry(m_page->imgList()->item(0))->setSelect(true);
        m_page->imgList()->entry(m_page->imgList()->item(1))->setSelect(true);
        m_page->slImgListButtonClick(true, 2);
        QCOMPARE(m_questions, 1);
        QCOMPARE(m_page->imgList()->count(), 1);
        const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + "/Trash";
        for (const char *name : { "t1.jpg", "t2.jpg" }) {
            QVERIFY(!QFile::exists(m_dir->filePath(name)));
            QVERIFY2(QFile::exists(trash + "/files/" + name), name);
            QFile info(trash + "/info/" + name + ".trashinfo");
            QVERIFY(info.open(QIODevice::ReadOnly));
            QVERIFY(info.readAll().contains("Path="
                                            + QUrl::toPercentEncoding(m_dir->filePath(name), "/")));
            QFile::remove(info.fileName());
        }
        QCOMPARE(pipelinetest::fileBytes(trash + "/files/t1.jpg"), t1);
        QVERIFY(QFile::exists(m_dir->filePath("kept.jpg")));
        QFile::remove(trash + "/files/t1.jpg");
        QFile::remove(trash + "/files/t2.jpg");
    }

    // A file imported twice, or named twice in one import, is listed once.
    void importTwiceListsOnce()
    {
        const QString a = writePicture(m_dir->filePath("twice.jpg"), QSize(120, 90));
        const auto chooser = IDocument::chooseFiles;
        IDocument::chooseFiles = [&](QWidget *) { return QStringList { a, a }; };
        m_page->slImgListButtonClick(true, 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_page->imgList()->count(), 1, kHangMs);
        // The same file by another path.
        IDocument::chooseFiles
            = [&](QWidget *) { return QStringList { m_dir->path() + "/./twice.jpg" }; };
        m_page->slImgListButtonClick(true, 0);
        IDocument::chooseFiles = chooser;
        QVERIFY(m_pipeline->wait(kHangMs));
        QCoreApplication::processEvents();
        QCOMPARE(m_page->imgList()->count(), 1);
    }

    // Names a trash record must escape (a newline, a quote, a percent sign, non-ASCII): the
    // record's Path, decoded, is the file's own path, on one line.
    void trashRecordRestoresAnyName()
    {
        const QString name = QString::fromUtf8("line\nbreak \"q\" 100% \xc3\xa9.jpg");
        const QString path = writePicture(m_dir->filePath(name), QSize(120, 90));
        m_page->slDocumentImage(QImage(path).scaled(60, 45), path, QImage(), QString());
        m_page->slImgListButtonClick(true, 3);
        m_page->slImgListButtonClick(true, 2);
        QCOMPARE(m_page->imgList()->count(), 0);
        const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + "/Trash";
        QFile info(trash + "/info/" + name + ".trashinfo");
        QVERIFY(info.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = info.readAll().split('\n');
        QCOMPARE(lines.value(0), QByteArray("[Trash Info]"));
        QVERIFY(lines.value(1).startsWith("Path="));
        QVERIFY(!lines.value(1).contains('"') && !lines.value(1).contains(' '));
        QCOMPARE(QString::fromUtf8(QByteArray::fromPercentEncoding(lines.value(1).mid(5))), path);
        QVERIFY(QRegularExpression("^DeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$")
                    .match(QString::fromLatin1(lines.value(2)))
                    .hasMatch());
        QVERIFY(QFile::exists(trash + "/files/" + name));
        QFile::remove(info.fileName());
        QFile::remove(trash + "/files/" + name);
    }

    // In a folder that can't be changed, Delete says so at once, with the reason, and asks
    // nothing about deleting for good; files and entries stay.
    void readOnlyFolderSaysPermissionDenied()
    {
        fill({ "r1.jpg", "r2.jpg" });
        ReadOnlyFolder locked(m_dir->path());
        if (!locked.ok)
            QSKIP("the folder cannot be made read-only here");
        m_page->slImgListButtonClick(true, 3);
        m_page->slImgListButtonClick(true, 2);
        locked.release();
        QCOMPARE(m_questions, 1); // only "Are you sure ...?"
        QVERIFY(QFile::exists(m_dir->filePath("r1.jpg")));
        QVERIFY(QFile::exists(m_dir->filePath("r2.jpg")));
        QCOMPARE(m_page->imgList()->count(), 2);
        auto *label = ITimeMsgBox::instance()->findChild<QLabel *>();
        QVERIFY(label);
        QVERIFY2(label->text().contains("r1.jpg (permission denied)")
                     && label->text().contains("r2.jpg (permission denied)"),
                 qPrintable(label->text()));
    }

    // Where no trash can be made for the files' folder, a clear warning asks before they are
    // deleted for good: No keeps files and entries, Yes deletes them.
    void noTrashWarnsBeforeDeletingForGood_data()
    {
        QTest::addColumn<bool>("forGood");
        QTest::newRow("kept") << false;
        QTest::newRow("deleted for good") << true;
    }

    void noTrashWarnsBeforeDeletingForGood()
    {
        QFETCH(bool, forGood);
        fill({ "n1.jpg", "n2.jpg" });
        // The trash would be made under a regular file: it can't be.
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        QFile blocker(m_dir->filePath("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        qputenv("XDG_DATA_HOME", QFile::encodeName(blocker.fileName() + "/data"));
        QStringList questions;
        IDocument::confirmDelete = [&](QWidget *, const QString &question) {
            questions << question;
            return questions.size() == 1 || forGood;
        };
        m_page->slImgListButtonClick(true, 3);
        m_page->slImgListButtonClick(true, 2);
        qputenv("XDG_DATA_HOME", dataHome);
        IDocument::confirmDelete = [this](QWidget *, const QString &question) {
            ++m_questions;
            m_question = question;
            return true;
        };
        QCOMPARE(questions.size(), 2);
        QVERIFY2(questions.at(1).startsWith("These files could not be moved to the trash")
                     && questions.at(1).contains(m_dir->filePath("n1.jpg"))
                     && questions.at(1).contains(m_dir->filePath("n2.jpg"))
                     && questions.at(1).contains("cannot be undone"),
                 qPrintable(questions.at(1)));
        QCOMPARE(QFile::exists(m_dir->filePath("n1.jpg")), !forGood);
        QCOMPARE(QFile::exists(m_dir->filePath("n2.jpg")), !forGood);
        QCOMPARE(m_page->imgList()->count(), forGood ? 0 : 2);
        // Nothing was left where Qt would have put it without a trash.
        QVERIFY(!QDir::current().exists("files") && !QDir::current().exists("info"));
    }

    // Clicking an entry whose file can't be shown says so on the page.
    void entryThatCannotBeShownIsNamed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("words");
        QTest::newRow("deleted meanwhile") << "deleted"
                                           << "x.jpg no longer exists.";
        QTest::newRow("over the size cap") << "png header"
                                           << "huge.png is too large to be shown.";
        QTest::newRow("truncated JPEG") << "truncated"
                                        << "truncated.jpg is incomplete and cannot be shown.";
        QTest::newRow("JPEG header larger than its data")
            << "lying jpeg"
            << "lying.jpg is incomplete and cannot be shown.";
        QTest::newRow("a folder named like a picture") << "folder"
                                                       << "dir.jpg is not a picture file.";
    }

    void entryThatCannotBeShownIsNamed()
    {
        QFETCH(QString, kind);
        QFETCH(QString, words);
        fill({ "shown.jpg" });
        const QString path = kind == "deleted"
            ? writePicture(m_dir->filePath("x.jpg"), QSize(120, 90))
            : hostile::file(kind, m_dir->path());
        m_page->slDocumentImage(QImage(), path, QImage(), QString());
        if (kind == "deleted")
            QVERIFY(QFile::remove(path));
        auto *label = ITimeMsgBox::instance()->findChild<QLabel *>();
        QVERIFY(label);
        label->clear();
        IImgList *list = m_page->imgList();
        const QRect row = list->visualItemRect(list->item(1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          QPoint(row.left() + 8, row.center().y()));
        QCOMPARE(list->currentRow(), 1);
        QVERIFY(m_page->documentBoard()->item()->image.isNull());
        QCOMPARE(label->text(), words);
    }

    // With no file manager (none on the offscreen platform) "Open Directory" tells the user.
    void openDirectoryWithoutFileManagerSaysSo()
    {
        IConfigureService::instance()->set(&ISettings::photoPath, m_dir->path() + '/');
        auto *label = ITimeMsgBox::instance()->findChild<QLabel *>();
        QVERIFY(label);
        label->clear();
        QTest::mouseClick(m_page->button(1), Qt::LeftButton);
        QVERIFY2(label->text().startsWith("The folder could not be opened"),
                 qPrintable(label->text()));
        QVERIFY(label->text().contains(QDir::toNativeSeparators(appSettings().photoPath)));
    }

    void openDirectoryOpensPhotoFolder()
    {
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        IConfigureService::instance()->set(&ISettings::photoPath, m_dir->path() + '/');
        m_page->slImgListButtonClick(false, 1);
        QDesktopServices::unsetUrlHandler("file");
        QCOMPARE(catcher.urls, QList<QUrl>({ QUrl::fromLocalFile(appSettings().photoPath) }));
    }

    void addFilesUsesDialog()
    {
        const QString f = writePicture(m_dir->filePath("f.png"), QSize(80, 60));
        auto saved = IDocument::chooseFiles;
        IDocument::chooseFiles = [f](QWidget *) { return QStringList { f }; };
        m_page->slImgListButtonClick(false, 0);
        IDocument::chooseFiles = saved;
        QTRY_COMPARE_WITH_TIMEOUT(m_page->imgList()->count(), 1, kHangMs);
    }

    // A pipe and a folder named like pictures among the chosen files: named at the import,
    // never opened (the pipe would block the pipeline), the picture listed.
    void addFilesSkipsWhatIsNotAPictureFile()
    {
        const QString f = writePicture(m_dir->filePath("f.png"), QSize(80, 60));
        const QStringList chosen
            = { hostile::file("fifo", m_dir->path()), hostile::file("folder", m_dir->path()), f };
        auto *label = ITimeMsgBox::instance()->findChild<QLabel *>();
        QVERIFY(label);
        label->clear();
        auto saved = IDocument::chooseFiles;
        IDocument::chooseFiles = [chosen](QWidget *) { return chosen; };
        m_page->slImgListButtonClick(false, 0);
        IDocument::chooseFiles = saved;
        QCOMPARE(label->text(),
                 QStringLiteral("These are not picture files and were not imported: x.jpg, "
                                "dir.jpg"));
        QTRY_COMPARE_WITH_TIMEOUT(m_page->imgList()->count(), 1, kHangMs);
        QCOMPARE(m_page->imgList()->getAllPath(false).first().first(), f);
        QTRY_VERIFY_WITH_TIMEOUT(!m_pipeline->isRunning(), kHangMs);
    }

    // Through the real Import dialog, names its name field can't hold as they stand (a quote,
    // a newline): each chosen file is listed under its own name, whether chosen alone or with
    // others, never a file beside it whose name is a piece of the chosen one's, and a name
    // typed after a choice stands for itself.
    void importDialogTakesAnyName()
    {
        struct Case
        {
            QStringList chosen; // picked in the dialog's list
            QString typed; // then typed into the name field
            QStringList listed;
        };
        const QList<Case> cases = {
            { { "say \"cheese\".png" }, {}, { "say \"cheese\".png" } },
            { { "two\nlines.png" }, {}, { "two\nlines.png" } },
            { { "plain.png", "a\"b.png", "c\nd.png" },
              {},
              { "plain.png", "a\"b.png", "c\nd.png" } },
            { { "x\"y.png" }, "typed.png", { "typed.png" } },
            // The field would read these as "cover.png" or as the folder itself.
            { { "\"cover.png\" copy.png" }, {}, { "\"cover.png\" copy.png" } },
            { { "cover.png", "\"cover.png\" copy.png" },
              {},
              { "cover.png", "\"cover.png\" copy.png" } },
            { { "plain.png", "a\"b.png" }, {}, { "plain.png", "a\"b.png" } },
        };
        for (const Case &c : cases) {
            QTemporaryDir dir;
            // Files whose names are pieces of the chosen ones lie beside them.
            for (const QString &name :
                 c.chosen + QStringList({ c.typed, "cover.png", "b.png", "y.png" }))
                if (!name.isEmpty() && !QFileInfo::exists(dir.filePath(name)))
                    writePicture(dir.filePath(name), QSize(80, 60));
            bool answered = false;
            QTimer::singleShot(0, [&] { answered = pickInDialog(dir.path(), c.chosen, c.typed); });
            m_page->slImgListButtonClick(false, 0);
            QVERIFY2(answered, qPrintable(c.chosen.join('|')));
            QStringList expected;
            for (const QString &name : c.listed)
                expected << dir.filePath(name);
            QTRY_COMPARE_WITH_TIMEOUT(m_page->imgList()->count(), expected.size(), kHangMs);
            QStringList listed;
            for (const QStringList &entry : m_page->imgList()->getAllPath(false))
                listed << entry.first();
            QCOMPARE(QSet<QString>(listed.begin(), listed.end()),
                     QSet<QString>(expected.begin(), expected.end()));
            QTRY_VERIFY_WITH_TIMEOUT(!m_pipeline->isRunning(), kHangMs);
            m_page->imgList()->clearItem(false);
        }
    }

    void gallery()
    {
        const QString l = writePicture(m_dir->filePath("book-l.jpg"), QSize(600, 800));
        const QString r
            = writePicture(m_dir->filePath("book-r.jpg"), QSize(600, 800), QColor(250, 245, 230));
        fill({ "g1.jpg" });
        m_page->slDocumentImage(QImage(l).scaled(120, 160), l, QImage(r).scaled(120, 160), r);
        m_page->imgList()->setCurrentRow(1);
        QTRY_VERIFY_WITH_TIMEOUT(!m_page->documentBoard()->item()->image2.isNull(), kHangMs);
        const QString dir = testPathString("TEST_GALLERY_DIR", "/document");
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(m_page->grab().save(dir + QStringLiteral("/page-pair.png")));
    }

private:
    bool drop(QMimeData *data)
    {
        QDragEnterEvent enter(QPoint(700, 400), Qt::CopyAction, data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(m_page.data(), &enter);
        QDropEvent dropEvent(QPointF(700, 400), Qt::CopyAction, data, Qt::LeftButton,
                             Qt::NoModifier);
        QApplication::sendEvent(m_page.data(), &dropEvent);
        return dropEvent.isAccepted();
    }

    void fill(std::initializer_list<const char *> names)
    {
        for (const char *name : names) {
            const QString path = writePicture(m_dir->filePath(name), QSize(120, 90));
            m_page->slDocumentImage(QImage(path).scaled(60, 45), path, QImage(), QString());
        }
    }

    QString counters() const
    {
        return m_page->selectedCountLabel->text() + '/' + m_page->totalCountLabel->text();
    }

    QTemporaryDir m_home;
    QScopedPointer<QTemporaryDir> m_dir;
    QScopedPointer<IImageTansformThread> m_pipeline;
    QScopedPointer<IDocument> m_page;
    int m_questions = 0;
    QString m_question;
};

QTEST_MAIN(TestDocumentPage)
#include "tst_documentpage.moc"
