// Scanner page: its states grabbed into the gallery.

#include "scannerpagetest.h"

using namespace scannerpagetest;

class TestScannerPageGallery : public QObject
{
    Q_OBJECT
private slots:
    void init() { scannerpagetest::init(); }
    void cleanup() { scannerpagetest::cleanup(); }

    // build/gallery/scanner-*.png: each scan mode, the pop-up, a series, the dialog, the preview.
    void gallery()
    {
        const QString dir = pagetest::galleryFolder() + QStringLiteral("/scanner-");
        auto shoot = [](QWidget *w, const QString &path) {
            QVERIFY(pagetest::savePng(w->grab().toImage(), path));
        };
        QVERIFY(openScanner());
        const char *names[] = { "document", "book", "manual", "certificate", "original" };
        for (int mode = 4; mode <= 8; ++mode) {
            page()->leftBar->button(mode)->click();
            QVERIFY(pagetest::waitForFrames(3, kHangMs)); // a mode may switch the camera's size
            shoot(pagetest::frame(), dir + "mode-" + names[mode - 4] + ".png");
        }
        page()->slButtonClick(true, 2);
        shoot(pagetest::frame(), dir + "popup.png");
        page()->slButtonClick(true, 2);

        IConfigureService::instance()->set(&ISettings::scannerType, SCANNER_TYPE_AUTOMATIC);
        page()->button(1)->click();
        shoot(pagetest::frame(), dir + "series.png");
        page()->button(5)->click();
        IConfigureService::instance()->set(&ISettings::scannerType, SCANNER_TYPE_MANUAL);

        pagetest::answerModal([dir, shoot](QWidget *dialog) {
            shoot(dialog, dir + "dialog.png");
            emit static_cast<IScannerSettingFrame *>(dialog)->sgClose();
        });
        page()->slButtonClick(false, 0);

        useScenario(QStringLiteral("gallery"));
        IConfigureService::instance()->setScannerAutoPreview(true);
        page()->leftBar->button(4)->click();
        QVERIFY(waitForOutlines());
        // The still at the preview's size: the stream keeps its mode, and a loaded machine's
        // slow first frames of a larger one cannot miss the still's time.
        const QSize captureSize = appSettings().scannerCaptureSize;
        IConfigureService::instance()->set(&ISettings::scannerCaptureSize, QSize(1600, 1200));
        ScanWatch watch;
        page()->button(1)->click();
        QVERIFY(watch.wait());
        IConfigureService::instance()->set(&ISettings::scannerCaptureSize, captureSize);
        QCOMPARE(watch.images.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(page()->autoPreviewFrame && page()->autoPreviewFrame->isVisible(),
                                 testWait(kHangMs));
        shoot(pagetest::frame(), dir + "auto-preview.png");
        page()->autoPreviewFrame->slSave();
        QCOMPARE(page()->imgList->count(), 1);
        IConfigureService::instance()->setScannerAutoPreview(false);
        page()->leftBar->button(5)->click();
    }
};

PAGETEST_MAIN(TestScannerPageGallery)

#include "tst_scannerpage_gallery.moc"
