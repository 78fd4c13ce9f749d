// The Document file list and its entries: insertion, replacement, clearing, deletion of real
// files by selection state, selection toggles, batch mode, book filter and the rename field.

#include "../../testtime.h"
#include "customui/components/iimglist.h"
#include "customui/components/iimglistitem.h"
#include "kit/iitoolbutton.h"
#include "liststest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWheelEvent>

using namespace liststest;

namespace {

// Covers the Document file list, its entries and the rename field, partly with made-up paths and
// partly with real files in a fresh folder. The helpers turn signals and paths into strings, so a
// test can compare their exact content and order. Selection is set on an entry and then read
// through the list, by deletion, batch mode and getAllPath(). An entry's widget can be replaced
// when a pair becomes a single file or the reverse, so the tests look it up again from its row
// after such a step.
QImage thumb(const QColor &colour)
{
    // One plain colour, so a single pixel is enough to tell which picture an entry shows.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// All five signals of the list, in the order they came.
struct Signals
{
    // The lambdas hold this object's address, so it must not be copied or moved while the list can
    // still send signals.
    explicit Signals(IImgList *list)
    {
        QObject::connect(list, &IImgList::sgCurrentImg,
                         [this](QString a, QString b) { log << "current " + a + "|" + b; });
        // The flag is written as 0 or 1, so the log reads "select 0" or "select 1".
        QObject::connect(list, &IImgList::sgHasSelect,
                         [this](bool b) { log << QStringLiteral("select %1").arg(b); });
        QObject::connect(list, &IImgList::sgHasItem,
                         [this](bool b) { log << QStringLiteral("item %1").arg(b); });
        // The selected entries come first, then the total: "count 0 1" is one entry with none
        // selected.
        QObject::connect(list, &IImgList::sgCountChange, [this](int s, int c) {
            log << QStringLiteral("count %1 %2").arg(s).arg(c);
        });
        QObject::connect(list, &IImgList::sgButtonClick, [this](bool, QVariant id) {
            log << QStringLiteral("button %1").arg(id.toInt());
        });
    }
    QStringList log;
};

// Writes a pair as "left+right" and a single file as its plain path, so order and pairing can be
// checked in one comparison.
QStringList firstPaths(IImgList &list)
{
    QStringList paths;
    // value() gives an empty string where an index is missing, so a short list does no harm here.
    for (const QStringList &entry : list.getAllPath(false))
        paths << entry.value(0) + (entry.value(1).isEmpty() ? QString() : "+" + entry.value(1));
    return paths;
}

} // namespace

class TestIImgList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { startListsTests(m_home); }
    // A new folder for each test and each data row, so files deleted or renamed in one row cannot
    // be met in the next.
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
    }

    void insertReplaceAndClear()
    {
        IImgList list(IImgList::IMODE(0));
        // Connected while the list is still empty, so the signals of the very first insertion are
        // in the log.
        Signals spy(&list);
        list.insertItemx(thumb(Qt::red), "/p/a.jpg", QImage(), QString());
        QCOMPARE(list.currentRow(), 0); // the first entry becomes current at once
        QVERIFY(spy.log.contains("current /p/a.jpg|"));
        QVERIFY(spy.log.contains("count 0 1"));
        list.insertItemx(thumb(Qt::green), "/p/b-l.jpg", thumb(Qt::blue), "/p/b-r.jpg");
        list.setCurrentRow(1);
        // The new entry goes in at the current row: row 1 becomes i.jpg, and the pair that was
        // current moves to row 2.
        list.insertCurrentItemx(thumb(Qt::gray), "/p/i.jpg", QImage(), QString());
        QCOMPARE(firstPaths(list),
                 QStringList({ "/p/a.jpg", "/p/i.jpg", "/p/b-l.jpg+/p/b-r.jpg" }));
        QCOMPARE(list.currentRow(), 2); // the entry that was current stays current
        QCOMPARE(list.currentThumbnailPath(), QStringList({ "/p/b-l.jpg", "/p/b-r.jpg" }));

        spy.log.clear();
        list.replaceCurrentItemx(thumb(Qt::white), "/q/c-l.jpg", thumb(Qt::black), "/q/c-r.jpg");
        // Comparing the whole log shows that a replacement reports the new paths and sends no
        // count, since the number of entries is the same.
        QCOMPARE(spy.log, QStringList({ "current /q/c-l.jpg|/q/c-r.jpg" }));
        auto *entry = list.entry(list.item(2));
        QCOMPARE(entry->thumbnail().pixelColor(0, 0), QColor(Qt::white));
        QCOMPARE(entry->thumbnail2().pixelColor(0, 0), QColor(Qt::black));

        // Only the current entry's buttons show and report.
        const IIToolButton *other = list.entry(list.item(0))->findChild<IIToolButton *>();
        // The list is not on screen, so isVisible() would be false in any case. isVisibleTo() asks
        // whether the button would show along with its entry.
        QVERIFY(!other || !other->isVisibleTo(list.entry(list.item(0))));
        // Buttons are found by their order among the children: the one at index 3 reports the id
        // 3.
        entry->findChildren<IIToolButton *>().at(3)->click();
        QCOMPARE(spy.log.last(), QStringLiteral("button 3"));

        // A pair replaced by one picture becomes a single entry, and the reverse a pair; the
        // new entry widget keeps its buttons.
        list.replaceCurrentItemx(thumb(Qt::red), "/q/d.png", QImage(), QString());
        // A single file still gives two strings, the second of them empty.
        QCOMPARE(list.currentThumbnailPath(), QStringList({ "/q/d.png", QString() }));
        QVERIFY(!list.entry(list.item(2))->isTowFile());
        list.replaceCurrentItemx(thumb(Qt::white), "/q/e-l.jpg", thumb(Qt::black), "/q/e-r.jpg");
        QCOMPARE(list.currentThumbnailPath(), QStringList({ "/q/e-l.jpg", "/q/e-r.jpg" }));
        QCOMPARE(list.currentRow(), 2);
        spy.log.clear();
        // Looked up again, as the widget behind the earlier pointer may have been replaced on the
        // way from pair to single and back.
        list.entry(list.item(2))->findChildren<IIToolButton *>().at(1)->click();
        QCOMPARE(spy.log, QStringList({ "button 1" }));

        spy.log.clear();
        // Gives the list a selection to lose, so the "count 0 0" below shows that clearing resets
        // it.
        list.entry(list.item(0))->setSelect(true);
        list.clearItem(false);
        QCOMPARE(spy.log, QStringList({ "count 0 0" }));
        QCOMPARE(list.count(), 0);
        // With no current entry the result is an empty list, not two empty strings as for a single
        // file's second half.
        QVERIFY(list.currentThumbnailPath().isEmpty());
        list.replaceCurrentItemx(thumb(Qt::red), "/p/x.jpg", QImage(),
                                 QString()); // nothing current
        QCOMPARE(spy.log, QStringList({ "count 0 0" }));
    }

    // Entries arriving while the user looks at the first ones leave the view where it is; at
    // the end of the list the view follows them.
    void viewStaysWhereTheUserLooks()
    {
        IImgList list(IImgList::IMODE(0));
        // A small window that is really shown, since the scroll bar gets its range from the
        // layout.
        list.resize(300, 400);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QScrollBar *bar = list.verticalScrollBar();
        // Events are processed after each insertion, so layout and scrolling run between entries
        // as they would if pictures came in one by one. The start number keeps the paths distinct.
        const auto arrive = [&list](int from, int count) {
            for (int i = from; i < from + count; ++i) {
                list.insertItemx(thumb(Qt::gray), QStringLiteral("/p/%1.jpg").arg(i), QImage(),
                                 QString());
                QCoreApplication::processEvents();
            }
        };
        arrive(0, 30);
        // Without something to scroll, the checks on the position below would hold trivially.
        QVERIFY(bar->maximum() > 0);
        QTRY_COMPARE_WITH_TIMEOUT(bar->value(), bar->maximum(), kHangMs);

        // The wheel takes the user back to the first pictures.
        for (int i = 0; i < 40 && bar->value() > 0; ++i) {
            const QPoint at(150, 200);
            QWheelEvent wheel(at, list.viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(list.viewport(), &wheel);
        }
        QCOMPARE(bar->value(), 0);
        arrive(30, 30);
        QCOMPARE(bar->value(), 0);

        // The End key takes the user to the last entry: from there the view follows.
        list.setFocus();
        QTest::keyClick(&list, Qt::Key_End);
        QTRY_COMPARE_WITH_TIMEOUT(bar->value(), bar->maximum(), kHangMs);
        // Kept to notice when the new entries have been laid out.
        const int before = bar->maximum();
        arrive(60, 10);
        // The range is waited for first. Value and maximum are already equal before the layout
        // takes in the new entries, so the next check alone could pass too early.
        QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > before, kHangMs);
        QTRY_COMPARE_WITH_TIMEOUT(bar->value(), bar->maximum(), kHangMs);
    }

    void deleteSelectByState_data()
    {
        // The values of selectState(): 1 the whole entry, 2 the left file, 3 the right file; 0
        // means not selected.
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("leftStays");
        QTest::addColumn<bool>("rightStays");
        QTest::addColumn<QString>("entry"); // what stays at row 0
        QTest::newRow("whole pair") << 1 << false << false << "single.jpg";
        QTest::newRow("left only") << 2 << false << true << "b-r.jpg";
        QTest::newRow("right only") << 3 << true << false << "b-l.jpg";
    }
    void deleteSelectByState()
    {
        QFETCH(int, state);
        QFETCH(bool, leftStays);
        QFETCH(bool, rightStays);
        QFETCH(QString, entry);
        const QString left = writePicture(m_dir->filePath("b-l.jpg"), Qt::red);
        const QString right = writePicture(m_dir->filePath("b-r.jpg"), Qt::blue);
        const QString single = writePicture(m_dir->filePath("single.jpg"), Qt::green);
        IImgList list(IImgList::IMODE(0));
        // The pair is at row 0 and the single file, not selected, at row 1, so the single one
        // moves up when the whole pair goes.
        list.insertItemx(thumb(Qt::red), left, thumb(Qt::blue), right);
        list.insertItemx(thumb(Qt::green), single, QImage(), QString());
        IImgListItem *pair = list.entry(list.item(0));
        if (state == 1)
            pair->setSelect(true);
        else if (state == 2)
            pair->setSelectLeft(true);
        else
            pair->setSelectRight(true);
        QCOMPARE(pair->selectState(), state);
        Signals spy(&list);
        // The result lists the files that could not be deleted, so empty means that each one went.
        QCOMPARE(list.deleteSelect(false), QStringList());
        QCOMPARE(QFile::exists(left), leftStays);
        QCOMPARE(QFile::exists(right), rightStays);
        QVERIFY(QFile::exists(single));
        // Fetched from the row again, because the pair's widget may no longer exist. With one half
        // deleted, the other becomes the first and only file of the entry.
        QCOMPARE(QFileInfo(list.entry(list.item(0))->filePath()).fileName(), entry);
        QCOMPARE(list.entry(list.item(0))->isTowFile(), false);
        QCOMPARE(list.selectCount(), 0);
        // Just the last three signals are fixed; deleting may send others before them. The count
        // is 1 after a whole pair and 2 after a half.
        QCOMPARE(
            spy.log.mid(spy.log.size() - 3),
            QStringList({ "select 0", "item 1", QStringLiteral("count 0 %1").arg(list.count()) }));
    }

    // A folder with a picture's name can't be deleted (even as root): it stays, is reported
    // and keeps its selection; a missing file's entry goes.
    void deleteSelectKeepsWhatCannotGo()
    {
        const QString folder = m_dir->filePath("stuck.jpg");
        // The inner folder means the outer one is not empty, so removing it as an empty folder
        // fails too.
        QVERIFY(QDir().mkpath(folder + "/inner"));
        // A path on which no file is written, so its entry stands for a picture that has already
        // gone.
        const QString gone = m_dir->filePath("gone.jpg");
        const QString pairLeft = writePicture(m_dir->filePath("p-l.jpg"), Qt::red);
        IImgList list(IImgList::IMODE(0));
        list.insertItemx(thumb(Qt::red), folder, QImage(), QString());
        list.insertItemx(thumb(Qt::red), gone, QImage(), QString());
        // Half of this pair can be deleted and half cannot, so the entry has to shrink instead of
        // going or staying whole.
        list.insertItemx(thumb(Qt::red), pairLeft, thumb(Qt::blue), folder);
        list.setSelectAll(true);
        // The folder is reported twice, once for the single entry and once as the right half of
        // the pair.
        QCOMPARE(list.deleteSelect(false), QStringList({ folder, folder }));
        QVERIFY(QFileInfo(folder).isDir());
        QVERIFY(!QFile::exists(pairLeft));
        // The missing file's entry is gone, and the pair is left as a single entry with its right
        // path.
        QCOMPARE(firstPaths(list), QStringList({ folder, folder }));
        QCOMPARE(list.selectCount(), 1); // the entry that stayed whole keeps its selection
    }

    void selectionToggles()
    {
        IImgList list(IImgList::IMODE(0));
        list.insertItemx(thumb(Qt::red), "/p/a.jpg", QImage(), QString());
        list.insertItemx(thumb(Qt::red), "/p/b-l.jpg", thumb(Qt::red), "/p/b-r.jpg");
        list.insertItemx(thumb(Qt::red), "/p/c.jpg", QImage(), QString());
        list.insertItemx(thumb(Qt::red), "/p/hidden.jpg", QImage(), QString());
        // Selected and then hidden, to show that the toggles pass over hidden entries and keep
        // what they had.
        list.entry(list.item(3))->setSelect(true);
        list.item(3)->setHidden(true);
        list.entry(list.item(0))->setSelect(true);
        // Counts the visible entries: four in the list, one of them hidden.
        QCOMPARE(list.availedCount(), 3);

        list.setSelectAll(true); // 2 selected against 3 visible: select
        QCOMPARE(list.selectCount(), 4);
        list.setSelectAll(true); // 4 against 3: the target stays selecting
        QCOMPARE(list.selectCount(), 4);

        list.setSelectLeft(true); // left files of pairs; single files deselected
        // The pair gives its left path alone, and the hidden entry still counts as selected
        // because it was not touched.
        QCOMPARE(list.getAllPath(true),
                 QList<QStringList>({ { "/p/b-l.jpg", "" }, { "/p/hidden.jpg", "" } }));
        list.setSelectRight(true); // switches the left toggle off, selects the right files
        // State 3, not 1: the right toggle replaces the left one and does not add to it.
        QCOMPARE(list.entry(list.item(1))->selectState(), 3);
        list.setSelectLeft(true);
        list.setSelectLeft(true); // second press: deselects everything visible
        QCOMPARE(list.selectCount(), 1); // the hidden entry keeps its selection

        // A click on a checked indicator keeps the entry selected, whole.
        list.entry(list.item(1))->setSelectLeft(true);
        QSignalSpy selected(&list, &IImgList::sgHasSelect);
        list.entry(list.item(1))->indicator()->click();
        // The pair was selected by its left half, state 2; the click makes it whole, state 1,
        // instead of clearing it.
        QCOMPARE(list.entry(list.item(1))->selectState(), 1);
        QCOMPARE(selected.last().at(0).toBool(), true);
        list.entry(list.item(0))->setSelectLeft(true); // a single file: deselected
        QCOMPARE(list.entry(list.item(0))->selectState(), 0);
    }

    void bookFilterLooksAtTheWholePath()
    {
        IImgList list(IImgList::IMODE(0));
        // The file name has no mark; the "-r" is in the folder's name, and that is enough to count
        // as a book page.
        list.insertItemx(thumb(Qt::red), "/scans-r/page.jpg", QImage(), QString());
        list.insertItemx(thumb(Qt::red), "/p/plain.jpg", QImage(), QString());
        list.insertItemx(thumb(Qt::red), "/p/x-l.jpg", thumb(Qt::red), "/p/x-r.jpg");
        // The mark is matched by case, so "-L" does not count and this entry gets hidden.
        list.insertItemx(thumb(Qt::red), "/p/UPPER-L.jpg", QImage(), QString());
        list.hideNotBookImage(true);
        // Left visible are the folder match and the pair; plain.jpg and UPPER-L.jpg are hidden.
        QCOMPARE(list.availedCount(), 2);
        QVERIFY(!list.item(0)->isHidden());
        QVERIFY(list.item(3)->isHidden());
        list.hideNotBookImage(false);
        QCOMPARE(list.availedCount(), 4);
    }

    void batchMode()
    {
        IImgList list(IImgList::IMODE(0));
        list.insertItemx(thumb(Qt::red), "/p/a.jpg", QImage(), QString());
        list.insertItemx(thumb(Qt::red), "/p/b-l.jpg", thumb(Qt::red), "/p/b-r.jpg");
        list.insertItemx(thumb(Qt::red), "/p/c.jpg", QImage(), QString());
        // Two kinds of selection, the right half of a pair and a whole single file, with row 0
        // left out of the batch.
        list.entry(list.item(1))->setSelectRight(true);
        list.entry(list.item(2))->setSelect(true);
        QSignalSpy current(&list, &IImgList::sgCurrentImg);
        list.setBatchFilesStatus(true);
        QVERIFY(list.batchFiles);
        // The current entry moves to the first selected one, row 1.
        QCOMPARE(list.currentRow(), 1);
        // With the right half alone selected, its path takes the first place and the second stays
        // empty.
        QCOMPARE(current.last(), QVariantList({ "/p/b-r.jpg", "" }));
        QVERIFY(!list.entry(list.item(0))->isEnabled());
        // Batch entries stay usable, but their indicator is frozen, so the selection cannot change
        // while results are on the way.
        QVERIFY(!list.entry(list.item(1))->indicator()->isEnabled());
        QCOMPARE(list.currentThumbnailPath(), QStringList({ "/p/b-r.jpg", "" }));
        QCOMPARE(list.getAllPath(true),
                 QList<QStringList>({ { "/p/b-r.jpg", "" }, { "/p/c.jpg", "" } }));

        // A click on a frozen entry leaves the current one.
        emit list.itemClicked(list.item(0));
        QCOMPARE(list.currentRow(), 1);

        // One inner list for each selected entry, in row order. Yellow goes to row 1, where it
        // must land in the second thumbnail because the right half is selected; cyan goes to row
        // 2.
        QList<QList<QImage>> results = { { thumb(Qt::yellow) }, { thumb(Qt::cyan) } };
        list.updateThumbnail(results);
        QCOMPARE(list.entry(list.item(1))->thumbnail2().pixelColor(0, 0), QColor(Qt::yellow));
        QCOMPARE(list.entry(list.item(2))->thumbnail().pixelColor(0, 0), QColor(Qt::cyan));

        list.setBatchFilesStatus(false);
        QVERIFY(list.entry(list.item(0))->isEnabled());
        // 53 is 1 + 4 + 16 + 32: selectable, drag enabled, user checkable and enabled, the flags
        // Qt gives a new list item.
        QCOMPARE(int(list.item(0)->flags()), 53);
        QCOMPARE(list.getAllPath(false).size(), 3);
        // Outside batch mode, with all entries asked for, the pair has both of its paths again.
        QCOMPARE(list.getAllPath(false).at(1), QStringList({ "/p/b-l.jpg", "/p/b-r.jpg" }));
    }

    void rename_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result"); // the file's name afterwards
        QTest::newRow("suffix typed is dropped") << "scan 7.png"
                                                 << "scan 7.jpg";
        // Cut at the last dot, "a.b.c" leaves "a.b", and the file's own suffix is added.
        QTest::newRow("last dot cut") << "a.b.c"
                                      << "a.b.jpg";
        // other.jpg already exists, so the rename is refused instead of overwriting it.
        QTest::newRow("existing name") << "other"
                                       << "img0001.jpg";
        QTest::newRow("parent folder") << "../x"
                                       << "img0001.jpg";
        QTest::newRow("sub folder") << "a/b"
                                    << "img0001.jpg";
        // Blanks alone count as empty, so the old name is kept.
        QTest::newRow("empty") << "  "
                               << "img0001.jpg";
        QTest::newRow("dot") << "."
                             << "img0001.jpg";
        QTest::newRow("dot dot") << ".."
                                 << "img0001.jpg";
        // Cut at its last dot, ".jpg" leaves no name at all, so it is treated like an empty one.
        QTest::newRow("dot suffix only") << ".jpg"
                                         << "img0001.jpg";
    }
    void rename()
    {
        QFETCH(QString, typed);
        QFETCH(QString, result);
        const QString path = writePicture(m_dir->filePath("img0001.jpg"), Qt::red);
        writePicture(m_dir->filePath("other.jpg"), Qt::blue);
        // The field works on a path by itself; no list or entry is needed here.
        IIineEdit field(path);
        field.resize(200, 20);
        // Opens the field for typing. endRename() needs this first; without a rename in progress
        // it does nothing.
        field.doRename();
        QVERIFY(!field.isReadOnly());
        field.setText(typed);
        field.endRename();
        QVERIFY(field.isReadOnly());
        const QString expected = m_dir->filePath(result);
        QCOMPARE(field.filePath(), expected);
        QVERIFY(QFile::exists(expected));
        // Still two files, hidden ones included: the picture was moved and not copied, and no
        // stray dot file was left.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
        // JPEG colours come back slightly changed, so a range is checked and not the exact blue.
        // The file must still be the blue one after a refused rename.
        QCOMPARE(QImage(m_dir->filePath("other.jpg")).pixelColor(4, 4).blue() > 200, true);
        field.endRename(); // no rename in progress: nothing happens
        QCOMPARE(field.filePath(), expected);
    }

    void entryFollowsRenames()
    {
        const QString path = writePicture(m_dir->filePath("page.2023.jpg"), Qt::red);
        IImgList list(IImgList::IMODE(0));
        list.insertItemx(thumb(Qt::red), path, QImage(), QString());
        IImgListItem *entry = list.entry(list.item(0));
        // Only the last suffix is taken off, so a dot inside the name stays.
        QCOMPARE(entry->fileName(), QStringLiteral("page.2023"));
        QCOMPARE(entry->filePath(), path);
        entry->doRename();
        entry->nameField()->setText("cover");
        entry->nameField()->endRename();
        // The list gives the new path, although the rename was done in the entry's own field.
        QCOMPARE(list.getAllPath(false),
                 QList<QStringList>({ { m_dir->filePath("cover.jpg"), "" } }));
        entry->setFilePath2("/p/x.jpg"); // a single-file entry stays single
        entry->setThumbnail2(thumb(Qt::blue));
        QCOMPARE(entry->filePath2(), QString());
        QVERIFY(entry->thumbnail2().isNull());
    }

private:
    QTemporaryDir m_home;
    // Replaced in init(), which deletes the earlier folder with whatever the last test left in it.
    QScopedPointer<QTemporaryDir> m_dir;
};

QTEST_MAIN(TestIImgList)
#include "tst_iimglist.moc"
