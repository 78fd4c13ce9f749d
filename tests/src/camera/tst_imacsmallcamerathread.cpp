// The secondary camera on synthetic cameras: its size, a close during set-up, a lost device.

#include "../testhome.h"
#include "../testtime.h"
#include "app/iappstate.h"
#include "camera/avfoundation/imacsmallcamerathread.h"
#include "camera/synthetic/isyntheticcamera.h"
#include "service/iconfigureservice.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

// Drives the secondary camera against synthetic devices listed in an ini file that the set-up
// writes and names in an environment variable, so the variable must be in place before a camera is
// opened. A device is then opened as "pid:ffff", with the pid taken from its ini section. The
// tests attach signal spies before opening, wait for sgResult (0 when streaming starts, 1 on
// failure or loss), and close the camera, which must leave its thread finished. The size rule is
// also tested alone, as a plain function of an offered list and a request.
class TestSmallCamera : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        // The home is redirected first because the next line already reads the settings.
        useTemporaryHome(m_home);
        initAppState(appSettings().langId);
        const QString ini = m_home.filePath("cameras.ini");
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The wide camera offers a size of at least 400 across and the narrow one does not, so the
        // two reach different branches of the size choice. The lost one starts normally and then
        // unplugs itself.
        file.write("[wide]\nname=Wide\npid=0002\nmodes=MJPG 320x240@30, MJPG 640x480@30, MJPG "
                   "1280x720@30\n"
                   "[narrow]\nname=Narrow\npid=0003\nmodes=MJPG 320x240@30, YUYV 352x288@30\n"
                   "[lost]\nname=Lost\npid=0004\nmodes=MJPG 640x480@30\nfail=unplug:10\n");
        // Closing flushes the text before the file is opened again by its path.
        file.close();
        qputenv(SyntheticCameras::kVariable, ini.toUtf8());
    }

    void chooseSize_data()
    {
        QTest::addColumn<QList<QSize>>("supported");
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("expected");
        // QSize(-1, -1) means no request. 320 is below 400 and 640 is the first that reaches it,
        // so 1280x720 is never considered.
        QTest::newRow("first at least 400 wide")
            << QList<QSize> { { 320, 240 }, { 640, 480 }, { 1280, 720 } } << QSize(-1, -1)
            << QSize(640, 480);
        QTest::newRow("all narrow: native")
            << QList<QSize> { { 320, 240 }, { 352, 288 } } << QSize(-1, -1) << QSize(352, 288);
        QTest::newRow("offered request kept")
            << QList<QSize> { { 320, 240 }, { 1280, 720 } } << QSize(1280, 720) << QSize(1280, 720);
    }
    void chooseSize()
    {
        QFETCH(QList<QSize>, supported);
        QFETCH(QSize, requested);
        QFETCH(QSize, expected);
        QCOMPARE(IMacSmallCameraThread::chooseSize(supported, requested), expected);
    }

    // Streams, RGB888 previews at the chosen size, one result.
    void streams_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QSize>("size");
        QTest::newRow("wide") << "0002:ffff" << QSize(640, 480);
        // The narrow camera's 352x288 mode is YUYV, so this row also covers converting that format
        // to RGB888.
        QTest::newRow("narrow") << "0003:ffff" << QSize(352, 288);
    }
    void streams()
    {
        QFETCH(QString, id);
        QFETCH(QSize, size);
        IMacSmallCameraThread camera;
        QSignalSpy result(&camera, &IMacSmallCameraThread::sgResult);
        QSignalSpy previews(&camera, &IMacSmallCameraThread::sgPreviewImage);
        camera.openCamera(id);
        // The camera's thread may answer before a wait() would start.
        QTRY_VERIFY_WITH_TIMEOUT(!result.isEmpty(), kHangMs);
        QCOMPARE(result.first().first().toInt(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(previews.count() >= 3, kHangMs);
        const QImage image = previews.last().first().value<QImage>();
        QCOMPARE(image.size(), size);
        QCOMPARE(image.format(), QImage::Format_RGB888);
        // Read before the close, because a closed camera reports QSize().
        QCOMPARE(camera.streamingSize(), size);
        camera.setPreviewFlag(false);
        camera.closeCamera();
        QVERIFY(camera.isFinished());
        // A requested close adds no result of its own, unlike a lost device.
        QCOMPARE(result.count(), 1);
    }

    void unknownDeviceFails()
    {
        IMacSmallCameraThread camera;
        QSignalSpy result(&camera, &IMacSmallCameraThread::sgResult);
        camera.openCamera(QStringLiteral("dead:beef"));
        QVERIFY(result.wait(kHangMs));
        QCOMPARE(result.first().first().toInt(), 1);
    }

    // A close arriving at any point of the set-up waits for it and leaves no session.
    void closeDuringSetUp()
    {
        for (int round = 0; round < 50; ++round) {
            auto *camera = new IMacSmallCameraThread;
            QSignalSpy result(camera, &IMacSmallCameraThread::sgResult);
            camera->openCamera(QStringLiteral("0002:ffff"));
            // Odd rounds give the camera's thread a chance to get further into its set-up, so the
            // close lands at different points.
            if (round % 2)
                QThread::yieldCurrentThread();
            camera->closeCamera();
            QVERIFY(camera->isFinished());
            QCOMPARE(camera->streamingSize(), QSize());
            // The close may come before the set-up has reported, so no result is as valid as one.
            QVERIFY(result.count() <= 1);
            delete camera;
        }
    }

    // A device unplugged while streaming stops the thread with one code 1.
    void lostDevice()
    {
        IMacSmallCameraThread camera;
        QSignalSpy result(&camera, &IMacSmallCameraThread::sgResult);
        camera.openCamera(QStringLiteral("0004:ffff"));
        QTRY_COMPARE_WITH_TIMEOUT(result.count(), 2, kHangMs);
        QCOMPARE(result.at(0).first().toInt(), 0);
        QCOMPARE(result.at(1).first().toInt(), 1);
        // Waiting before closeCamera() shows that the thread ends by itself. The close that
        // follows must then add no third result.
        QVERIFY(camera.wait(kHangMs));
        camera.closeCamera();
        QCOMPARE(result.count(), 2);
    }
};

QTEST_MAIN(TestSmallCamera)
#include "tst_imacsmallcamerathread.moc"
