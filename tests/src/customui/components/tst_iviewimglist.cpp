// The capture strip and its icon list: count and expansion, the 200 ms click rule, path
// lists and their picture filter, barcode.csv, and saving a picture into the strip.

#include "../../testtime.h"
#include "customui/components/idoccameralist.h"
#include "customui/components/iviewimglist.h"
#include "liststest.h"
#include "service/iconfigureservice.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLayout>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

using namespace pipelinetest;
using namespace liststest;

namespace {

// Expected list height for n rows. The 140 pixel row is scaled and rounded first, the 5 pixel gap
// is scaled per row, and the sum is cut to whole pixels: at a rate of 1.25 three rows give 18.75 +
// 3 * 175 = 543.
int rowsHeight(int n)
{
    const int c = int(std::lround(140 * IGSQUARERATE));
    return int(5 * IGSQUARERATE * n + n * c);
}

QString popupText(IViewImglist &strip)
{
    // The labels in layout order.
    QStringList texts;
    // Texts are joined without a separator, so a caption spread over several labels still compares
    // as one string. A layout item without a widget, such as a spacer, gives a null cast and is
    // passed over.
    QLayout *layout = strip.popupButton()->layout();
    for (int i = 0; i < layout->count(); ++i)
        if (auto *label = qobject_cast<QLabel *>(layout->itemAt(i)->widget());
            label && !label->text().isEmpty())
            texts << label->text();
    return texts.join(QString());
}

} // namespace

// init() runs before each test function, so a test starts with a new picture root and an existing
// document folder whatever an earlier one left behind.
class TestIViewImglist : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { startListsTests(m_home); }
    void init()
    {
        newPhotoRoot(m_root);
        // The path ends with a slash because the tests append file names to it directly.
        IConfigureService::instance()->set(&ISettings::documentPath,
                                           m_root->path() + QStringLiteral("/doc/"));
        QVERIFY(QDir().mkpath(appSettings().documentPath));
    }

    void countAndExpand()
    {
        IViewImglist strip(nullptr);
        IDoccameraList *list = strip.iconList();
        QVERIFY(strip.isHidden());
        strip.insertItemx(QImage(8, 8, QImage::Format_RGB32), "/p/a.jpg", QImage(), QString());
        QVERIFY(!strip.isHidden());
        QCOMPARE(popupText(strip), QStringLiteral("Thumbnail (1)"));
        QCOMPARE(list->height(), rowsHeight(1));

        strip.popupButton()->click(); // expand
        QVERIFY(!strip.actionBar()->isHidden());
        // While the strip is expanded the insert itself must refit the list, without another
        // click.
        strip.insertItemx(QImage(), "/p/b.jpg", QImage(), QString());
        QCOMPARE(list->height(), rowsHeight(2));
        strip.insertItemx(QImage(), "/p/c.jpg", QImage(), QString());
        QCOMPARE(list->height(), rowsHeight(3)); // refits to 3 rows
        strip.insertItemx(QImage(), "/p/d.jpg", QImage(), QString());
        QCOMPARE(list->height(), rowsHeight(3)); // a fourth scrolls
        QCOMPARE(popupText(strip), QStringLiteral("Thumbnail (4)"));
        strip.popupButton()->click();
        QCOMPARE(list->height(), rowsHeight(1));
        QVERIFY(strip.actionBar()->isHidden());
        // Reopening fits the list to the entries it then holds: four rows show here, although the
        // fourth insert had kept the height at three.
        strip.popupButton()->click();
        QCOMPARE(list->height(), rowsHeight(4));

        strip.clearItem(false); // empty hides and collapses
        QVERIFY(strip.isHidden());
        QVERIFY(!strip.popupButton()->isChecked());
        QVERIFY(strip.actionBar()->isHidden());
        QCOMPARE(list->height(), rowsHeight(1));

        // After clearItem() there are no entries, so it is the run that makes the strip visible;
        // stop() has to bring the counter back.
        strip.startContinuousPhoto(3, 60); // shown over an empty list, counter hidden
        QVERIFY(!strip.isHidden());
        QVERIFY(strip.popupButton()->isHidden());
        QVERIFY(strip.isTimerTakephoto());
        strip.stop();
        QVERIFY(!strip.popupButton()->isHidden());
    }

    void clickRule()
    {
        IDoccameraList list;
        // A click is acted on once this interval has passed without a second one. 20 ms keeps the
        // test short, and the clicks are made by calling the slot directly.
        list.setClickInterval(20);
        QListWidgetItem *row = list.insertItemx(QImage(), "/p/a.jpg", QImage(), QString());
        auto *entry = qobject_cast<IDoccameraListItem *>(list.itemWidget(row));
        list.slItemClicked(row); // one click: selected once the wait is over
        // No event loop has run since the click, so the decision must still be pending.
        QVERIFY(!entry->isSelected());
        QTRY_VERIFY_WITH_TIMEOUT(entry->isSelected(), kHangMs);
        QVERIFY(row->isSelected());
        list.slItemClicked(row); // a double click: opens, keeps the mark
        list.slItemClicked(row);
        // Lets 60 ms pass, three times the click interval, with the event loop running. A single
        // click left pending by the double click would have toggled the mark by then. The spy is
        // set up before the timer, so the name change cannot be missed.
        QSignalSpy later(&list, &QObject::objectNameChanged);
        QTimer::singleShot(60, &list, [&list] { list.setObjectName("after"); });
        QVERIFY(later.wait(kHangMs));
        QVERIFY(entry->isSelected());
        list.slItemClicked(row); // one more click, after the wait: deselects
        QTRY_VERIFY_WITH_TIMEOUT(!entry->isSelected(), kHangMs);
        QVERIFY(!row->isSelected());
    }

    void pathLists()
    {
        IDoccameraList list;
        list.insertItemx(QImage(), "/p/a.jpg", QImage(), QString());
        list.insertItemx(IDoccameraList::VideoItem, "/v/v.mp4");
        list.insertItemx(QImage(), "/p/b1.png", QImage(), "/p/b2.png");
        list.insertItemx(QImage(), "/p/UPPER.JPG", QImage(), QString()); // not a picture
        // The number counts entries, not paths: going back from the end, UPPER.JPG and the video
        // are skipped, then the two-page entry and a.jpg make up the 2 and give three paths. The
        // entries come newest first, but the pages of a pair keep their order.
        QCOMPARE(list.getLastPath(2, true), QStringList({ "/p/b1.png", "/p/b2.png", "/p/a.jpg" }));
        QCOMPARE(list.getLastPathInCaptureOrder(2, true),
                 QStringList({ "/p/a.jpg", "/p/b1.png", "/p/b2.png" }));
        // With the filter off the video counts as one of the first two entries.
        QCOMPARE(list.getBeginPath(2, false), QStringList({ "/p/a.jpg", "/v/v.mp4" }));
        QCOMPARE(list.getLastPath(0, true), QStringList());
        QCOMPARE(list.getAllPath(false, true),
                 QStringList({ "/p/a.jpg", "/p/b1.png", "/p/b2.png" }));
        QStringList paths;
        QList<QImage> thumbs;
        // Both lists are filled in step, one thumbnail for each path, so the two-page entry gives
        // two of each.
        list.getLastThumbnail(paths, thumbs, true);
        QCOMPARE(paths, QStringList({ "/p/b1.png", "/p/b2.png" }));
        QCOMPARE(thumbs.size(), 2);
        QVERIFY(!list.item(1)->listWidget()
                || !qobject_cast<IDoccameraListItem *>(list.itemWidget(list.item(1)))
                        ->thumbnail()
                        .isNull()); // the video icon

        // Rows 0 and 2 are selected. The two-page row then yields both of its paths, and inverting
        // leaves rows 1 and 3, the video and UPPER.JPG, which appear because the filter is off.
        list.setSelectedItem(list.item(0), 1);
        list.setSelectedItem(list.item(2), 1);
        QCOMPARE(list.getAllPath(true, false),
                 QStringList({ "/p/a.jpg", "/p/b1.png", "/p/b2.png" }));
        list.invertSelection();
        QCOMPARE(list.getAllPath(true, false), QStringList({ "/v/v.mp4", "/p/UPPER.JPG" }));
        // Passing true removes the selected entries, so two of the four remain and none of them is
        // selected.
        list.clearItem(true); // files stay: only entries go
        QCOMPARE(list.count(), 2);
        QCOMPARE(list.selectCount(), 0);
    }

    void barcodeCsv()
    {
        IViewImglist strip(nullptr);
        // One text each for the field separator, a leading formula sign, and quotes with a line
        // break inside a field.
        const QString texts[] = { QStringLiteral("A,B"), QStringLiteral("=1+1"),
                                  QStringLiteral("first \"line\"\nsecond line") };
        // The call returns the folder that barcode.csv is written to. The picture paths need not
        // exist, since they are recorded as text.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(strip.insertBarcodeInfo(QStringLiteral("/p/x%1.jpg").arg(i), texts[i]),
                     appSettings().documentPath);
        const QString csv = appSettings().documentPath + "barcode.csv";
        QCOMPARE(strip.getAllPath(false, false), QStringList({ csv })); // one spreadsheet entry
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Both fields are quoted, the record ends with CR LF, and no header line comes first.
        QVERIFY(file.readAll().startsWith("\"A,B\",\"/p/x0.jpg\"\r\n"));

        // Read back by an independent CSV reader.
        QProcess python;
        // newline='' leaves line breaks to the csv module, so the one inside the third text
        // survives. JSON carries the rows back with quotes and breaks escaped.
        python.start("python3",
                     { "-c",
                       "import csv,json,sys\n"
                       "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='utf-8')))\n"
                       "print(json.dumps(rows))",
                       csv });
        QVERIFY(python.waitForFinished(300000));
        const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
        QCOMPARE(rows.size(), 3);
        // The text starting with "=" gains an apostrophe, so that a spreadsheet shows it as text
        // and does not calculate it. The other two must come back unchanged.
        const QString expected[] = { texts[0], "'=1+1", texts[2] };
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(rows[i].toArray().size(), 2);
            QCOMPARE(rows[i].toArray()[0].toString(), expected[i]);
            QCOMPARE(rows[i].toArray()[1].toString(), QStringLiteral("/p/x%1.jpg").arg(i));
        }

        // A document folder under a regular file: the user is told.
        IConfigureService::instance()->set(&ISettings::documentPath, csv + "/");
        // The folder path now runs through the regular file barcode.csv, so nothing can be created
        // below it.
        strip.insertBarcodeInfo("/p/y.jpg", "text");
        QVERIFY2(toastText().contains("barcode.csv"), qPrintable(toastText()));
    }

    void insertPicture()
    {
        IViewImglist strip(nullptr);
        QImage picture(400, 300, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(strip.insertItemx(picture));
        const QString saved = appSettings().photoPath + "img0001.jpg";
        QCOMPARE(strip.getAllPath(false, true), QStringList({ saved }));
        QCOMPARE(QImage(saved).size(), QSize(400, 300));
        QStringList paths;
        QList<QImage> thumbs;
        strip.getAllThumbnail(paths, thumbs, true);
        // 400 x 300 scaled to a width of 150 gives a height of 300 * 150 / 400 = 112.5, cut to
        // 112.
        QCOMPARE(thumbs.at(0).size(), QSize(150, 112));
        QCOMPARE(IConfigureService::instance()->fileCurrentNum(), 2);

        // The next name taken meanwhile by another file: "(1)", never over it.
        writePicture(appSettings().photoPath + "img0002.jpg", Qt::red);
        // The counter stands at 2 and that name is in use, so the suffix goes before the extension
        // and the existing picture must stay red. The test below asks for more than 200, not
        // exactly 255, because JPEG changes colours slightly.
        QVERIFY(strip.insertItemx(picture));
        QCOMPARE(strip.getAllPath(false, true).last(), appSettings().photoPath + "img0002(1).jpg");
        QCOMPARE(QImage(appSettings().photoPath + "img0002.jpg").pixelColor(0, 0).red() > 200,
                 true);

        // A full disk: no entry, no file, the reason told, the number given back.
        const int before = IConfigureService::instance()->fileCurrentNum();
        {
            // The limit object lives in this block alone, so the checks that follow run after it
            // is gone.
            FileSizeLimit full(100);
            QVERIFY(full.ok);
            QVERIFY(!strip.insertItemx(picture));
        }
        QCOMPARE(strip.count(), 2);
        QCOMPARE(IConfigureService::instance()->fileCurrentNum(), before);
        QVERIFY(!QFile::exists(appSettings().photoPath + "img0003.jpg"));
        // The three files are img0001, img0002 and img0002(1); a partly written fourth would show
        // up here.
        QCOMPARE(folderEntries(appSettings().photoPath).size(), 3);
        QVERIFY2(toastText().startsWith("The picture could not be saved"), qPrintable(toastText()));
    }

private:
    QTemporaryDir m_home;
    // Replaced for each test, while m_home stays for the whole run.
    QScopedPointer<QTemporaryDir> m_root;
};

QTEST_MAIN(TestIViewImglist)
#include "tst_iviewimglist.moc"
