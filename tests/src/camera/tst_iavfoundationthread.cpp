// The main back end on synthetic cameras: the frame protocol, live edging, stills, armed
// captures, the preview mailbox and device faults.

#include "../testtime.h"
#include "app/iappstate.h"
#include "camera/avfoundation/iavfoundationthread.h"
#include "camera/framemailbox.h"
#include "camera/iabstractcamera.h"
#include "camera/synthetic/isyntheticcamera.h"
#include "camera/synthetic/syntheticscene.h"
#include "cameratesthelpers.h"
#include "syntheticfixture.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <chrono>

#include <time.h>

using namespace CameraTest;

class TestAVFoundationThread : public SyntheticFixture
{
    Q_OBJECT
private slots:
    void initTestCase() { setUp(); }
    void init() { reset(); }
    void cleanup() { tearDown(); }

    // The per-frame steps, fed by hand on this thread: every frame shown from the first (the
    // device streams at the asked size from its first frame, so the page has its picture
    // without waiting for frames it would not show); an armed capture on counted frames 0
    // and 5.
    void protocolSteps()
    {
        IAVFoundationThread camera;
        camera.setResolution(
            { QSize(64, 48), QSize(64, 48), 0 }); // before opening: the preview size
        QList<int> previews;
        connect(&camera, &IAbstractCamera::sgPreviewImage, this,
                [&](const QImage &image) { previews << image.text("n").toInt(); });
        QSignalSpy captures(&camera, &IAbstractCamera::sgCaptureImage);
        auto feed = [&](int n) {
            QImage picture(64, 48, QImage::Format_RGB32);
            picture.fill(Qt::white);
            picture.setText("n", QString::number(n));
            camera.slReceiveFrame(picture);
            QCoreApplication::processEvents(); // the mailbox delivers
        };
        for (int n = 0; n < 6; ++n)
            feed(n);
        QCOMPARE(previews, QList<int>({ 0, 1, 2, 3, 4, 5 }));
        QVERIFY(camera.captureImage(false).text("n") == "5");
        QVERIFY(camera.captureImage(true).isNull());
        for (int n = 6; n < 11; ++n)
            feed(n);
        QCOMPARE(captures.count(), 0);
        feed(11); // the sixth counted frame
        QCOMPARE(captures.count(), 1);
        QCOMPARE(captures.first().first().value<QImage>().text("n"), QString("11"));
        feed(12);
        QCOMPARE(captures.count(), 1);
    }

    // Frames in order at the asked size; the device's list and ranges.
    void protocol()
    {
        QSignalSpy previews(ICamera::instance(), &ICamera::sgPreviewImage);
        openAndWait(QSize(640, 480));
        QTRY_VERIFY_WITH_TIMEOUT(previews.count() >= 6, kHangMs);
        QList<int> numbers;
        for (const QList<QVariant> &args : previews) {
            const QImage image = args.first().value<QImage>();
            QCOMPARE(image.size(), QSize(640, 480));
            numbers << frameNumber(image);
        }
        for (int i = 1; i < numbers.size(); ++i)
            QVERIFY(numbers[i] > numbers[i - 1]);

        ICamera *c = ICamera::instance();
        const QList<CameraResolution> list = c->resolutions();
        QList<QSize> sizes;
        for (const CameraResolution &r : list)
            sizes << r.size;
        QCOMPARE(sizes,
                 (QList<QSize> { { 640, 480 },
                                 { 1280, 720 },
                                 { 1600, 1200 },
                                 { 1920, 1080 },
                                 { 2592, 1944 },
                                 { 3264, 2448 } }));
        QCOMPARE(list.first().fps, 0);
        const CameraParameterData p = c->cameraParameter();
        QCOMPARE(p.exposure.defaultValue.toDouble(), (5000 - 1) * 0.42);
        QCOMPARE(p.brightness.minimum.toInt(), -64);
        QCOMPARE(p.focus.maximum.toInt(), 1023);
    }

    // Live edging at a size no mode has (a covering mode, scaled), on a YUYV-only camera, and
    // after the size changes under it (as the title bar changes it) without a still.
    void liveEdging_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("switchTo");
        QTest::newRow("1024x768 from 1600x1200")
            << QString(kDefaultIni) << QSize(1024, 768) << QSize();
        QTest::newRow("YUYV 640x480") << "[a]\nmodes=YUYV 640x480@30\n"
                                      << QSize(640, 480) << QSize();
        QTest::newRow("1280x720 switched to 640x480")
            << QString(kDefaultIni) << QSize(1280, 720) << QSize(640, 480);
    }
    void liveEdging()
    {
        QFETCH(QString, ini);
        QFETCH(QSize, size);
        QFETCH(QSize, switchTo);
        writeIni(ini);
        ICamera *c = ICamera::instance();
        QSignalSpy previews(c, &ICamera::sgPreviewImage);
        openAndWait(size);
        c->setAutoEdgeFlag(true, false);
        if (switchTo.isValid()) {
            previews.clear();
            QTRY_VERIFY_WITH_TIMEOUT(previews.count() >= 3 && !c->autoEdgeData().isEmpty(),
                                     kHangMs);
            QVERIFY(c->setResolution({ switchTo, switchTo, 0 }));
            size = switchTo;
            QTRY_VERIFY_WITH_TIMEOUT(!previews.isEmpty()
                                         && previews.last().first().value<QImage>().size() == size,
                                     kHangMs);
        }
        // The search runs beside the frames: the previews after it found the page show it.
        QTRY_VERIFY_WITH_TIMEOUT(!c->autoEdgeData().isEmpty(), kHangMs);
        previews.clear();
        QTRY_VERIFY_WITH_TIMEOUT(previews.count() >= 3, kHangMs);
        const QImage preview = previews.last().first().value<QImage>();
        QCOMPARE(preview.size(), size);
        QList<AutoEdgeData> found = c->autoEdgeData();
        QCOMPARE(found.size(), 1);
        const QVector<QPointF> truth
            = SyntheticScene::pageCorners("document", SyntheticMotion(), size, 0);
        QVERIFY(sameQuad(found[0].points, truth, 0.015 * std::hypot(size.width(), size.height())));
        QVERIFY(orangePixels(preview) > size.width() / 2);
        const QImage last = c->captureImage(false);
        QCOMPARE(last.size(), size);
        QCOMPARE(orangePixels(last), 0); // outlines on the preview only

        c->setAutoEdgeFlag(false, false);
        previews.clear();
        QTRY_VERIFY_WITH_TIMEOUT(previews.count() >= 2, kHangMs);
        QCOMPARE(orangePixels(previews.last().first().value<QImage>()), 0);
    }

    // Sizes the camera lacks: one of another shape opens at its largest mode (the record says
    // so) and is refused while streaming; one of a mode's shape comes scaled from that mode.
    void sizesItLacks()
    {
        writeIni("[a]\nmodes=MJPG 640x480@30, MJPG 1280x720@30\n");
        ICamera *c = ICamera::instance();
        auto nextFrameSize = [c] {
            QSignalSpy previews(c, &ICamera::sgPreviewImage);
            return previews.wait(kHangMs) ? previews.last().first().value<QImage>().size()
                                          : QSize();
        };
        openAndWait(QSize(1280, 1024));
        QCOMPARE(appState().camera.resolution.size, QSize(1280, 720));
        QCOMPARE(nextFrameSize(), QSize(1280, 720));
        QVERIFY(c->setResolution({ QSize(640, 360), QSize(640, 360), 0 }));
        QTRY_COMPARE_WITH_TIMEOUT(nextFrameSize(), QSize(640, 360), kHangMs);
        QVERIFY(!c->setResolution({ QSize(800, 800), QSize(800, 800), 0 }));
        QCOMPARE(c->currentBackend()->currentResolution().size, QSize(640, 360));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(nextFrameSize(), QSize(640, 360));
    }

    // A still at the scanner capture size, neither mirrored nor kept; previews resume.
    void stillImage()
    {
        ICamera *c = ICamera::instance();
        QSignalSpy previews(c, &ICamera::sgPreviewImage);
        QSignalSpy stills(c, &ICamera::sgStillImage);
        openAndWait(QSize(640, 480), true);
        c->flip(FlipHorizontal);
        c->stillCaptureImage(QSize(1920, 1080));
        QVERIFY(stills.wait(kHangMs));
        const QImage still = stills.first().first().value<QImage>();
        QCOMPARE(still.size(), QSize(1920, 1080));
        QVERIFY(frameNumber(still) > 0); // the code reads left to right: not mirrored
        previews.clear();
        QTRY_VERIFY_WITH_TIMEOUT(previews.count() >= 2, kHangMs);
        QCOMPARE(previews.last().first().value<QImage>().size(), QSize(640, 480));
        QCOMPARE(stills.count(), 1);
    }

    // The still is the third frame at the capture size (two let the device settle), however
    // long the device takes to switch to it: no fixed wait after the request.
    void stillFollowsTheSwitch()
    {
        ICamera *c = ICamera::instance();
        QSignalSpy stills(c, &ICamera::sgStillImage);
        QSignalSpy previews(c, &ICamera::sgPreviewImage);
        // Streamed at the capture size once, so that the device is quick to deliver it.
        openAndWait(QSize(1920, 1080), true);
        QTRY_VERIFY_WITH_TIMEOUT(previews.count() >= 2, kHangMs);
        c->setResolution({ QSize(640, 480), QSize(640, 480), 0 });
        QTRY_VERIFY_WITH_TIMEOUT(previews.last().first().value<QImage>().size() == QSize(640, 480),
                                 kHangMs);
        const qint64 asked = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
        c->stillCaptureImage(QSize(1920, 1080));
        QVERIFY(stills.wait(kHangMs));
        const QImage still = stills.first().first().value<QImage>();
        QCOMPARE(still.size(), QSize(1920, 1080));
        qint64 first = -1;
        for (const SyntheticCameras::StreamEvent &e : SyntheticCameras::streamEvents())
            if (first < 0 && e.kind == SyntheticCameras::StreamEvent::FirstFrame
                && e.size == QSize(1920, 1080) && e.ns >= asked)
                first = qint64(e.frame);
        QVERIFY(first >= 0);
        QCOMPARE(frameNumber(still), int(first) + 2);
    }

    // A still that never comes gives a null picture and the preview size back.
    void stillTimeout()
    {
        ICamera *c = ICamera::instance();
        QSignalSpy previews(c, &ICamera::sgPreviewImage);
        QSignalSpy stills(c, &ICamera::sgStillImage);
        openAndWait(QSize(640, 480), true);
        c->stillCaptureImage(QSize(1920, 1080));
        // The page switches back before the still is due: no frame of that size comes.
        c->setResolution({ QSize(800, 600), QSize(800, 600), 0 });
        QVERIFY(stills.wait(kHangMs));
        QVERIFY(stills.first().first().value<QImage>().isNull());
        previews.clear();
        QTRY_VERIFY_WITH_TIMEOUT(previews.count() >= 2, kHangMs);
        QCOMPARE(previews.last().first().value<QImage>().size(), QSize(640, 480));
    }

    // A size of 0x0 while streaming changes nothing: after a still the preview comes back at
    // its own size, not the still's.
    void invalidSizeKeepsPreview()
    {
        ICamera *c = ICamera::instance();
        QSignalSpy previews(c, &ICamera::sgPreviewImage);
        QSignalSpy stills(c, &ICamera::sgStillImage);
        openAndWait(QSize(640, 480), true);
        QVERIFY(!c->setResolution({ QSize(0, 0), QSize(0, 0), 0 }));
        QCOMPARE(c->currentBackend()->currentResolution().size, QSize(640, 480));
        c->stillCaptureImage(QSize(1920, 1080));
        QVERIFY(stills.wait(kHangMs));
        QCOMPARE(stills.first().first().value<QImage>().size(), QSize(1920, 1080));
        QTest::qWait(300);
        previews.clear();
        QTRY_VERIFY_WITH_TIMEOUT(previews.count() >= 2, kHangMs);
        QCOMPARE(previews.last().first().value<QImage>().size(), QSize(640, 480));
    }

    // An armed capture whose frames stop coming ends after the still's time with a null
    // picture, the laser and the lamp switched off.
    void armedCaptureTimesOut()
    {
        writeIni("[a]\nscanner=true\nlaser=true\nfail=stall:40\n");
        ICamera *c = ICamera::instance();
        QSignalSpy captures(c, &ICamera::sgCaptureImage);
        QSignalSpy previews(c, &ICamera::sgPreviewImage);
        SyntheticCameras::clearJournal();
        QVERIFY(c->startScannering(QSize(640, 480)));
        QTRY_VERIFY_WITH_TIMEOUT(previews.count() >= 2, kHangMs);
        // The stream stalls (frames are handled on the thread that notes it, so none is left
        // to come); its loss is not reported yet.
        QTRY_VERIFY_WITH_TIMEOUT(!SyntheticCameras::journal().filter(" stalled").isEmpty(),
                                 kHangMs);
        SyntheticCameras::clearJournal();
        QElapsedTimer spent;
        spent.start();
        QVERIFY(c->captureImage(true).isNull());
        QVERIFY(captures.wait(kHangMs));
        QVERIFY(captures.first().first().value<QImage>().isNull());
        // Not before the still's time (a coarse timer may fire 5 % early).
        QVERIFY2(spent.elapsed() >= IAVFoundationThread::kStillTimeoutMs * 95 / 100,
                 qPrintable(QString::number(spent.elapsed())));
        QVERIFY(!captures.wait(500));
    }

    // A camera slower than the still's time for the capture's six frames (one a second) is
    // waited for: the laser frame comes, not a failure.
    void armedCaptureWaitsForSlowCamera()
    {
        writeIni("[a]\nscanner=true\nlaser=true\nmodes=\"MJPG 640x480@1\"\n");
        ICamera *c = ICamera::instance();
        QSignalSpy captures(c, &ICamera::sgCaptureImage);
        QSignalSpy previews(c, &ICamera::sgPreviewImage);
        QVERIFY(c->startScannering(QSize(640, 480)));
        QTRY_VERIFY_WITH_TIMEOUT(previews.count() >= 1, kHangMs);
        QElapsedTimer spent;
        spent.start();
        QVERIFY(c->captureImage(true).isNull());
        QVERIFY(captures.wait(kHangMs));
        QVERIFY(spent.elapsed() > IAVFoundationThread::kStillTimeoutMs);
        QCOMPARE(captures.first().first().value<QImage>().size(), QSize(640, 480));
    }

    // Lamp for the plain frame, laser lines on the armed capture only, in the device's log.
    void laserCapture()
    {
        writeIni("[a]\nscanner=true\nlaser=true\n");
        ICamera *c = ICamera::instance();
        QSignalSpy captures(c, &ICamera::sgCaptureImage);
        QSignalSpy previews(c, &ICamera::sgPreviewImage);
        QVERIFY(c->startScannering(QSize(640, 480)));
        QTRY_VERIFY_WITH_TIMEOUT(previews.count() >= 2, kHangMs);
        SyntheticCameras::clearJournal();
        QSignalSpy lamp(c, &ICamera::sgLampImage);
        QVERIFY(c->requestLampImage());
        QVERIFY(lamp.wait(kHangMs));
        const QImage plain = lamp.first().first().value<QImage>();
        QVERIFY(c->captureImage(true).isNull());
        QVERIFY(captures.wait(kHangMs));
        const QImage lit = captures.first().first().value<QImage>();
        QCOMPARE(lit.size(), QSize(640, 480));
        const QVector<QPointF> corners
            = SyntheticScene::pageCorners("document", SyntheticMotion(), QSize(640, 480), 0);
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
        QCOMPARE(events,
                 QStringList({ "focus_auto 0 lamp on", "exposure_auto 1 laser on",
                               "exposure_auto 3 laser off", "focus_auto 1 lamp off" }));
        QCOMPARE(frames[2] - frames[1], 5);
        QCOMPARE(frames[3], frames[2]);
        QVERIFY(log.first().startsWith("0001:ffff frame "));
    }

    // The lamp's half second before a plain frame of the laser scanner leaves the GUI thread
    // free: previews come meanwhile, and the thread leaves the processor to the camera's and
    // others' threads rather than spinning.
    void lampWaitSleeps()
    {
        writeIni("[a]\nscanner=true\nlaser=true\n");
        ICamera *c = ICamera::instance();
        QSignalSpy previews(c, &ICamera::sgPreviewImage);
        QVERIFY(c->startScannering(QSize(640, 480)));
        QTRY_VERIFY_WITH_TIMEOUT(previews.count() >= 2, kHangMs);
        previews.clear();
        const auto threadCpuMs = [] {
            timespec t {};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
            return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
        };
        QElapsedTimer clock;
        clock.start();
        const qint64 cpuBefore = threadCpuMs();
        QSignalSpy lamp(c, &ICamera::sgLampImage);
        QVERIFY(c->requestLampImage());
        QVERIFY(lamp.wait(kHangMs));
        QVERIFY(!lamp.first().first().value<QImage>().isNull());
        const qint64 cpu = threadCpuMs() - cpuBefore, wall = clock.elapsed();
        QVERIFY2(wall >= 500, qPrintable(QString::number(wall)));
        QVERIFY(!previews.isEmpty());
        QVERIFY2(cpu * 4 < wall, qPrintable(QString("%1 ms busy in %2 ms").arg(cpu).arg(wall)));
    }

    // A GUI thread blocked for a second gets at most two late previews, the newest.
    void blockedGuiThread()
    {
        ICamera *c = ICamera::instance();
        QSignalSpy previews(c, &ICamera::sgPreviewImage);
        openAndWait(QSize(640, 480));
        QTRY_VERIFY_WITH_TIMEOUT(previews.count() >= 3, kHangMs);
        const int lastBefore = frameNumber(previews.last().first().value<QImage>());
        FrameMailbox *box = c->currentBackend()->mailbox();
        const int replacedBefore = box->replaced();
        previews.clear();
        QThread::msleep(1000); // the GUI thread is busy: nothing is delivered meanwhile
        QCoreApplication::processEvents();
        QVERIFY(previews.count() >= 1 && previews.count() <= 2);
        QVERIFY(box->replaced() > replacedBefore); // older frames gave way to newer ones
        const int late = frameNumber(previews.first().first().value<QImage>());
        QVERIFY(late > lastBefore + 1); // not the oldest frame of the blocked second
        QCOMPARE(box->maxWaiting(), 1);
    }

    void faults_data()
    {
        QTest::addColumn<QString>("fail");
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<bool>("busy");
        QTest::newRow("unplugged") << "unplug:30" << QList<int> { 0, 3 } << false;
        QTest::newRow("stalled") << "stall:20" << QList<int> { 0, 3 } << false;
        QTest::newRow("busy") << "busy" << QList<int> { 1 } << true;
        QTest::newRow("open fails") << "open" << QList<int> { 1 } << false;
        QTest::newRow("damaged frames") << "corrupt:5" << QList<int> { 0 } << false;
    }
    // Each fault reported once with its code (a busy camera said so); a lost camera hands out
    // no picture afterwards: no last frame, a null still and a null armed capture at once.
    void faults()
    {
        QFETCH(QString, fail);
        QFETCH(QList<int>, codes);
        QFETCH(bool, busy);
        writeIni("[a]\nfail=" + fail + "\n");
        ICamera *c = ICamera::instance();
        QSignalSpy result(c, &ICamera::sgResult);
        QSignalSpy previews(c, &ICamera::sgPreviewImage);
        QVERIFY(c->startVisualizer(QSize(640, 480)));
        QTRY_COMPARE_WITH_TIMEOUT(result.count(), codes.size(), kHangMs);
        if (codes.contains(3))
            QVERIFY(!result.wait(1500)); // reported once
        QList<int> got;
        for (const QList<QVariant> &args : result)
            got << args.first().value<IResult>().code;
        QCOMPARE(got, codes);
        QCOMPARE(result.last().first().value<IResult>().busy, busy);
        if (codes.contains(3)) {
            QVERIFY(c->isRuning());
            QVERIFY(c->captureImage(false).isNull());
            QSignalSpy stills(c, &ICamera::sgStillImage);
            QSignalSpy captures(c, &ICamera::sgCaptureImage);
            c->stillCaptureImage(QSize(1920, 1080));
            QVERIFY(c->captureImage(true).isNull());
            QTRY_VERIFY_WITH_TIMEOUT(stills.count() == 1 && captures.count() == 1, kHangMs);
            QVERIFY(stills.first().first().value<QImage>().isNull());
            QVERIFY(captures.first().first().value<QImage>().isNull());
            QVERIFY(c->captureImage(false).isNull());
        }
        if (fail.startsWith("corrupt")) {
            QTRY_VERIFY_WITH_TIMEOUT(previews.count() >= 12, kHangMs);
            for (const QList<QVariant> &args : previews) {
                const QImage image = args.first().value<QImage>();
                QVERIFY(!image.isNull());
                QVERIFY(frameNumber(image) % 5 != 4); // the damaged frames were dropped
            }
        }
    }
};

QTEST_MAIN(TestAVFoundationThread)
#include "tst_iavfoundationthread.moc"
