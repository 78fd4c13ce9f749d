// Scanner series and hand-over: automatic scanning on page turns, continuous scanning with
// its composite PDF, and what reaches the Document page's list when the page is left.

#include "../../testtime.h"
#include "app/iappstate.h"
#include "scannertest.h"

#include "customui/components/icontinuouscameraframe.h"
#include "customui/components/idoccameralist.h"
#include "customui/components/iedittitle.h"
#include "customui/components/iimglist.h"
#include "customui/components/iviewimglist.h"
#include "customui/document/idocument.h"
#include "customui/scanner/iscannerbars.h"
#include "kit/iitoolbutton.h"
#include "service/iconfigureservice.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QStackedWidget>

using namespace scannertest;

namespace {

int titleMode()
{
    return pagetest::frame()->title()->modeStack()->currentIndex();
}

// Buttons shown: Scan Mode, Take Pictures, Pause, Resume, Stop.
QList<bool> shownButtons()
{
    QList<bool> shown;
    for (int id : { 2, 1, 3, 4, 5 })
        shown << page()->button(id)->isVisibleTo(page());
    return shown;
}

// The scene's page turns for 20 frames, then lies still for 70: the camera's trigger takes 30
// still frames, the rest leaves the scan time to finish before the next turn.
constexpr int kTurnCycle = 90;
const QString kTurningPage = QStringLiteral("motion=turn:20:70\n");

int pdfPages(const QString &path)
{
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), { QStringLiteral("--show-npages"), path });
    if (!qpdf.waitForFinished(kHangMs) || qpdf.exitCode() != 0)
        return -1;
    return qpdf.readAllStandardOutput().trimmed().toInt();
}

// A page's hand-over reaches the Document list from the pipeline's thread, which ends once it
// has sent every entry: true when it has ended and all it sent is listed.
bool handOverLanded()
{
    const bool ended = QTest::qWaitFor([] { return !pipeline()->isRunning(); }, testWait(kHangMs));
    QCoreApplication::sendPostedEvents();
    return ended;
}

} // namespace

class TestScannerSeries : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        IConfigureService::instance()->set(&ISettings::scannerCaptureSize, QSize(1600, 1200));
        IConfigureService::instance()->setScannerAutoPreview(false);
        IConfigureService::instance()->setScannerLeftRightPage(true);
        IConfigureService::instance()->setScannerRemoveWhitePage(false);
    }
    void cleanup()
    {
        IConfigureService::instance()->set(&ISettings::scannerType, SCANNER_TYPE_MANUAL);
        appState().takePhoto = TakePhotoData();
        pipeline()->setBookFunctions(IImageTansformThread::BookFunctions::library());
        pagetest::switchPage(IBaseFrame::DOCUMENT);
        // The next function starts from a Document list nothing is still on its way to.
        QVERIFY(handOverLanded());
    }

    // Two page turns give exactly two scans, each on the camera's own trigger (the border's
    // angle moved, then held still); Pause, Resume and Stop set buttons and title.
    void autoScanOnTurns()
    {
        const QString folder = useScenario(QStringLiteral("auto"));
        QVERIFY(openScanner(kTurningPage, 30));
        page()->leftBar->button(8)->click();
        IConfigureService::instance()->set(&ISettings::scannerType, SCANNER_TYPE_AUTOMATIC);
        page()->button(1)->click();
        QCOMPARE(shownButtons(), QList<bool>({ false, false, true, false, true }));
        QCOMPARE(titleMode(), int(IEditTitle::AutoScannerMode));
        QCOMPARE(pagetest::toast(), QString("You have entered automatic scanning mode"));
        QVERIFY(page()->imgList->isAutoScanner());

        QSignalSpy turns(ICamera::instance(), &ICamera::sgAutoScanner);
        for (int turn = 0; turn < 2; ++turn) {
            // A turn comes every 90 frames (about 3 s, far longer on a loaded machine); the
            // page re-arms after each scan.
            ScanWatch watch;
            QVERIFY(watch.wait(kHangMs));
            QCOMPARE(watch.images.size(), 1);
            QCOMPARE(turns.size(), turn + 1);
        }
        page()->button(3)->click();
        QCOMPARE(shownButtons(), QList<bool>({ false, false, false, true, true }));
        page()->button(4)->click();
        QCOMPARE(shownButtons(), QList<bool>({ false, false, true, false, true }));
        page()->button(5)->click();
        QCOMPARE(shownButtons(), QList<bool>({ true, true, false, false, false }));
        QCOMPARE(titleMode(), int(IEditTitle::NoneMode));
        QVERIFY(!page()->imgList->isAutoScanner());
        QCOMPARE(filesIn(folder).size(), 2);
        QCOMPARE(page()->imgList->count(), 2);
    }

    // Stop or Pause while a scan is under way: that scan is the last one until Resume; the
    // camera is not re-armed by its result, so later page turns take nothing.
    void autoScanEndsWhenTold_data()
    {
        QTest::addColumn<int>("mode"); // scan mode on the left bar
        QTest::addColumn<int>("button"); // 5 Stop, 3 Pause
        QTest::addColumn<int>("files"); // written once the scan under way is done
        QTest::newRow("stop amid a held certificate side") << 7 << 5 << 0;
        QTest::newRow("pause amid an original scan") << 8 << 3 << 1;
    }
    void autoScanEndsWhenTold()
    {
        QFETCH(int, mode);
        QFETCH(int, button);
        QFETCH(int, files);
        const QString folder = useScenario(QStringLiteral("auto-ends"));
        IConfigureService::instance()->setScannerCertificatesMerge(2);
        QVERIFY(openScanner(kTurningPage, 30));
        QTest::mouseClick(page()->leftBar->button(mode), Qt::LeftButton);
        IConfigureService::instance()->set(&ISettings::scannerType, SCANNER_TYPE_AUTOMATIC);
        QTest::mouseClick(page()->button(1), Qt::LeftButton);
        QSignalSpy turns(ICamera::instance(), &ICamera::sgAutoScanner);
        QSignalSpy scans(ICamera::instance(), &ICamera::sgScan);
        ScanWatch watch;
        QVERIFY(turns.wait(testWait(kHangMs)));
        // The page has asked for its scan; the answer comes after the click.
        QTest::mouseClick(page()->button(button), Qt::LeftButton);
        QVERIFY(watch.wait(kHangMs));
        QCOMPARE(scans.size(), 1);
        const QStringList written = filesIn(folder);
        QCOMPARE(written.size(), files);
        // Two turns of the scene without a trigger or a still.
        QVERIFY(pagetest::waitForFrames(2 * kTurnCycle, 180000));
        QCOMPARE(turns.size(), 1);
        QCOMPARE(scans.size(), 1);
        QCOMPARE(filesIn(folder), written);
        if (button == 3) {
            QTest::mouseClick(page()->button(4), Qt::LeftButton);
            QVERIFY(turns.wait(testWait(kHangMs)));
            ScanWatch resumed;
            QVERIFY(resumed.wait(kHangMs));
            QCOMPARE(filesIn(folder).size(), files + 1);
            QTest::mouseClick(page()->button(5), Qt::LeftButton);
        }
        QVERIFY(!page()->imgList->isAutoScanner());
        IConfigureService::instance()->setScannerCertificatesMerge(0);
        QTest::mouseClick(page()->leftBar->button(8), Qt::LeftButton);
    }

    // A still page in automatic scanning: nothing is taken.
    void autoScanStillPage()
    {
        const QString folder = useScenario(QStringLiteral("auto-still"));
        QVERIFY(openScanner());
        page()->leftBar->button(8)->click();
        IConfigureService::instance()->set(&ISettings::scannerType, SCANNER_TYPE_AUTOMATIC);
        page()->button(1)->click();
        QSignalSpy turns(ICamera::instance(), &ICamera::sgAutoScanner);
        QVERIFY(!turns.wait(5000));
        page()->button(5)->click();
        QVERIFY(filesIn(folder).isEmpty());
    }

    // Continuous 3 x 1 s: stops by itself, the end dialog shows 3, its PDF (3 pages) becomes
    // one more strip entry.
    void continuousWithPdf()
    {
        useScenario(QStringLiteral("continuous"));
        QVERIFY(openScanner());
        page()->leftBar->button(8)->click();
        IConfigureService::instance()->set(&ISettings::scannerType, SCANNER_TYPE_CONTINUOUS);
        pagetest::answerModal([](QWidget *dialog) {
            auto *settings = qobject_cast<IContinuousCameraSettingFrame *>(dialog);
            QVERIFY(settings);
            settings->countBox()->setText("3");
            settings->intervalBox()->setText("1");
            settings->button(0)->click();
        });
        page()->button(1)->click();
        QCOMPARE(titleMode(), int(IEditTitle::ContinuousMode));
        QCOMPARE(shownButtons(), QList<bool>({ false, false, true, false, true }));

        QString count;
        pagetest::answerModal(
            [&count](QWidget *dialog) {
                auto *end = qobject_cast<IContinuousCameraFrame *>(dialog);
                QVERIFY(end);
                count = QStringLiteral("none");
                const QList<QLabel *> labels = end->findChildren<QLabel *>();
                for (QLabel *label : labels) {
                    if (label->text() == "3")
                        count = "3";
                }
                end->button(0)->click();
            },
            30000);
        QTRY_VERIFY_WITH_TIMEOUT(page()->continuousCameraFrame && !count.isEmpty(), kHangMs);
        QCOMPARE(count, QString("3"));
        QCOMPARE(shownButtons(), QList<bool>({ true, true, false, false, false }));
        QTRY_COMPARE_WITH_TIMEOUT(page()->imgList->count(), 4, kHangMs);
        QCOMPARE(pagetest::toast(), QString("PDF file saved successfully!"));
        const QStringList pdfs
            = QDir(pagetest::documentFolder()).entryList({ "*.pdf" }, QDir::Files);
        QCOMPARE(pdfs.size(), 1);
        QCOMPARE(pdfPages(pagetest::documentFolder() + "/" + pdfs.first()), 3);
    }

    // Leaving the page: with a request the last scan replaces the Document list's current entry
    // or lands before it; without one every strip entry reaches the list, a pair as one entry.
    void handOver_data()
    {
        QTest::addColumn<int>("mode"); // request mode, 0 none
        QTest::addColumn<bool>("pair");
        QTest::newRow("replace pair") << 1 << true;
        QTest::newRow("replace single") << 1 << false;
        QTest::newRow("insert single") << 2 << false;
        QTest::newRow("no request") << 0 << true;
    }
    void handOver()
    {
        QFETCH(int, mode);
        QFETCH(bool, pair);
        const QString folder = useScenario(QStringLiteral("handover"));
        IImgList *list = pagetest::frame()->document()->imgList();
        list->clearItem(false);
        QImage picture(400, 300, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        QStringList olds;
        for (int i = 0; i < 3; ++i) {
            const QString left = folder + QString("/old%1-l.jpg").arg(i);
            const QString right = folder + QString("/old%1-r.jpg").arg(i);
            picture.save(left);
            picture.save(right);
            if (pair)
                list->insertItemx(picture, left, picture, right);
            else
                list->insertItemx(picture, left, QImage(), QString());
            olds << left;
        }
        list->setCurrentRow(1);
        if (mode) {
            appState().takePhoto.enable = true;
            appState().takePhoto.mode = mode;
            appState().takePhoto.isPair = pair;
            appState().takePhoto.filePath = mode == 1 ? olds[1] : folder + "/inserted.jpg";
        }
        pipeline()->setBookFunctions(pagetest::halvedBook());
        QVERIFY(openScanner());
        if (mode != 1)
            page()->leftBar->button(pair ? 5 : 8)->click();
        const int scans = mode ? 1 : 2;
        for (int i = 0; i < scans; ++i) {
            ScanWatch watch;
            page()->button(1)->click();
            QVERIFY(watch.wait());
            QCOMPARE(watch.images.size(), 1);
        }
        pagetest::switchPage(IBaseFrame::DOCUMENT);
        // Counted once everything handed over has landed: a replacement also sent as a new
        // entry would show.
        QVERIFY(handOverLanded());
        switch (mode) {
        case 1:
            QCOMPARE(list->count(), 3);
            QCOMPARE(list->currentRow(), 1);
            break;
        case 2:
            QCOMPARE(list->count(), 4);
            QCOMPARE(list->currentRow(), 2); // the entry stays current, the scan before it
            break;
        default:
            QTRY_COMPARE_WITH_TIMEOUT(list->count(), 5, kHangMs); // two pairs, two entries
            break;
        }
        QCOMPARE(page()->imgList->count(), 0);
        QVERIFY(!appState().takePhoto.enable);
        page()->leftBar->button(5)->click();
    }
};

PAGETEST_MAIN(TestScannerSeries)

#include "tst_scannerseries.moc"
