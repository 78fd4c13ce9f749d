// Scanner page: camera life cycle, mode column, scan-type pop-up, settings dialog, requests.

#include "../../testtime.h"
#include "app/iappstate.h"
#include "scannertest.h"

#include <QLabel>
#include <QScopeGuard>
#include <QSignalSpy>

#include "app/iinifile.h"
#include "board/iboard.h"
#include "camera/iabstractcamera.h"
#include "customui/components/iautopreviewframe.h"
#include "customui/components/iimglist.h"
#include "customui/components/iviewimglist.h"
#include "customui/document/idocument.h"
#include "customui/scanner/iscannerbars.h"
#include "customui/scanner/iscannersettingframe.h"
#include "kit/iitoolbutton.h"
#include "service/iconfigureservice.h"

#include <QComboBox>
#include <QSettings>

using namespace scannertest;

class TestScannerPage : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        appState().takePhoto = TakePhotoData();
        pagetest::clearToast();
    }
    void cleanup()
    {
        pagetest::switchPage(IBaseFrame::DOCUMENT);
        appState().takePhoto = TakePhotoData();
    }

    // No scanner: disabled, the toast with every retry; a scanner plugged in opens at the next.
    void openRetriesUntilAScannerComes()
    {
        pagetest::switchPage(IBaseFrame::DOCUMENT);
        pagetest::setCameras({ { pagetest::kDefaultGroup, pagetest::kSlowCamera } });
        appState().uiStyle = 0;
        pagetest::switchPage(IBaseFrame::SCANNER);
        const QString none("No device found, please verify the connection of the device...");
        QVERIFY(!page()->isEnabled());
        QCOMPARE(pagetest::toast(), none);
        pagetest::clearToast();
        QTRY_COMPARE_WITH_TIMEOUT(pagetest::toast(), none, kHangMs);
        QVERIFY(!page()->isEnabled());

        QSignalSpy opened(ICamera::instance(), &ICamera::sgResult);
        pagetest::plug("s", scannerRow());
        QTRY_VERIFY_WITH_TIMEOUT(page()->isEnabled(), kHangMs);
        QVERIFY(!opened.isEmpty() || opened.wait(5000)); // it often came during the wait above
        QCOMPARE(appState().uiStyle, 1); // the style model
        QCOMPARE(appState().camera.resolution.size, QSize(1600, 1200));
    }

    void openFailureToast()
    {
        pagetest::switchPage(IBaseFrame::DOCUMENT);
        pagetest::setCameras({ { "s", scannerRow("fail=open\n") } });
        pagetest::switchPage(IBaseFrame::SCANNER);
        // The page stays usable; Take Pictures waits, with the notice, for the retry to open it.
        QTRY_VERIFY_WITH_TIMEOUT(page()->findChild<QLabel *>("cameraNotice")
                                     && page()->findChild<QLabel *>("cameraNotice")->isVisible(),
                                 kHangMs);
        QVERIFY(page()
                    ->findChild<QLabel *>("cameraNotice")
                    ->text()
                    .startsWith("The camera could not be opened"));
        QVERIFY(page()->isEnabled());
        QVERIFY(!page()->isEnable(1));
    }

    // Previews at 1600x1200; the capture size is kept when offered, else the last entry.
    void previewAndCaptureSize_data()
    {
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<bool>("offered");
        QTest::newRow("offered") << QSize(2592, 1944) << true;
        QTest::newRow("absent") << QSize(1024, 768) << false;
    }
    void previewAndCaptureSize()
    {
        QFETCH(QSize, stored);
        QFETCH(bool, offered);
        IConfigureService::instance()->set(&ISettings::scannerCaptureSize, stored);
        QSignalSpy frames(ICamera::instance(), &ICamera::sgPreviewImage);
        QVERIFY(openScanner());
        QVERIFY(!frames.isEmpty());
        QCOMPARE(frames.last().first().value<QImage>().size(), QSize(1600, 1200));
        const QList<CameraResolution> list = appState().camera.resolutions;
        QVERIFY(!list.isEmpty());
        QCOMPARE(appSettings().scannerCaptureSize, offered ? stored : list.last().size);
    }

    // Live detection only in Document and Certificate mode, several documents only with "Split".
    void detectionFlags_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("merge");
        QTest::addColumn<bool>("edge");
        QTest::addColumn<bool>("multi");
        QTest::addColumn<int>("side");
        QTest::newRow("document") << 4 << 0 << true << false << -2;
        QTest::newRow("book") << 5 << 0 << false << false << -2;
        QTest::newRow("manual") << 6 << 0 << false << false << -2;
        QTest::newRow("certificate split") << 7 << 0 << true << true << 2;
        QTest::newRow("certificate merged") << 7 << 1 << true << false << 0;
        QTest::newRow("original") << 8 << 0 << false << false << -2;
    }
    void detectionFlags()
    {
        QFETCH(int, mode);
        QFETCH(int, merge);
        QFETCH(bool, edge);
        QFETCH(bool, multi);
        QFETCH(int, side);
        QVERIFY(openScanner());
        IConfigureService::instance()->setScannerCertificatesMerge(merge);
        page()->leftBar->button(mode)->click();
        QCOMPARE(int(IConfigureService::instance()->scannerMode()), mode);
        IAbstractCamera *camera = ICamera::instance()->currentBackend();
        QVERIFY(camera);
        QCOMPARE(camera->autoEdgeFlags(), std::make_pair(edge, multi));
        if (side != -2)
            QCOMPARE(page()->certificateSide, side);
        // The same mode comes back with the next open.
        QVERIFY(openScanner());
        QCOMPARE(ICamera::instance()->currentBackend()->autoEdgeFlags(),
                 std::make_pair(edge, multi));
        page()->leftBar->button(5)->click();
    }

    // The pop-up opens centred over Scan Mode, its lower edge on the button's upper edge.
    void popupCentred_data()
    {
        QTest::addColumn<double>("scale");
        QTest::newRow("1") << 1.0;
        QTest::newRow("2") << 2.0;
    }
    void popupCentred()
    {
        QFETCH(double, scale);
        const double keep = IGSQUARERATE;
        IGSQUARERATE = scale;
        auto restore = qScopeGuard([keep] { IGSQUARERATE = keep; });
        QWidget window;
        window.resize(1920 * int(scale), 1080 * int(scale));
        auto *scanner = new IScanner(IBaseFrame::SCANNER, nullptr, &window);
        scanner->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        scanner->slButtonClick(true, 2);
        QVERIFY(scanner->popupBar && scanner->popupBar->isVisible());
        IIToolButton *mode = scanner->button(2);
        const QRect button(mode->mapTo(scanner, QPoint(0, 0)), mode->size());
        const QRect popup = scanner->popupBar->geometry();
        QVERIFY2(qAbs(popup.center().x() - button.center().x()) <= 1,
                 qPrintable(QString("%1 vs %2").arg(popup.center().x()).arg(button.center().x())));
        QCOMPARE(popup.bottom() + 1, button.top());
        QCOMPARE(button.width(), int(50 * scale));
        // A click on the board closes it; hideFrames(2) keeps it.
        scanner->hideFrames(2);
        QVERIFY(scanner->popupBar->isVisible());
        emit scanner->board->sgClickOnBoard();
        QVERIFY(!scanner->popupBar->isVisible());
        // Choosing a type only sets the global.
        const int type = appSettings().scannerType;
        scanner->slButtonClick(true, 2);
        scanner->popupBar->button(10)->click();
        QCOMPARE(appSettings().scannerType, 10);
        IConfigureService::instance()->set(&ISettings::scannerType, type);
    }

    // 1600x1200 and 2592x1944 are listed, 1920x1080 is not; re-filling never changes the size
    // through the index slot, and an index equal to the count is refused.
    void resolutionList()
    {
        IConfigureService::instance()->set(&ISettings::scannerCaptureSize, QSize(800, 600));
        QVERIFY(openScanner());
        pagetest::answerModal([](QWidget *dialog) {
            auto *frame = qobject_cast<IScannerSettingFrame *>(dialog);
            QVERIFY(frame);
            QStringList items;
            for (int i = 0; i < frame->resolutionBox->count(); ++i)
                items << frame->resolutionBox->itemText(i);
            QCOMPARE(items, QStringList({ "1600x1200", "2592x1944" }));
            QCOMPARE(frame->resolutionBox->currentText(), QString("2592x1944"));
            frame->slCurrentIndexChanged(frame->resolutionBox->count());
            QCOMPARE(appSettings().scannerCaptureSize, QSize(2592, 1944));
            frame->resolutionBox->setCurrentIndex(0);
            QCOMPARE(appSettings().scannerCaptureSize, QSize(1600, 1200));
            emit frame->sgClose();
        });
        page()->slButtonClick(false, 0);
        QVERIFY(!pagetest::modalDialog());
        QSettings ini(iniFilePath(), QSettings::IniFormat);
        QCOMPARE(ini.value("scanner/capture_width").toInt(), 1600);
        QCOMPARE(ini.value("scanner/capture_height").toInt(), 1200);
        // The style model shows both extra options, and text direction correction works.
        QVERIFY(page()->settingFrame->button(7)->isVisibleTo(page()->settingFrame));
        QVERIFY(page()->settingFrame->button(8)->isVisibleTo(page()->settingFrame));
        QVERIFY(page()->settingFrame->button(9)->isVisibleTo(page()->settingFrame));
    }

    // Each option writes its key at once; the merge options reset the side in mode 7 only.
    void optionsWriteKeys_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("blank pages") << 0 << "scanner/remove_white_page" << QVariant(true);
        QTest::newRow("trim") << 1 << "scanner/trim" << QVariant(true);
        QTest::newRow("cots") << 11 << "scanner/iscot" << QVariant(true);
        QTest::newRow("auto preview") << 5 << "scanner/auto_preview" << QVariant(true);
        QTest::newRow("black borders") << 10 << "scanner/remove_black_border" << QVariant(true);
        QTest::newRow("merge up down") << 4 << "scanner/certificates_merge" << QVariant(1);
        QTest::newRow("merge left right") << 6 << "scanner/certificates_merge" << QVariant(2);
        QTest::newRow("split") << 3 << "scanner/certificates_merge" << QVariant(0);
    }
    void optionsWriteKeys()
    {
        QFETCH(int, id);
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QVERIFY(openScanner());
        page()->leftBar->button(7)->click(); // certificate mode
        page()->certificateSide = 1;
        pagetest::answerModal([id](QWidget *dialog) {
            auto *frame = qobject_cast<IScannerSettingFrame *>(dialog);
            IIToolButton *b = frame->button(id);
            if (id < 3 || id == 5 || id >= 10)
                b->setChecked(false); // a click then turns it on
            b->click();
            emit frame->sgClose();
        });
        page()->slButtonClick(false, 0);
        QSettings ini(iniFilePath(), QSettings::IniFormat);
        QCOMPARE(ini.value(key).toString(), value.toString());
        if (id == 3 || id == 4 || id == 6) {
            QCOMPARE(page()->certificateSide, id == 3 ? 2 : 0);
            QCOMPARE(ICamera::instance()->currentBackend()->autoEdgeFlags(),
                     std::make_pair(true, id == 3));
        }
        page()->leftBar->button(5)->click();
        page()->certificateSide = 1;
        if (id == 4) { // outside mode 7 only the setting changes
            pagetest::answerModal([](QWidget *dialog) {
                auto *frame = qobject_cast<IScannerSettingFrame *>(dialog);
                frame->button(3)->click();
                emit frame->sgClose();
            });
            page()->slButtonClick(false, 0);
            QCOMPARE(page()->certificateSide, 1);
        }
    }

    // A replacement request: pair -> Book checked, 4-8 and Scan Mode disabled; single -> the
    // user's Book mode kept checked and in the settings file (the scan is made as Original),
    // Book and Certificate disabled; leaving re-enables everything and ends the request.
    void replacementRequest_data()
    {
        QTest::addColumn<bool>("pair");
        QTest::newRow("pair") << true;
        QTest::newRow("single") << false;
    }
    void replacementRequest()
    {
        QFETCH(bool, pair);
        page()->leftBar->button(SCANNER_MODE_BOOK)->click();
        IConfigureService::instance()->set(&ISettings::scannerType, SCANNER_TYPE_AUTOMATIC);
        appState().takePhoto.enable = true;
        appState().takePhoto.mode = 1;
        appState().takePhoto.isPair = pair;
        QVERIFY(openScanner());
        QCOMPARE(appSettings().scannerType, int(SCANNER_TYPE_MANUAL));
        QVERIFY(!page()->isEnable(2));
        QCOMPARE(int(IConfigureService::instance()->scannerMode()), 5);
        QCOMPARE(QSettings(iniFilePath(), QSettings::IniFormat).value("scanner/mode").toInt(), 5);
        QVERIFY(page()->leftBar->isChecked(5));
        for (int id = 4; id <= 8; ++id)
            QCOMPARE(page()->leftBar->button(id)->isEnabled(), !pair && id != 5 && id != 7);
        pagetest::switchPage(IBaseFrame::DOCUMENT);
        QVERIFY(!appState().takePhoto.enable);
        QVERIFY(page()->isEnable(2));
        for (int id = 4; id <= 8; ++id)
            QVERIFY(page()->leftBar->button(id)->isEnabled());
        page()->leftBar->button(5)->click();
    }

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
        QVERIFY(pagetest::waitForFrames(10));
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

PAGETEST_MAIN(TestScannerPage)

#include "tst_scannerpage.moc"
