// Scanner series and hand-over: a still page in automatic scanning, continuous scanning with
// its composite PDF, and what reaches the Document page's list when the page is left.

#include "scannerseriestest.h"

using namespace scannerseriestest;

class TestScannerSeries : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { scannerseriestest::initTestCase(); }
    void cleanup() { scannerseriestest::cleanup(); }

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
