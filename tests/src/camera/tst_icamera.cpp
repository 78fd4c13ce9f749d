// The camera manager on synthetic cameras: neutral values, page starters, the close order
// (also nested in its event processing), setters and the 0x0 request.

#include "camera/framemailbox.h"
#include "camera/iabstractcamera.h"
#include "camera/synthetic/syntheticscene.h"
#include "cameratesthelpers.h"
#include "syntheticfixture.h"

#include <QPointer>
#include <QThread>
#include <QTimer>

using namespace CameraTest;

class TestCamera : public SyntheticFixture
{
    Q_OBJECT
private slots:
    void initTestCase() { setUp(); }
    void init() { reset(); }
    void cleanup() { tearDown(); }

    void neutralWithoutCamera()
    {
        ICamera *c = ICamera::instance();
        QVERIFY(!c->isRuning());
        QVERIFY(!c->setResolution({QSize(640, 480), QSize(640, 480), 0}));
        QVERIFY(c->captureImage(false).isNull() && c->captureImage(true).isNull());
        QVERIFY(c->resolutions().isEmpty() && c->autoEdgeData().isEmpty());
        QVERIFY(!c->setFocusAuto() && !c->setExposureAuto() && !c->setWhiteBalanceAuto());
        QVERIFY(!c->setContrastAuto() && !c->setSaturationAuto() && !c->setBrightnessAuto());
        QVERIFY(!c->setFocus(1) && !c->setExposure(1) && !c->setContrast(1));
        QVERIFY(!c->setSaturation(1) && !c->setBrightness(1) && !c->videoCaptureFilter(nullptr));
        QVERIFY(c->cameraParameter().brightness.current.isNull());
        QCOMPARE(c->rotateAngle(), 0.0);
        QCOMPARE(c->flipType(), FlipNone);
        c->flip(FlipBoth);
        c->synDeviceA3A4Info(true);
        c->setAutoScannerFlag(true);
        c->stillCaptureImage();
        QCOMPARE(c->flipType(), FlipNone);
        // Closing without a camera resets the record but keeps its resolution.
        g_camera_info.deviceId = "x";
        g_camera_info.resolution.size = QSize(800, 600);
        QVERIFY(c->closeCamera());
        QVERIFY(g_camera_info.deviceId.isEmpty());
        QCOMPARE(g_camera_info.resolution.size, QSize(800, 600));
    }

    void pageStarters_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("starter");
        QTest::addColumn<QString>("opened"); // "" when the starter refuses
        const QString scannerSecond = "[a]\npid=0001\n[b]\npid=0002\nscanner=true\nlaser=true\n";
        const QString kind3 = "[a]\ntype=3\n";
        const QString upper = "[a]\npid=00AB\nvid=FFFF\nscanner=true\ntype=2\n";
        QTest::newRow("scanner row second: scanner") << scannerSecond << "scanner" << "0002:ffff";
        QTest::newRow("scanner row second: visualizer") << scannerSecond << "visualizer" << "0001:ffff";
        QTest::newRow("kind 3: doccamera refuses") << kind3 << "doccamera" << "";
        QTest::newRow("kind 3: visualizer") << kind3 << "visualizer" << "0001:ffff";
        QTest::newRow("no scanner row") << kind3 << "scanner" << "";
        QTest::newRow("letter case of the row") << upper << "scanner" << "00ab:ffff";
    }
    void pageStarters()
    {
        QFETCH(QString, ini);
        QFETCH(QString, starter);
        QFETCH(QString, opened);
        writeIni(ini);
        ICamera *c = ICamera::instance();
        const QSize size(640, 480);
        const bool ok = starter == "scanner" ? c->startScannering(size)
                        : starter == "visualizer" ? c->startVisualizer(size)
                                                  : c->startDoccamera(size);
        QCOMPARE(ok, !opened.isEmpty());
        QCOMPARE(c->isRuning(), ok);
        QCOMPARE(g_camera_info.deviceId, opened);
        if (starter == "scanner" && ok) {
            QVERIFY(g_camera_info.isScanner);
            QCOMPARE(g_camera_info.tablePid, ini.contains("00AB") ? QString("00AB") : QString("0002"));
        }
    }

    // Preview off, events, sgRunCopyImage while the back end is still there, then gone.
    void closeOrder()
    {
        openAndWait(QSize(640, 480));
        ICamera *c = ICamera::instance();
        QPointer<IAbstractCamera> backend = c->currentBackend();
        bool aliveAtCopy = false, runningAtCopy = false;
        auto conn = connect(c, &ICamera::sgRunCopyImage, this, [&] {
            aliveAtCopy = !backend.isNull();
            runningAtCopy = c->isRuning();
        });
        g_camera_info.resolution.size = QSize(640, 480);
        QVERIFY(c->closeCamera());
        disconnect(conn);
        QVERIFY(aliveAtCopy && runningAtCopy);
        QVERIFY(backend.isNull());
        QVERIFY(!c->isRuning());
        QVERIFY(g_camera_info.deviceId.isEmpty());
        QCOMPARE(g_camera_info.resolution.size, QSize(640, 480));
    }

    // Calls from slots while the manager or the back end spins the event loop.
    void nestedInTheSpin_data()
    {
        QTest::addColumn<QString>("during");
        QTest::addColumn<QString>("nested");
        QTest::addColumn<bool>("runningAfter");
        QTest::newRow("close during close") << "close" << "close" << false;
        QTest::newRow("open during close") << "close" << "open" << true;
        QTest::newRow("close during the lamp wait") << "lamp" << "close" << false;
    }
    void nestedInTheSpin()
    {
        QFETCH(QString, during);
        QFETCH(QString, nested);
        QFETCH(bool, runningAfter);
        writeIni("[a]\nscanner=true\nlaser=true\n");
        g_page_token = 1;
        openAndWait(QSize(640, 480));
        ICamera *c = ICamera::instance();
        QSignalSpy copies(c, &ICamera::sgRunCopyImage);
        QSignalSpy result(c, &ICamera::sgResult);
        QTimer::singleShot(50, this, [&] {
            if (nested == "close")
                c->closeCamera();
            else
                c->startVisualizer(QSize(640, 480));
        });
        if (during == "close") {
            QVERIFY(c->closeCamera());
            QCOMPARE(copies.count(), 1);
        } else {
            QVERIFY(c->captureImage(false).isNull()); // closed while the lamp came on
        }
        QCOMPARE(c->isRuning(), runningAfter);
        if (runningAfter) {
            QTRY_COMPARE_WITH_TIMEOUT(result.count(), 1, 5000);
            QCOMPARE(result.first().first().value<IResult>().code, 0);
            QCOMPARE(g_camera_info.deviceId, QString("0001:ffff"));
        }
    }

    // Setters act on the device and report whether they did anything.
    void setters()
    {
        ICamera *c = ICamera::instance();
        QSignalSpy previews(c, &ICamera::sgPreviewImage);
        openAndWait(QSize(640, 480));
        QTRY_VERIFY_WITH_TIMEOUT(previews.count() >= 1, 5000);
        const int before = qGray(previews.last().first().value<QImage>().pixel(20, 20));
        SyntheticCameras::clearJournal();
        QVERIFY(c->setBrightness(40));
        QVERIFY(c->setContrast(50) && c->setSaturation(10));
        QVERIFY(c->setFocusAuto() && c->setFocus(100) && c->setExposure(300));
        QVERIFY(c->setExposureAuto() && c->setWhiteBalanceAuto());
        QVERIFY(!c->setContrastAuto() && !c->setSaturationAuto() && !c->setBrightnessAuto());
        QVERIFY(!c->setBrightness(1000)); // out of range: nothing set
        previews.clear();
        QTRY_VERIFY_WITH_TIMEOUT(previews.count() >= 2, 5000);
        QVERIFY(qGray(previews.last().first().value<QImage>().pixel(20, 20)) > before + 25);
        const QStringList log = SyntheticCameras::journal();
        QCOMPARE(log.size(), 11);
        QVERIFY(log[0].endsWith("brightness 40"));
        QVERIFY(log[8].endsWith("exposure_auto 1 laser on")); // exposure locked ...
        QVERIFY(log[9].endsWith("exposure_auto 3 laser off")); // ... then automatic
    }

    // 0x0 takes the largest mode; the GUI thread writes it into the camera record.
    void largestForZeroSize()
    {
        ICamera *c = ICamera::instance();
        QSignalSpy result(c, &ICamera::sgResult);
        QVERIFY(c->startDoccamera(QSize(0, 0)));
        QVERIFY(result.wait(5000));
        QCOMPARE(result.first().first().value<IResult>().code, 0);
        QCOMPARE(g_camera_info.resolution.size, QSize(3264, 2448));
    }

};

QTEST_MAIN(TestCamera)
#include "tst_icamera.moc"
