// Scanner captures: document, manual-box and merged certificate scans.

#include "scannercapturetest.h"

using namespace scannercapturetest;

class TestScannerCaptureDocument : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { scannercapturetest::initTestCase(); }
    void init() { scannercapturetest::init(); }
    void cleanup() { scannercapturetest::cleanup(); }

    // Document mode: the page cut to its own aspect, no desk in the border; the preview stands
    // still from the capture until the result.
    void documentScan()
    {
        const QString folder = useScenario(QStringLiteral("document"));
        IConfigureService::instance()->set(
            &ISettings::scannerCaptureSize,
            QSize(2592, 1944)); // borders found at 1600x1200, cut larger
        QVERIFY(openScanner(documentRow()));
        page()->leftBar->button(4)->click();
        QVERIFY(waitForOutlines()); // as a user does: scan once the outline shows
        auto *video = dynamic_cast<IPixmapItem *>(page()->board->videoElement());
        QVERIFY(video);
        ScanWatch watch;
        page()->button(1)->click();
        const qint64 frozen = video->image().cacheKey();
        // Frames that reach the page while Take Pictures is off (the capture in flight) leave
        // the board alone; whether any come before the result depends on the pipeline's pace.
        // Connected after the page's own slot, so each check sees what the page made of it.
        int moved = 0;
        const QMetaObject::Connection check
            = connect(ICamera::instance(), &ICamera::sgPreviewImage, this, [&] {
                  if (!page()->isEnable(1) && video->image().cacheKey() != frozen)
                      ++moved;
              });
        const bool answered = watch.wait();
        disconnect(check);
        QVERIFY(answered);
        QCOMPARE(moved, 0);
        QCOMPARE(watch.images.size(), 1);
        QVERIFY(pagetest::waitForFrames(2));
        QVERIFY(video->image().cacheKey() != frozen);

        const QStringList files = filesIn(folder);
        QCOMPARE(files.size(), 1);
        const cv::Mat scan = cv::imread((folder + "/" + files.first()).toStdString());
        QVERIFY(!scan.empty());
        const double drawn = 1000.0 / 1414.0;
        const double cut = double(scan.cols) / scan.rows;
        QVERIFY2(qAbs(cut / drawn - 1.0) < 0.02,
                 qPrintable(QString("%1 vs %2").arg(cut).arg(drawn)));
        // The desk is dark, the paper light: no desk reaches deeper than the outer 1 %, on
        // any side (the border lies on the page's edges).
        cv::Mat grey;
        cv::cvtColor(scan, grey, cv::COLOR_BGR2GRAY);
        const int x1 = scan.cols / 100, y1 = scan.rows / 100;
        const int bx = std::max(1, scan.cols / 100), by = std::max(1, scan.rows / 100);
        for (const cv::Rect &strip :
             { cv::Rect(x1, y1, scan.cols - 2 * x1, by),
               cv::Rect(x1, scan.rows - y1 - by, scan.cols - 2 * x1, by),
               cv::Rect(x1, y1, bx, scan.rows - 2 * y1),
               cv::Rect(scan.cols - x1 - bx, y1, bx, scan.rows - 2 * y1) }) {
            cv::Mat dark = grey(strip) < 80;
            QVERIFY2(cv::countNonZero(dark) < int(strip.area() / 100),
                     qPrintable(QString("%1 dark pixels").arg(cv::countNonZero(dark))));
        }
        page()->leftBar->button(5)->click();
    }

    // Manual mode: two boxes dragged on the board give two files of their size at capture scale.
    void manualBoxes()
    {
        const QString folder = useScenario(QStringLiteral("manual"));
        QVERIFY(openScanner());
        page()->leftBar->button(6)->click();
        QWidget *view = page()->board->viewport();
        const QRect boxes[] = { QRect(300, 200, 240, 160), QRect(700, 400, 200, 300) };
        for (const QRect &r : boxes)
            dragBox(view, r);
        const QList<QRect> areas = page()->board->scannerAreas();
        QCOMPARE(areas.size(), 2);
        const QSize shown = QSize(1600, 1200).scaled(page()->board->size(), Qt::KeepAspectRatio);
        const double sx = 1600.0 / shown.width(), sy = 1200.0 / shown.height();
        ScanWatch watch;
        page()->button(1)->click();
        QVERIFY(watch.wait());
        // A picture being written is a hidden part file until it is renamed into place.
        const auto finished = [&folder] {
            QStringList names = filesIn(folder);
            names.erase(std::remove_if(names.begin(), names.end(),
                                       [](const QString &n) { return n.startsWith('.'); }),
                        names.end());
            return names;
        };
        QTRY_COMPARE_WITH_TIMEOUT(finished().size(), 2, testWait(kHangMs));
        QTRY_COMPARE_WITH_TIMEOUT(filesIn(folder).size(), 2, testWait(kHangMs)); // no part left
        QList<QSize> expected, got;
        for (const QRect &a : areas)
            expected << QSize(qRound(a.width() * sx), qRound(a.height() * sy));
        for (const QString &name : finished())
            got << QImageReader(folder + "/" + name).size();
        auto area = [](const QSize &a, const QSize &b) {
            return a.width() * a.height() < b.width() * b.height();
        };
        std::sort(expected.begin(), expected.end(), area);
        std::sort(got.begin(), got.end(), area);
        for (int i = 0; i < 2; ++i) {
            QVERIFY2(qAbs(got[i].width() - expected[i].width()) <= 2
                         && qAbs(got[i].height() - expected[i].height()) <= 2,
                     qPrintable(QString("%1x%2 vs %3x%4")
                                    .arg(got[i].width())
                                    .arg(got[i].height())
                                    .arg(expected[i].width())
                                    .arg(expected[i].height())));
        }
        page()->leftBar->button(5)->click();
    }

    // Merge up and down: the first side gives no file, the second one file of summed height.
    void certificateMerge()
    {
        // One side alone: the document scan of the same page (the same cut).
        QString folder = useScenario(QStringLiteral("certificate-side"));
        QVERIFY(openScanner(documentRow()));
        page()->leftBar->button(4)->click();
        QVERIFY(waitForOutlines());
        ScanWatch single;
        page()->button(1)->click();
        QVERIFY(single.wait());
        QCOMPARE(filesIn(folder).size(), 1);
        const QSize card = QImageReader(folder + "/" + filesIn(folder).first()).size();

        folder = useScenario(QStringLiteral("certificate"));
        IConfigureService::instance()->setScannerCertificatesMerge(1);
        page()->leftBar->button(7)->click();
        QCOMPARE(page()->certificateSide, 0);
        QVERIFY(waitForOutlines());
        ScanWatch first;
        page()->button(1)->click();
        QVERIFY(first.wait());
        QVERIFY(first.errors.isEmpty());
        QCOMPARE(first.notices.size(), 1);
        QCOMPARE(first.notices.first(), IImageTansformThread::FirstSideStored);
        QVERIFY(filesIn(folder).isEmpty());
        QCOMPARE(page()->certificateSide, 1);
        QVERIFY(page()->isEnable(1));
        ScanWatch second;
        page()->button(1)->click();
        QVERIFY(second.wait());
        QCOMPARE(filesIn(folder).size(), 1);
        const QSize joined = QImageReader(folder + "/" + filesIn(folder).first()).size();
        QVERIFY2(qAbs(joined.height() - 2 * card.height()) <= 4
                     && qAbs(joined.width() - card.width()) <= 4,
                 qPrintable(QString("%1x%2 from %3x%4")
                                .arg(joined.width())
                                .arg(joined.height())
                                .arg(card.width())
                                .arg(card.height())));
        IConfigureService::instance()->setScannerCertificatesMerge(0);
        page()->leftBar->button(5)->click();
    }
};

PAGETEST_MAIN(TestScannerCaptureDocument)

#include "tst_scannercapture_document.moc"
