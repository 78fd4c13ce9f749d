// The camera manager on synthetic cameras: neutral values, page starters, the close order
// (also nested in its event processing), lamp requests and scans, setters, the 0x0 request
// and a folder's pictures.

#include "../testtime.h"
#include "app/iappstate.h"
#include "camera/framemailbox.h"
#include "camera/iabstractcamera.h"
#include "camera/synthetic/syntheticscene.h"
#include "cameratesthelpers.h"
#include "syntheticfixture.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <sys/inotify.h>
#include <unistd.h>

using namespace CameraTest;

namespace {

// Mean difference per channel between the part of frame above the band and picture scaled
// to the frame.
double pictureDifference(const QImage &frame, const QImage &picture)
{
    const QImage a = frame.convertToFormat(QImage::Format_RGB32);
    const QImage b = picture.scaled(frame.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_RGB32);
    const int rows = int(frame.height() * 0.85);
    double sum = 0.0;
    for (int y = 0; y < rows; ++y) {
        const QRgb *p = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const QRgb *q = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            sum += std::abs(qRed(p[x]) - qRed(q[x])) + std::abs(qGreen(p[x]) - qGreen(q[x]))
                + std::abs(qBlue(p[x]) - qBlue(q[x]));
    }
    return sum / (3.0 * rows * a.width());
}

// A phone photo of a page on a desk: paper of its own colour, text bars, a light fall-off.
QImage deskPhoto(const QColor &paper, int seed)
{
    QImage photo(2400, 1800, QImage::Format_RGB32);
    QPainter p(&photo);
    QLinearGradient light(0, 0, 2400, 1800);
    light.setColorAt(0, QColor(90, 74, 60));
    light.setColorAt(1, QColor(40, 33, 28));
    p.fillRect(photo.rect(), light);
    const QRect page(300 + 40 * seed, 120, 1700, 1560);
    p.fillRect(page, paper);
    for (int y = page.top() + 160; y < page.bottom() - 100; y += 60)
        p.fillRect(page.left() + 140, y, 1300 - (y * (seed + 3)) % 500, 20, QColor(45, 45, 45));
    return photo;
}

// Share of strongly red pixels above the synthetic camera's band at the bottom (the laser
// lines, the page's seal).
double redShare(const QImage &frame)
{
    const QImage rgb = frame.convertToFormat(QImage::Format_RGB32);
    const int rows = rgb.height() * 4 / 5;
    qint64 red = 0;
    for (int y = 0; y < rows; ++y) {
        const QRgb *p = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            red += qRed(p[x]) > 150 && qGreen(p[x]) < 90 && qBlue(p[x]) < 90;
    }
    return double(red) / (double(rgb.width()) * rows);
}

} // namespace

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
        QVERIFY(!c->setResolution({ QSize(640, 480), QSize(640, 480), 0 }));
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
        c->stillCaptureImage(QSize(640, 480));
        QCOMPARE(c->flipType(), FlipNone);
        // Closing without a camera resets the record but keeps its resolution.
        appState().camera.deviceId = "x";
        appState().camera.resolution.size = QSize(800, 600);
        QVERIFY(c->closeCamera());
        QVERIFY(appState().camera.deviceId.isEmpty());
        QCOMPARE(appState().camera.resolution.size, QSize(800, 600));
    }

    void pageStarters_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("starter");
        QTest::addColumn<QString>("opened"); // "" when the starter refuses
        const QString scannerSecond = "[a]\npid=0001\n[b]\npid=0002\nscanner=true\nlaser=true\n";
        const QString kind3 = "[a]\ntype=3\n";
        const QString upper = "[a]\npid=00AB\nvid=FFFF\nscanner=true\ntype=2\n";
        QTest::newRow("scanner row second: scanner") << scannerSecond << "scanner"
                                                     << "0002:ffff";
        QTest::newRow("scanner row second: visualizer") << scannerSecond << "visualizer"
                                                        << "0001:ffff";
        QTest::newRow("kind 3: doccamera refuses") << kind3 << "doccamera"
                                                   << "";
        QTest::newRow("kind 3: visualizer") << kind3 << "visualizer"
                                            << "0001:ffff";
        QTest::newRow("no scanner row") << kind3 << "scanner"
                                        << "";
        QTest::newRow("letter case of the row") << upper << "scanner"
                                                << "00ab:ffff";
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
            : starter == "visualizer"        ? c->startVisualizer(size)
                                             : c->startDoccamera(size);
        QCOMPARE(ok, !opened.isEmpty());
        QCOMPARE(c->isRuning(), ok);
        QCOMPARE(appState().camera.deviceId, opened);
        if (starter == "scanner" && ok) {
            QVERIFY(appState().camera.isScanner);
            QCOMPARE(appState().camera.tablePid,
                     ini.contains("00AB") ? QString("00AB") : QString("0002"));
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
        appState().camera.resolution.size = QSize(640, 480);
        QVERIFY(c->closeCamera());
        disconnect(conn);
        QVERIFY(aliveAtCopy && runningAtCopy);
        QVERIFY(backend.isNull());
        QVERIFY(!c->isRuning());
        QVERIFY(appState().camera.deviceId.isEmpty());
        QCOMPARE(appState().camera.resolution.size, QSize(640, 480));
    }

    // Calls from slots while the manager closes the camera.
    void nestedInTheSpin_data()
    {
        QTest::addColumn<QString>("during");
        QTest::addColumn<QString>("nested");
        QTest::addColumn<bool>("runningAfter");
        QTest::newRow("close during close") << "close"
                                            << "close" << false;
        QTest::newRow("open during close") << "close"
                                           << "open" << true;
    }
    void nestedInTheSpin()
    {
        QFETCH(QString, during);
        QFETCH(QString, nested);
        QFETCH(bool, runningAfter);
        writeIni("[a]\nscanner=true\nlaser=true\n");
        openAndWait(QSize(640, 480), false, true);
        ICamera *c = ICamera::instance();
        QSignalSpy copies(c, &ICamera::sgRunCopyImage);
        QSignalSpy result(c, &ICamera::sgResult);
        QMetaObject::Connection once;
        once = connect(c, &ICamera::sgRunCopyImage, this, [&] {
            disconnect(once);
            if (nested == "close")
                c->closeCamera();
            else
                c->startVisualizer(QSize(640, 480));
        });
        QCOMPARE(during, QString("close"));
        QVERIFY(c->closeCamera());
        QCOMPARE(copies.count(), 1);
        QCOMPARE(c->isRuning(), runningAfter);
        if (runningAfter) {
            QTRY_COMPARE_WITH_TIMEOUT(result.count(), 1, kHangMs);
            QCOMPARE(result.first().first().value<IResult>().code, 0);
            QCOMPARE(appState().camera.deviceId, QString("0001:ffff"));
        }
    }

    // A lamp request ends in exactly one result: the frame once the lamp has lit the page, a
    // null picture when the camera is closed meanwhile, or when no frame comes in time.
    void lampRequestEndsOnce_data()
    {
        QTest::addColumn<QString>("fail");
        QTest::addColumn<bool>("close");
        QTest::addColumn<int>("result");
        QTest::newRow("frame") << "" << false << int(LampImageResult::Image);
        QTest::newRow("closed during the lamp wait")
            << "" << true << int(LampImageResult::CameraLost);
        // One frame a second: its loss is reported 10 s after its last frame (two watchdog
        // periods of 5 s), long after the lamp's time-out, however busy the machine.
        QTest::newRow("silent camera") << "modes=\"MJPG 640x480@1\"\nfail=stall:2\n"
                                       << false << int(LampImageResult::TimedOut);
    }
    void lampRequestEndsOnce()
    {
        QFETCH(QString, fail);
        QFETCH(bool, close);
        QFETCH(int, result);
        writeIni("[a]\nscanner=true\nlaser=true\n" + fail);
        SyntheticCameras::clearJournal();
        openAndWait(QSize(640, 480));
        ICamera *c = ICamera::instance();
        if (!fail.isEmpty()) // silent from here on; its loss comes seconds later
            QTRY_VERIFY_WITH_TIMEOUT(!SyntheticCameras::journal().filter(" stalled").isEmpty(),
                                     kHangMs);
        QSignalSpy lamp(c, &ICamera::sgLampImage);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(c->requestLampImage());
        QVERIFY(!c->requestLampImage()); // one at a time
        if (close)
            QTimer::singleShot(50, this, [c] { c->closeCamera(); });
        QTRY_COMPARE_WITH_TIMEOUT(lamp.count(), 1, kHangMs);
        QCOMPARE(int(lamp.first().at(1).value<LampImageResult>()), result);
        const QImage frame = lamp.first().first().value<QImage>();
        QCOMPARE(frame.isNull(), result != int(LampImageResult::Image));
        if (result == int(LampImageResult::Image)) {
            QVERIFY2(clock.elapsed() >= IAbstractCamera::kLampSettleMs,
                     qPrintable(QString::number(clock.elapsed())));
            QCOMPARE(SyntheticCameras::journal().filter(" lamp on").size(), 1);
        }
        QVERIFY(!lamp.wait(1000)); // one result only
        QCOMPARE(c->isRuning(), !close);
    }

    // A scan ends in exactly one record, never from inside the call: the frames, or why there
    // are none. A second request while one runs is refused.
    void scanEndsOnce_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("laser");
        QTest::addColumn<QString>("meanwhile"); // what happens during the scan
        QTest::addColumn<int>("outcome");
        const QString laser = "[a]\nscanner=true\nlaser=true\n";
        // clang-format off
        QTest::newRow("still")                  << laser << true  << false << "" << int(ScanCapture::Done);
        QTest::newRow("lamp, laser and still")  << laser << true  << true  << "" << int(ScanCapture::Done);
        QTest::newRow("no camera")              << laser << false << false << "" << int(ScanCapture::NoCamera);
        QTest::newRow("closed in the lamp wait")<< laser << true  << true  << "close" << int(ScanCapture::Closed);
        QTest::newRow("closed before it starts")<< laser << true  << true  << "close now" << int(ScanCapture::Closed);
        QTest::newRow("closed at the lamp frame") << laser << true << true << "close at lamp" << int(ScanCapture::Closed);
        QTest::newRow("lost camera, still")     << laser + "fail=unplug:4\n" << true << false << "lost" << int(ScanCapture::CameraLost);
        QTest::newRow("lost camera, laser")     << laser + "fail=unplug:4\n" << true << true  << "lost" << int(ScanCapture::CameraLost);
        QTest::newRow("silent camera")          << laser + "modes=\"MJPG 640x480@1\"\nfail=stall:2\n" << true << true << "stall" << int(ScanCapture::LampTimedOut);
        QTest::newRow("frames stop after the lamp frame") << laser << true << true << "stop" << int(ScanCapture::NoLaserFrame);
        QTest::newRow("no still")               << laser << true  << false << "resize" << int(ScanCapture::NoStill);
        // clang-format on
    }
    void scanEndsOnce()
    {
        QFETCH(QString, ini);
        QFETCH(bool, open);
        QFETCH(bool, laser);
        QFETCH(QString, meanwhile);
        QFETCH(int, outcome);
        writeIni(ini);
        SyntheticCameras::clearJournal();
        ICamera *c = ICamera::instance();
        QSignalSpy result(c, &ICamera::sgResult);
        if (open)
            openAndWait(QSize(640, 480), true, true);
        if (meanwhile == "lost")
            QTRY_VERIFY_WITH_TIMEOUT(result.last().first().value<IResult>().code == 3, kHangMs);
        if (meanwhile == "stall")
            QTRY_VERIFY_WITH_TIMEOUT(!SyntheticCameras::journal().filter(" stalled").isEmpty(),
                                     kHangMs);
        QSignalSpy scans(c, &ICamera::sgScan);
        QObject context;
        if (meanwhile == "stop") // the stream stops once the lamp frame is there
            connect(c, &ICamera::sgLampImage, &context, [c] { c->setPreviewFlag(false); });
        if (meanwhile == "close at lamp")
            connect(c, &ICamera::sgLampImage, &context, [c] { c->closeCamera(); });
        const QSize size(1920, 1080);
        QVERIFY(c->requestScan(laser, size));
        QVERIFY(c->isScanning());
        QVERIFY(!c->requestScan(laser, size)); // one at a time
        QCOMPARE(scans.count(), 0); // never from inside the call
        if (meanwhile == "close")
            QTimer::singleShot(50, &context, [c] { c->closeCamera(); });
        if (meanwhile == "close now")
            QVERIFY(c->closeCamera());
        if (meanwhile == "resize") // back before the still is due: none of its size comes
            QMetaObject::invokeMethod(
                &context,
                [c] {
                    c->setResolution({ QSize(800, 600), QSize(800, 600), 0 });
                },
                Qt::QueuedConnection);
        QTRY_COMPARE_WITH_TIMEOUT(scans.count(), 1, kHangMs);
        const ScanCapture scan = scans.first().first().value<ScanCapture>();
        QCOMPARE(int(scan.outcome), outcome);
        QCOMPARE(scan.laser, laser);
        QVERIFY(!c->isScanning());
        if (outcome == int(ScanCapture::Done)) {
            QCOMPARE(scan.still.size(), size);
            QCOMPARE(scan.lamp.isNull(), !laser);
            QCOMPARE(scan.laserFrame.isNull(), !laser);
            const QStringList journal = SyntheticCameras::journal();
            QCOMPARE(journal.filter(" lamp on").size(), laser ? 1 : 0);
            QCOMPARE(journal.filter(" laser on").size(), laser ? 1 : 0);
            if (laser) // the lamp frame shows the seal only, the laser frame three lines too
                QVERIFY2(
                    redShare(scan.laserFrame) > 3 * redShare(scan.lamp) + 0.002,
                    qPrintable(
                        QString("%1 %2").arg(redShare(scan.lamp)).arg(redShare(scan.laserFrame))));
        } else {
            QVERIFY(scan.lamp.isNull() && scan.laserFrame.isNull() && scan.still.isNull());
        }
        // The next scan is taken once the record is there.
        context.disconnect();
        QVERIFY(!scans.wait(1000)); // one record only
        if (outcome != int(ScanCapture::Done) && outcome != int(ScanCapture::NoCamera)
            && outcome != int(ScanCapture::Closed))
            return;
        QVERIFY(c->requestScan(false, size));
        QVERIFY(scans.wait(kHangMs));
    }

    // Setters act on the device and report whether they did anything.
    void setters()
    {
        ICamera *c = ICamera::instance();
        QSignalSpy previews(c, &ICamera::sgPreviewImage);
        openAndWait(QSize(640, 480));
        QTRY_VERIFY_WITH_TIMEOUT(previews.count() >= 1, kHangMs);
        const int before = qGray(previews.last().first().value<QImage>().pixel(20, 20));
        SyntheticCameras::clearJournal();
        QVERIFY(c->setBrightness(40));
        QVERIFY(c->setContrast(50) && c->setSaturation(10));
        QVERIFY(c->setFocusAuto() && c->setFocus(100) && c->setExposure(300));
        QVERIFY(c->setExposureAuto() && c->setWhiteBalanceAuto());
        QVERIFY(!c->setContrastAuto() && !c->setSaturationAuto() && !c->setBrightnessAuto());
        QVERIFY(!c->setBrightness(1000)); // out of range: nothing set
        // Frames already on their way when the setting changed still show the old brightness
        // (more of them on a busy machine): a later one shows the new.
        previews.clear();
        QTRY_VERIFY_WITH_TIMEOUT(!previews.isEmpty()
                                     && qGray(previews.last().first().value<QImage>().pixel(20, 20))
                                         > before + 25,
                                 kHangMs);
        // The exposure's lock ends on the camera's thread, after the call has returned.
        QTRY_COMPARE_WITH_TIMEOUT(SyntheticCameras::journal().size(), 11, kHangMs);
        const QStringList log = SyntheticCameras::journal();
        QVERIFY(log[0].endsWith("brightness 40"));
        QVERIFY(log[8].endsWith("exposure_auto 1 laser on")); // exposure locked ...
        const int automatic = log.indexOf(QRegularExpression(".*exposure_auto 3 laser off$"));
        QVERIFY2(automatic > 8, qPrintable(log.join(", "))); // ... then automatic
    }

    // 0x0 takes the largest mode; the GUI thread writes it into the camera record.
    void largestForZeroSize()
    {
        ICamera *c = ICamera::instance();
        QSignalSpy result(c, &ICamera::sgResult);
        QVERIFY(c->startDoccamera(QSize(0, 0)));
        QVERIFY(result.wait(kHangMs));
        QCOMPARE(result.first().first().value<IResult>().code, 0);
        QCOMPARE(appState().camera.resolution.size, QSize(3264, 2448));
    }

    // A folder scene opened as the Doccamera page opens it (its largest mode): the first frame
    // handed out already shows its picture, and each picture is read from disk once however
    // often it is shown.
    void folderPictures_data()
    {
        QTest::addColumn<int>("pictures");
        QTest::newRow("one picture") << 1;
        QTest::newRow("three pictures") << 3;
    }
    void folderPictures()
    {
        QFETCH(int, pictures);
        QTemporaryDir folder;
        const QColor papers[]
            = { QColor(238, 236, 228), QColor(120, 190, 235), QColor(230, 150, 90) };
        QList<QImage> photos;
        for (int i = 0; i < pictures; ++i) {
            photos << deskPhoto(papers[i], i);
            QVERIFY(photos.last().save(folder.filePath(QStringLiteral("IMG_%1.jpg").arg(i + 1)),
                                       "JPEG", 90));
        }
        writeIni(QStringLiteral("[a]\nname=Folder\nscene=folder\nfolder=%1\n").arg(folder.path()));

        // Every opening of a picture file, as the kernel sees it.
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        QVERIFY(inotify_add_watch(watch, QFile::encodeName(folder.path()).constData(), IN_OPEN)
                >= 0);

        ICamera *c = ICamera::instance();
        // The first preview and the number of the last: a spy would keep every frame (32 MB
        // each) to the end.
        QImage first;
        int last = -1;
        QObject context;
        connect(c, &ICamera::sgPreviewImage, &context, [&](const QImage &image) {
            if (first.isNull())
                first = image;
            last = frameNumber(image);
        });
        QSignalSpy result(c, &ICamera::sgResult);
        QVERIFY(c->startDoccamera(QSize(0, 0)));
        QVERIFY(result.wait(kHangMs));
        QCOMPARE(result.first().first().value<IResult>().code, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!first.isNull(), kHangMs);
        QCOMPARE(first.size(), QSize(3264, 2448));
        const int n = frameNumber(first);
        const double own = pictureDifference(first, photos[n % pictures]);
        QImage black(first.size(), QImage::Format_RGB32);
        black.fill(Qt::black);
        QVERIFY2(
            own < 8.0 && pictureDifference(first, black) > 60.0,
            qPrintable(QStringLiteral("frame %1 differs by %2 from its picture").arg(n).arg(own)));
        // Each picture shown at least three times over.
        QTRY_VERIFY_WITH_TIMEOUT(last > 3 * pictures + n, kHangMs);
        c->closeCamera();

        QMap<QString, int> opened;
        char events[8192];
        ssize_t got;
        while ((got = ::read(watch, events, sizeof events)) > 0) {
            for (char *e = events; e < events + got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(e);
                if (event->len > 0 && !(event->mask & IN_ISDIR))
                    ++opened[QString::fromLocal8Bit(event->name)];
                e += sizeof(inotify_event) + event->len;
            }
        }
        ::close(watch);
        QMap<QString, int> once;
        for (int i = 0; i < pictures; ++i)
            once[QStringLiteral("IMG_%1.jpg").arg(i + 1)] = 1;
        QCOMPARE(opened, once);
    }
};

QTEST_MAIN(TestCamera)
#include "tst_icamera.moc"
