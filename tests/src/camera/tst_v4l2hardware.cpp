// A real V4L2 camera, when one is attached: listed, streamed for 60 frames at two modes, one
// control set. Skips with its reason on machines without a capture node.

#include "camera/framedecoder.h"
#include "platform/v4l2/iv4l2device.h"

#include <QElapsedTimer>
#include <QTest>

#include <poll.h>

// Runs the device layer against whatever camera the machine has, with no fake in between. The one
// test goes from listing to opening, streams at the first and the last mode of the table, and ends
// with a control write. Missing hardware or a busy camera skips the test; once the device is open,
// any error fails it.
class TestV4l2Hardware : public QObject
{
    Q_OBJECT
private slots:
    void streamsAndSetsAControl()
    {
        if (!QFileInfo::exists(QStringLiteral("/sys/class/video4linux")))
            QSKIP("this kernel has no V4L2 (no /sys/class/video4linux)");
        const QList<VideoDeviceInfo> devices = V4l2Devices::list();
        if (devices.isEmpty())
            QSKIP("no V4L2 capture node is attached");
        VideoDeviceError error;
        auto device = IV4l2Device::open(devices.first().id, &error);
        // Tested before the pointer, because a busy camera yields no device and would otherwise
        // count as a failure.
        if (error == VideoDeviceError::Busy)
            QSKIP("the camera is in use by another program");
        QVERIFY2(device, qPrintable(devices.first().id));
        const QList<VideoMode> modes = device->modes();
        QVERIFY(!modes.isEmpty());
        MjpegDecoder mjpeg;
        // A camera with a single mode streams it twice, which still tests a restart after stop().
        for (const VideoMode &mode : { modes.first(), modes.last() }) {
            QCOMPARE(device->setMode(mode), VideoDeviceError::Ok);
            QCOMPARE(device->start(), VideoDeviceError::Ok);
            int frames = 0;
            QElapsedTimer clock;
            clock.start();
            // Sixty decoded frames have to come within 20 seconds; the count after the loop tells
            // whether they did.
            while (frames < 60 && clock.elapsed() < 20000) {
                // The poll result is not needed: after a second without data dequeue() gives no
                // frame, and the loop looks at the clock again.
                pollfd p { device->eventFd(), POLLIN, 0 };
                ::poll(&p, 1, 1000);
                VideoBuffer buffer;
                const VideoDeviceError e = device->dequeue(&buffer);
                QVERIFY(e != VideoDeviceError::Lost);
                if (e != VideoDeviceError::Ok)
                    continue;
                const QImage picture = FrameDecoder::decode(mjpeg, buffer);
                // Returned before the picture is judged, so that a frame that fails to decode does
                // not keep its buffer from the driver.
                device->requeue(buffer);
                // Frames that do not decode are passed over without failing the test, but they do
                // not count towards the 60.
                if (!picture.isNull()) {
                    QCOMPARE(picture.size(), buffer.size);
                    ++frames;
                }
            }
            QCOMPARE(frames, 60);
            QCOMPARE(device->stop(), VideoDeviceError::Ok);
        }
        VideoControlRange range;
        // Writes back the value just read, so the camera keeps its setting. A camera without
        // brightness passes too.
        if (device->controlRange(VideoControl::Brightness, &range) == VideoDeviceError::Ok)
            QCOMPARE(device->setControl(VideoControl::Brightness, range.current),
                     VideoDeviceError::Ok);
    }
};

QTEST_MAIN(TestV4l2Hardware)
#include "tst_v4l2hardware.moc"
