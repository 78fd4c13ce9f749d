// The camera manager and the main back end on synthetic cameras: page starters, closing,
// the frame protocol, stills, armed captures, live edging, the mailbox and device faults.

#include "camera/framemailbox.h"
#include "camera/iabstractcamera.h"
#include "camera/icamera.h"
#include "camera/synthetic/isyntheticcamera.h"
#include "camera/synthetic/syntheticscene.h"
#include "cameratesthelpers.h"
#include "iglobals.h"
#include "../testhome.h"

#include <QPointer>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QtTest>

using namespace CameraTest;

namespace {

const char *kDefaultIni = "[a]\nname=Default\n";

} // namespace

class TestCamera : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        useTemporaryHome(m_home);
        InitGlobalVariable();
        m_ini = m_home.filePath("cameras.ini");
        writeIni(kDefaultIni);
        qputenv(SyntheticCameras::kVariable, m_ini.toUtf8());
        QVERIFY(ICamera::instance()->hasUseAVFoundation());
    }
    void init()
    {
        writeIni(kDefaultIni);
        g_page_token = 2;
        g_scanner_capture_size = QSize();
    }
    void cleanup()
    {
        ICamera::instance()->closeCamera();
        QVERIFY(!ICamera::instance()->isRuning());
    }

    // Every operation without a camera gives its neutral value.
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

    // First frame kept, three warm-up frames, then every frame; the device's list and ranges.
    void protocol()
    {
        QSignalSpy previews(ICamera::instance(), &ICamera::sgPreviewImage);
        openAndWait(QSize(640, 480));
        QTRY_VERIFY_WITH_TIMEOUT(previews.count() >= 6, 5000);
        QList<int> numbers;
        for (const QList<QVariant> &args : previews) {
            const QImage image = args.first().value<QImage>();
            QCOMPARE(image.size(), QSize(640, 480));
            numbers << frameNumber(image);
        }
        QCOMPARE(numbers.first(), 4);
        for (int i = 1; i < numbers.size(); ++i)
            QVERIFY(numbers[i] > numbers[i - 1]);

        ICamera *c = ICamera::instance();
        const QList<CameraResolution> list = c->resolutions();
        QList<QSize> sizes;
        for (const CameraResolution &r : list)
            sizes << r.size;
        QCOMPARE(sizes, (QList<QSize>{{640, 480}, {1280, 720}, {1600, 1200}, {1920, 1080},
                                      {2592, 1944}, {3264, 2448}}));
        QCOMPARE(list.first().fps, 0);
        const CameraParameterData p = c->cameraParameter();
        QCOMPARE(p.exposure.defaultValue.toDouble(), (5000 - 1) * 0.42);
        QCOMPARE(p.brightness.minimum.toInt(), -64);
        QCOMPARE(p.focus.maximum.toInt(), 1023);
    }

    // Live edging at a size no mode has (a covering mode, scaled) and on a YUYV-only camera.
    void liveEdging_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QSize>("size");
        QTest::newRow("1024x768 from 1600x1200") << QString(kDefaultIni) << QSize(1024, 768);
        QTest::newRow("YUYV 640x480") << "[a]\nmodes=YUYV 640x480@30\n" << QSize(640, 480);
    }
    void liveEdging()
    {
        QFETCH(QString, ini);
        QFETCH(QSize, size);
        writeIni(ini);
        ICamera *c = ICamera::instance();
        QSignalSpy previews(c, &ICamera::sgPreviewImage);
        openAndWait(size);
        c->setAutoEdgeFlag(true, false);
        previews.clear();
        QTRY_VERIFY_WITH_TIMEOUT(previews.count() >= 3, 5000);
        const QImage preview = previews.last().first().value<QImage>();
        QCOMPARE(preview.size(), size);
        QList<AutoEdgeData> found = c->autoEdgeData();
        QCOMPARE(found.size(), 1);
        const QVector<QPointF> truth =
            SyntheticScene::pageCorners("document", SyntheticMotion(), size, 0);
        QVERIFY(sameQuad(found[0].points, truth, 0.015 * std::hypot(size.width(), size.height())));
        QVERIFY(orangePixels(preview) > size.width() / 2);
        const QImage last = c->captureImage(false);
        QCOMPARE(last.size(), size);
        QCOMPARE(orangePixels(last), 0); // outlines on the preview only

        c->setAutoEdgeFlag(false, false);
        previews.clear();
        QTRY_VERIFY_WITH_TIMEOUT(previews.count() >= 2, 5000);
        QCOMPARE(orangePixels(previews.last().first().value<QImage>()), 0);
    }

    // A still at the scanner capture size, neither mirrored nor kept; previews resume.
    void stillImage()
    {
        ICamera *c = ICamera::instance();
        QSignalSpy previews(c, &ICamera::sgPreviewImage);
        QSignalSpy stills(c, &ICamera::sgStillImage);
        openAndWait(QSize(640, 480), true);
        c->flip(FlipHorizontal);
        g_scanner_capture_size = QSize(1920, 1080);
        c->stillCaptureImage();
        QVERIFY(stills.wait(8000));
        const QImage still = stills.first().first().value<QImage>();
        QCOMPARE(still.size(), QSize(1920, 1080));
        QVERIFY(frameNumber(still) > 0); // the code reads left to right: not mirrored
        previews.clear();
        QTRY_VERIFY_WITH_TIMEOUT(previews.count() >= 2, 5000);
        QCOMPARE(previews.last().first().value<QImage>().size(), QSize(640, 480));
        QCOMPARE(stills.count(), 1);
    }

    // A still that never comes gives a null picture and the preview size back.
    void stillTimeout()
    {
        ICamera *c = ICamera::instance();
        QSignalSpy previews(c, &ICamera::sgPreviewImage);
        QSignalSpy stills(c, &ICamera::sgStillImage);
        openAndWait(QSize(640, 480), true);
        g_scanner_capture_size = QSize(1920, 1080);
        c->stillCaptureImage();
        // The page switches back before the still is due: no frame of that size comes.
        c->setResolution({QSize(800, 600), QSize(800, 600), 0});
        QVERIFY(stills.wait(10000));
        QVERIFY(stills.first().first().value<QImage>().isNull());
        previews.clear();
        QTRY_VERIFY_WITH_TIMEOUT(previews.count() >= 2, 5000);
        QCOMPARE(previews.last().first().value<QImage>().size(), QSize(640, 480));
    }

    // Lamp for the plain frame, laser lines on the armed capture only, in the device's log.
    void laserCapture()
    {
        writeIni("[a]\nscanner=true\nlaser=true\n");
        g_page_token = 1;
        ICamera *c = ICamera::instance();
        QSignalSpy captures(c, &ICamera::sgCaptureImage);
        QSignalSpy previews(c, &ICamera::sgPreviewImage);
        QVERIFY(c->startScannering(QSize(640, 480)));
        QTRY_VERIFY_WITH_TIMEOUT(previews.count() >= 2, 5000);
        SyntheticCameras::clearJournal();
        const QImage plain = c->captureImage(false);
        QVERIFY(c->captureImage(true).isNull());
        QVERIFY(captures.wait(5000));
        const QImage lit = captures.first().first().value<QImage>();
        QCOMPARE(lit.size(), QSize(640, 480));
        const QVector<QPointF> corners =
            SyntheticScene::pageCorners("document", SyntheticMotion(), QSize(640, 480), 0);
        const QRect page = QPolygonF(corners).boundingRect().toRect();
        const int lines = redPixels(lit, page), none = redPixels(plain, page);
        QVERIFY2(lines > none + page.width(), qPrintable(QString("%1 %2").arg(lines).arg(none)));

        const QStringList log = SyntheticCameras::journal();
        QStringList events;
        QList<int> frames;
        for (const QString &line : log) {
            const QStringList f = line.split(' ');
            events << f.mid(3).join(' ');
            frames << f.value(2).toInt();
        }
        QCOMPARE(events, QStringList({"focus_auto 0 lamp on", "exposure_auto 1 laser on",
                                      "exposure_auto 3 laser off", "focus_auto 1 lamp off"}));
        QCOMPARE(frames[2] - frames[1], 5);
        QCOMPARE(frames[3], frames[2]);
        QVERIFY(log.first().startsWith("0001:ffff frame "));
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

    // A GUI thread blocked for a second gets at most two late previews, the newest.
    void blockedGuiThread()
    {
        ICamera *c = ICamera::instance();
        QSignalSpy previews(c, &ICamera::sgPreviewImage);
        openAndWait(QSize(640, 480));
        QTRY_VERIFY_WITH_TIMEOUT(previews.count() >= 3, 5000);
        const int lastBefore = frameNumber(previews.last().first().value<QImage>());
        FrameMailbox *box = c->currentBackend()->mailbox();
        const int replacedBefore = box->replaced();
        previews.clear();
        QThread::msleep(1000); // the GUI thread is busy: nothing is delivered meanwhile
        QCoreApplication::processEvents();
        QVERIFY(previews.count() >= 1 && previews.count() <= 2);
        QVERIFY(box->replaced() > replacedBefore + 10);
        const int late = frameNumber(previews.first().first().value<QImage>());
        QVERIFY(late > lastBefore + 10); // the newest, not the oldest waiting
    }

    void faults_data()
    {
        QTest::addColumn<QString>("fail");
        QTest::addColumn<QList<int>>("codes");
        QTest::newRow("unplugged") << "unplug:30" << QList<int>{0, 3};
        QTest::newRow("stalled") << "stall:20" << QList<int>{0, 3};
        QTest::newRow("busy") << "busy" << QList<int>{1};
        QTest::newRow("open fails") << "open" << QList<int>{1};
        QTest::newRow("damaged frames") << "corrupt:5" << QList<int>{0};
    }
    void faults()
    {
        QFETCH(QString, fail);
        QFETCH(QList<int>, codes);
        writeIni("[a]\nfail=" + fail + "\n");
        ICamera *c = ICamera::instance();
        QSignalSpy result(c, &ICamera::sgResult);
        QSignalSpy previews(c, &ICamera::sgPreviewImage);
        QVERIFY(c->startVisualizer(QSize(640, 480)));
        QTRY_COMPARE_WITH_TIMEOUT(result.count(), codes.size(), 8000);
        if (codes.contains(3))
            QVERIFY(!result.wait(1500)); // reported once
        QList<int> got;
        for (const QList<QVariant> &args : result)
            got << args.first().value<IResult>().code;
        QCOMPARE(got, codes);
        if (fail.startsWith("corrupt")) {
            QTRY_VERIFY_WITH_TIMEOUT(previews.count() >= 12, 5000);
            for (const QList<QVariant> &args : previews) {
                const QImage image = args.first().value<QImage>();
                QVERIFY(!image.isNull());
                QVERIFY(frameNumber(image) % 5 != 4); // the damaged frames were dropped
            }
        }
    }

private:
    void writeIni(const QString &text)
    {
        QFile file(m_ini);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }
    void openAndWait(const QSize &size, bool still = false)
    {
        ICamera *c = ICamera::instance();
        QList<ICameraInfo> cameras = c->validCompanyCameras();
        QVERIFY(!cameras.isEmpty());
        cameras[0].resolution.size = size;
        QSignalSpy result(c, &ICamera::sgResult);
        QVERIFY(c->openCamera(cameras[0], still));
        QVERIFY(result.wait(5000));
        QCOMPARE(result.first().first().value<IResult>().code, 0);
    }

    QTemporaryDir m_home;
    QString m_ini;
};

QTEST_MAIN(TestCamera)
#include "tst_icamera.moc"
