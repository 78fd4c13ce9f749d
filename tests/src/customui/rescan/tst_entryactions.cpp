// The Document page's per-entry actions on real files: insertion names, the armed capture
// request, file insertion and file replacement, including refusals and a full disk.

#include "../document/documenttest.h"
#include "app/iappstate.h"
#include "app/iglobals.h"
#include "customui/components/iimglist.h"
#include "customui/components/iimglistitem.h"
#include "customui/document/idocument.h"
#include "customui/document/idocumententry.h"
#include "kit/itimemsgbox.h"
#include "service/iconfigureservice.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace documenttest;
using namespace pipelinetest;

namespace {

// A file that can't be opened gives the same empty array as an empty file.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every name in folder with its bytes (folders as "<dir>"), hidden files included.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    for (const QString &name : folderEntries(folder)) {
        const QString path = folder + '/' + name;
        // Folders are not descended into. Comparing two snapshots shows an added, removed or
        // altered file in one check.
        files[name] = QFileInfo(path).isDir() ? QByteArray("<dir>") : bytesOf(path);
    }
    return files;
}

QString toastText()
{
    // Finds the label even while the toast is hidden, so a text can be checked after its display
    // time is over.
    auto *label = ITimeMsgBox::instance()->findChild<QLabel *>();
    return label ? label->text() : QString();
}

} // namespace

// Drives the Document page through slItemButtonClick() with its dialogs replaced by IDocument's
// static hooks. The first argument is true for a rescan; with false, button 1 inserts a scan, 2
// replaces the entry's file and 3 inserts files. init() gives each data row a fresh page and
// folder, so rows can't see each other's files.
class TestEntryActions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        startPipelineTests(m_home);
        IGSQUARERATE = 1.0;
        // Toast wording is compared literally below, so the language is pinned for the whole run.
        IConfigureService::instance()->set(&ISettings::langId, QStringLiteral("1033"));
        // The request as the scan-type dialog sees it when it opens.
        IDocument::runJumpFrame = [this](IJumpFrame *) {
            // Stands in for the dialog: it copies the armed request at the moment of opening,
            // because the page may clear it once the dialog returns, and then answers with the
            // result the test has chosen.
            ++m_dialogRuns;
            m_seen = appState().takePhoto;
            return m_dialogResult;
        };
    }

    void init()
    {
        // Replacing the directory object deletes the previous folder with its files. The page that
        // used them is already gone through cleanup().
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        m_page.reset(new IDocument(IBaseFrame::DOCUMENT, nullptr));
        m_page->resize(1200, 800);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.data()));
        // The request is global state; without this reset one row could pass or fail on what the
        // row before left armed.
        appState().takePhoto = TakePhotoData();
        // insertionNames() changes the photo format for its scan rows, so the default is put back
        // each time.
        IConfigureService::instance()->set(&ISettings::photoFormat, QStringLiteral("jpg"));
        m_seen = TakePhotoData();
        m_dialogRuns = 0;
        m_dialogResult = QDialog::Accepted;
        // Overwrites the previous toast with an empty text, placed off the screen. The refusal
        // rows that expect no message depend on starting from an empty label.
        ITimeMsgBox::instance()->showMessageBox(QString(), 1000, QPoint(-1000, -1000));
    }

    // Runs after failed tests as well, so a page never outlives its row.
    void cleanup() { m_page.reset(); }

    // Scan rows also go through "Scan Insertion" with the row's extension as photo format.
    void insertionNames_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<bool>("scan");
        QTest::addColumn<QString>("expected"); // "" when every number is taken

        // Three ways of filling the numbers 0 to 99: all takes each one with a whole picture, most
        // leaves 99 free, and alternate takes the even ones with a whole picture and the odd ones
        // with only a left half.
        QStringList all, alternate, most;
        for (int n = 0; n < 100; ++n) {
            all << QString("img0003-i%1.jpg").arg(n);
            // Gives img0003-i0.jpg, img0003-i1-l.jpg, img0003-i2.jpg and so on.
            alternate << QString(n % 2 ? "img0003-i%1-l.jpg" : "img0003-i%1.jpg").arg(n);
            if (n < 99)
                most << QString("img0003-i%1.jpg").arg(n);
        }
        const QString home = ".local/share/Pallarix/photo/2026-12-13/";
        // clang-format off
        QTest::newRow("pair, i0-l present") << "img0003-l.jpg" << QStringList{"img0003-i0-l.jpg"} << "jpg" << true << "img0003-i1.jpg";
        QTest::newRow("single, none present") << "img0003.jpg" << QStringList{} << "jpg" << true << "img0003-i0.jpg";
        // A number is taken per extension: img0003-i0.jpg does not block img0003-i0.png.
        QTest::newRow("photo format beats entry's") << "img0003.jpg" << QStringList{"img0003-i0.jpg"} << "png" << true << "img0003-i0.png";
        // The dot of ".local" belongs to a folder and must not be taken for the start of the
        // extension.
        QTest::newRow("under ~/.local") << home + "img0003.jpg" << QStringList{} << "jpg" << true << home + "img0003-i0.jpg";
        QTest::newRow("folder x.y") << "x.y/img0003.jpg" << QStringList{"x.y/img0003-i0.jpg"} << "jpg" << true << "x.y/img0003-i1.jpg";
        // The only dot in this path is in the folder name. Cutting at the last dot of the whole
        // path would leave "x" as the base instead of "x.y/scan".
        QTest::newRow("folder x.y, name without dot") << "x.y/scan" << QStringList{} << "jpg" << true << "x.y/scan-i0.jpg";
        // The "-l" inside "my-library" must survive; only the one that ends the file's base name
        // is dropped.
        QTest::newRow("folder my-library") << "my-library/img0003-l.jpg" << QStringList{} << "jpg" << true << "my-library/img0003-i0.jpg";
        QTest::newRow("only a trailing -l goes") << "top-left-l.jpg" << QStringList{} << "jpg" << true << "top-left-i0.jpg";
        QTest::newRow("number 99 is the last") << "img0003.jpg" << most << "jpg" << true << "img0003-i99.jpg";
        QTest::newRow("scan: all taken") << "img0003.jpg" << all << "jpg" << true << "";
        // For a scan a lone left half takes its number too, so the alternating list leaves nothing
        // free.
        QTest::newRow("scan: all taken, halves too") << "img0003-l.jpg" << alternate << "jpg" << true << "";
        // Here the half suffix is part of the name. The same entry in a scan row loses it and
        // gives img0003-i0.
        QTest::newRow("file: -l stays") << "img0003-l.jpg" << QStringList{} << "png" << false << "img0003-l-i0.png";
        // The counterpart of the first row: a lone half takes number 0 from a scan but not from a
        // file insertion.
        QTest::newRow("file: half names don't count") << "img0003.jpg" << QStringList{"img0003-i0-l.png"} << "png" << false << "img0003-i0.png";
        QTest::newRow("file: all taken") << "img0003.jpg" << all << "jpg" << false << "";
        // clang-format on
    }

    void insertionNames()
    {
        QFETCH(QString, entry);
        QFETCH(QStringList, present);
        QFETCH(QString, extension);
        QFETCH(bool, scan);
        QFETCH(QString, expected);
        const QString root = m_dir->path() + '/';
        const QString first = mkfile(root + entry);
        // QImage can't pick a format from a name without a suffix, so the picture is first written
        // under a .jpg name and then saved again with the format spelled out.
        if (QFileInfo(first).suffix().isEmpty())
            QVERIFY(QImage(QImage(writePicture(first + ".jpg", QSize(64, 48)))).save(first, "JPG"));
        else
            writePicture(first, QSize(64, 48));
        for (const QString &name : present)
            writePicture(mkfile(root + name), QSize(32, 24));
        // An empty expectation stays empty instead of turning into the bare root folder.
        const QString want = expected.isEmpty() ? QString() : root + expected;
        QCOMPARE(documententry::insertionName(first, extension, scan), want);
        // File insertion arms no capture request, so for those rows the name is the whole check.
        if (!scan)
            return;

        IConfigureService::instance()->set(&ISettings::photoFormat, extension);
        // Differs from the expected request in mode, pair flag and path, so a field the page
        // forgets to set shows up. When all numbers are taken it must be disarmed as well, not
        // left for the capture page.
        appState().takePhoto = { true, 1, true, QStringLiteral("/stale/request.jpg") };
        addEntry(first);
        const auto before = snapshot(QFileInfo(first).path());
        m_page->slItemButtonClick(false, 1);
        // Arming a request writes nothing; the file under the new name is still to come.
        QCOMPARE(snapshot(QFileInfo(first).path()), before);
        if (want.isEmpty()) {
            // With no free number the click ends in a toast, before the dialog would open.
            QCOMPARE(m_dialogRuns, 0);
            QVERIFY(!appState().takePhoto.enable);
            QVERIFY2(toastText().contains("insertions"), qPrintable(toastText()));
            return;
        }
        QCOMPARE(m_dialogRuns, 1);
        QVERIFY(m_seen.enable);
        // Insertion asks for mode 2; rescanRequest() expects mode 1 for a rescan.
        QCOMPARE(m_seen.mode, 2);
        // An insertion is requested as a single picture even when the entry is named as the left
        // half of a pair.
        QVERIFY(!m_seen.isPair);
        QCOMPARE(m_seen.filePath, want);
        QVERIFY(appState().takePhoto.enable); // accepted: the capture page serves it
    }

    void rescanRequest_data()
    {
        QTest::addColumn<bool>("pair");
        QTest::newRow("pair") << true;
        QTest::newRow("single") << false;
    }

    void rescanRequest()
    {
        QFETCH(bool, pair);
        const auto [left, right] = addImg0003(pair);
        m_page->slItemButtonClick(true, 0);
        QCOMPARE(m_dialogRuns, 1);
        QVERIFY(m_seen.enable);
        QCOMPARE(m_seen.mode, 1);
        QCOMPARE(m_seen.isPair, pair);
        // For a pair the request names the left half's file, and the pair flag tells that there
        // are two.
        QCOMPARE(m_seen.filePath, left);

        // Closed without a choice: nothing stays armed.
        m_dialogResult = QDialog::Rejected;
        m_page->slItemButtonClick(true, 0);
        // Shows that the dialog did open a second time, so the cleared request below comes from
        // the rejection and not from a click that did nothing.
        QCOMPARE(m_dialogRuns, 2);
        QVERIFY(!appState().takePhoto.enable);
        QVERIFY(appState().takePhoto.filePath.isEmpty());
    }

    void fileInsertion()
    {
        const QString other = writePicture(m_dir->filePath("img0002.jpg"), QSize(64, 48));
        const QString entry = writePicture(m_dir->filePath("img0003.jpg"), QSize(64, 48));
        addEntry(other);
        addEntry(entry);
        // The buttons act on the current entry. Choosing the last of two rows lets the check below
        // tell "before the entry" from "at the top of the list".
        m_page->imgList()->setCurrentRow(1);
        QCOMPARE(m_page->imgList()->currentThumbnailPath().value(0), entry);
        QTemporaryDir picked;
        // Different shapes and colours, so that a swapped order shows in both the bytes and the
        // size.
        const QString p1 = writePicture(picked.filePath("first.png"), QSize(90, 60), Qt::yellow);
        const QString p2 = writePicture(picked.filePath("second.png"), QSize(60, 90), Qt::cyan);
        // The hook is static and refers to locals of this test, so a test that clicks button 2 or
        // 3 installs its own hook first.
        IDocument::chooseFiles = [&](QWidget *) { return QStringList { p1, p2 }; };
        m_page->slItemButtonClick(false, 3);

        const QString i0 = m_dir->filePath("img0003-i0.png");
        const QString i1 = m_dir->filePath("img0003-i1.png");
        // The new pictures stand before the entry in the order they were chosen, numbered 0 and 1,
        // and the entry stays current.
        QCOMPARE(rows(), (QStringList { other, i0, i1, entry }));
        QCOMPARE(m_page->imgList()->currentThumbnailPath().value(0), entry);
        // Equal bytes mean that the files were copied as they are, not decoded and encoded again.
        QCOMPARE(bytesOf(i0), bytesOf(p1));
        QCOMPARE(bytesOf(i1), bytesOf(p2));
        QCOMPARE(QImage(i1).size(), QSize(60, 90));
        auto *inserted = m_page->imgList()->entry(m_page->imgList()->item(1));
        QVERIFY(inserted && !inserted->thumbnail().isNull());
        // The complete listing, so a leftover temporary file would fail here.
        QCOMPARE(
            folderEntries(m_dir->path()),
            (QStringList { "img0002.jpg", "img0003-i0.png", "img0003-i1.png", "img0003.jpg" }));

        // A folder and a text file named like pictures insert nothing.
        QDir(picked.path()).mkpath("album.jpg");
        const QString text = picked.filePath("notes.jpg");
        QFile note(text);
        QVERIFY(note.open(QIODevice::WriteOnly));
        note.write("shopping list\n");
        note.close();
        const auto before = snapshot(m_dir->path());
        IDocument::chooseFiles = [&](QWidget *) {
            return QStringList { picked.filePath("album.jpg"), text };
        };
        m_page->slItemButtonClick(false, 3);
        QCOMPARE(rows(), (QStringList { other, i0, i1, entry }));
        QCOMPARE(snapshot(m_dir->path()), before);
        // One toast has to name both refused files, not just the first.
        QVERIFY2(toastText().contains("album.jpg") && toastText().contains("notes.jpg"),
                 qPrintable(toastText()));
    }

    void fileReplacement_data()
    {
        QTest::addColumn<bool>("pair");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("result");
        // clang-format off
        QTest::newRow("jpeg by png") << false << "new.png" << "img0003.png";
        // The only row where the new path equals the old one, so the file is overwritten and must
        // still exist afterwards.
        QTest::newRow("jpeg by jpeg, in place") << false << "new.jpg" << "img0003.jpg";
        // The new name keeps the entry's base, including "-l", and takes the extension of the
        // chosen file.
        QTest::newRow("pair by png") << true << "new.png" << "img0003-l.png";
        // clang-format on
    }

    void fileReplacement()
    {
        QFETCH(bool, pair);
        QFETCH(QString, chosen);
        QFETCH(QString, result);
        const auto entry = addImg0003(pair);
        const QString first = entry.first, second = entry.second; // captured below
        QTemporaryDir picked;
        const QString source = writePicture(picked.filePath(chosen), QSize(80, 50), Qt::green);
        const QString target = m_dir->filePath(result);
        QStringList shown;
        // The handler looks at the disk at the very moment of the signal. A failed check returns
        // before the path is recorded, so the comparison after the click fails as well.
        connect(m_page->imgList(), &IImgList::sgCurrentImg, this, [&](QString path) {
            // The old picture goes before the entry shows the new one, never before the copy.
            QVERIFY(QFileInfo::exists(target));
            QVERIFY(target == first || !QFileInfo::exists(first));
            shown << path;
        });
        IDocument::chooseFile = [&](QWidget *) { return source; };
        m_page->slItemButtonClick(false, 2);

        // Exactly one signal, and it carries the new path.
        QCOMPARE(shown, QStringList { target });
        // The second path is empty even for a pair: after a replacement the entry holds a single
        // picture.
        QCOMPARE(m_page->imgList()->currentThumbnailPath(), (QStringList { target, QString() }));
        QCOMPARE(bytesOf(target), bytesOf(source));
        QCOMPARE(QFileInfo::exists(first), target == first);
        if (pair)
            QVERIFY(QFileInfo::exists(second)); // leaves the entry, stays on the disk
        auto *widget = m_page->imgList()->entry(m_page->imgList()->currentItem());
        QVERIFY(widget && !widget->thumbnail().isNull());
        // Hidden names would be temporaries left over from the copy.
        for (const QString &name : folderEntries(m_dir->path()))
            QVERIFY2(!name.startsWith('.'), qPrintable(name));
    }

    // Nothing on the disk or in the entry changes; a toast says why (except for the own file).
    void replacementRefused_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<qint64>("fileSizeLimit"); // 0: none
        QTest::addColumn<QString>("toast");
        // clang-format off
        QTest::newRow("the entry's own file") << "own" << qint64(0) << "";
        // The same file reached through "/./": comparing the two paths as plain strings would miss
        // it.
        QTest::newRow("own file, other spelling") << "own-dotted" << qint64(0) << "";
        // held.png would turn img0003.jpg into img0003.png, and that name belongs to a picture
        // outside the entry.
        QTest::newRow("new name held by another picture") << "held.png" << qint64(0) << "img0003.png already exists";
        QTest::newRow("text named png") << "text.png" << qint64(0) << "text.png is not a readable picture";
        QTest::newRow("folder named jpg") << "folder.jpg" << qint64(0) << "folder.jpg is not a readable picture";
        QTest::newRow("full disk, png") << "big.png" << qint64(4096) << "not replaced";
        // Here the target is the entry's own file, so a write that fails halfway must not have
        // touched the old picture.
        QTest::newRow("full disk, jpeg in place") << "big.jpg" << qint64(4096) << "not replaced";
        // clang-format on
    }

    void replacementRefused()
    {
        QFETCH(QString, chosen);
        QFETCH(qint64, fileSizeLimit);
        QFETCH(QString, toast);
        const QString entry = writePicture(m_dir->filePath("img0003.jpg"), QSize(64, 48));
        if (chosen == "held.png")
            writePicture(m_dir->filePath("img0003.png"), QSize(64, 48), Qt::red);
        addEntry(entry);
        QTemporaryDir picked;
        QString source = picked.filePath(chosen);
        if (chosen == "own") {
            source = entry;
        } else if (chosen == "own-dotted") {
            source = m_dir->path() + "/./img0003.jpg";
        } else if (chosen == "text.png") {
            QFile text(source);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("not a picture\n");
        } else if (chosen == "folder.jpg") {
            QVERIFY(QDir(picked.path()).mkpath(chosen));
        } else {
            // Noisy, so that it compresses to well over the limit.
            QImage noise(400, 300, QImage::Format_RGB32);
            // The fixed seed makes the same picture in each run. 400 x 300 pixels at three random
            // bytes each are 360,000 bytes that hardly compress, far above the limit of 4096.
            QRandomGenerator random(7);
            for (int y = 0; y < noise.height(); ++y)
                for (int x = 0; x < noise.width(); ++x)
                    noise.setPixel(x, y, random.generate());
            QVERIFY(noise.save(source, nullptr, 95));
        }
        // Taken after the setup, held.png's rival included, so a difference can come only from the
        // click.
        const auto before = snapshot(m_dir->path());
        IDocument::chooseFile = [&](QWidget *) { return source; };
        QSignalSpy shown(m_page->imgList(), &IImgList::sgCurrentImg);
        {
            // Lives only around the click, so the checks that follow run without it. Rows with a
            // limit of 0 hold a null pointer here.
            QScopedPointer<FileSizeLimit> limit(
                fileSizeLimit ? new FileSizeLimit(rlim_t(fileSizeLimit)) : nullptr);
            QVERIFY(!limit || limit->ok);
            m_page->slItemButtonClick(false, 2);
        }
        QCOMPARE(snapshot(m_dir->path()), before);
        QCOMPARE(shown.count(), 0);
        QCOMPARE(m_page->imgList()->currentThumbnailPath(), (QStringList { entry, QString() }));
        // An empty expectation is a check too: choosing the entry's own file must pass without a
        // message.
        if (!toast.isEmpty())
            QVERIFY2(toastText().contains(toast), qPrintable(toastText()));
        else
            QVERIFY(toastText().isEmpty());
    }

    void cancelledDialogsChangeNothing()
    {
        const QString entry = writePicture(m_dir->filePath("img0003.jpg"), QSize(64, 48));
        addEntry(entry);
        const auto before = snapshot(m_dir->path());
        // An empty path or list is what a cancelled file dialog returns.
        IDocument::chooseFile = [](QWidget *) { return QString(); };
        IDocument::chooseFiles = [](QWidget *) { return QStringList(); };
        m_page->slItemButtonClick(false, 2);
        m_page->slItemButtonClick(false, 3);
        m_page->slItemButtonClick(false, 4); // no such button
        QCOMPARE(snapshot(m_dir->path()), before);
        QCOMPARE(rows(), QStringList { entry });
        QCOMPARE(m_dialogRuns, 0);
    }

private:
    // Creates path's folders; returns path.
    static QString mkfile(const QString &path)
    {
        QDir().mkpath(QFileInfo(path).path());
        return path;
    }

    void addEntry(const QString &path, const QString &path2 = QString())
    {
        // Hands the page a reduced thumbnail together with the path of the full file. Without a
        // second path the second image is null, which makes a single entry.
        m_page->slDocumentImage(QImage(path).scaled(40, 30), path,
                                path2.isEmpty() ? QImage() : QImage(path2).scaled(40, 30), path2);
    }

    // img0003.jpg, or the pair img0003-l.jpg and img0003-r.jpg, as the current entry.
    std::pair<QString, QString> addImg0003(bool pair)
    {
        const QString first
            = writePicture(m_dir->filePath(pair ? "img0003-l.jpg" : "img0003.jpg"), QSize(64, 48));
        const QString second
            = pair ? writePicture(m_dir->filePath("img0003-r.jpg"), QSize(64, 48)) : QString();
        addEntry(first, second);
        return { first, second };
    }

    QStringList rows() const
    {
        QStringList paths;
        // Takes the first path of each entry; value() gives an empty string where an entry has
        // none.
        for (const QStringList &entry : m_page->imgList()->getAllPath(false))
            paths << entry.value(0);
        return paths;
    }

    QTemporaryDir m_home;
    // Declared before m_page, so the page is destroyed first and the folder after it.
    QScopedPointer<QTemporaryDir> m_dir;
    QScopedPointer<IDocument> m_page;
    // The request as it stood when the dialog last opened; m_dialogRuns tells whether it opened at
    // all.
    TakePhotoData m_seen;
    int m_dialogRuns = 0;
    int m_dialogResult = QDialog::Accepted;
};

QTEST_MAIN(TestEntryActions)
#include "tst_entryactions.moc"
