// The V4L2 layer against a fake uvcvideo driver: listing and ids, the mode table, streaming
// through the main back end, damaged buffers, faults, a live mode change, controls; and the
// error paths through the real system calls.

#include "../testhome.h"
#include "../testtime.h"
#include "app/iappstate.h"
#include "camera/avfoundation/iavfoundationthread.h"
#include "camera/framedecoder.h"
#include "fakeuvcdriver.h"
#include "platform/v4l2/iv4l2device.h"
#include "platform/v4l2/v4l2system.h"
#include "service/iconfigureservice.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <cerrno>
#include <linux/videodev2.h>
#include <poll.h>

// Needed because openErrors carries this enum through QTest columns, which store their values as
// QVariant.
Q_DECLARE_METATYPE(VideoDeviceError)

namespace {

// Keeps the order of the mode table, so a comparison with a literal list checks the order of the
// sizes as well as their presence.
QList<QSize> sizesOf(const QList<VideoMode> &modes, std::uint32_t fourcc)
{
    QList<QSize> sizes;
    for (const VideoMode &m : modes)
        if (m.fourcc == fourcc)
            sizes << m.size;
    return sizes;
}

// The index of the first call equal to `call` at or after `from`, -1 when none.
int indexOf(const QStringList &calls, const QString &call, int from = 0)
{
    return calls.indexOf(call, from);
}

} // namespace

// Each test starts with a fresh directory and a fresh fake driver built on it, then works either
// on IV4l2Device directly or through IAVFoundationThread. The results are checked from two sides:
// the error codes and signals that come out, and the ordered list of system calls the driver
// recorded. Faults are injected through the driver's failAt map and its frames function, which are
// filled before the device or thread is opened. realSyscalls is the exception: it drops the fake
// first.
class TestV4l2Device : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_home;
    // Declared before m_driver, so that even without cleanup() the driver is destroyed before the
    // directory whose path it was given.
    std::unique_ptr<QTemporaryDir> m_sys;
    std::unique_ptr<FakeUvcDriver> m_driver;

    // Opens the camera thread at size and waits for its result code.
    int openThread(IAVFoundationThread &camera, const QString &id, const QSize &size)
    {
        // Set before opening, so the first S_FMT already carries the wanted size; session720 looks
        // for exactly that call.
        camera.setResolution({ size, size, 0 });
        QSignalSpy result(&camera, &IAbstractCamera::sgResult);
        camera.openCamera(id, false);
        // No result in time gives -1, which differs from the codes 0, 1 and 3 that the tests
        // expect.
        if (!result.wait(kHangMs))
            return -1;
        return result.first().first().value<IResult>().code;
    }

private slots:
    void initTestCase()
    {
        // The home is redirected before appSettings() is called below, so the tests work on
        // temporary settings.
        useTemporaryHome(m_home);
        initAppState(appSettings().langId);
        // Cleared so that a value inherited from the shell cannot influence the tests.
        qunsetenv("PALLARIX_SYNTHETIC_CAMERA");
        // The signal spies store IResult arguments as QVariant, and signals queued between threads
        // need the type registered by name.
        qRegisterMetaType<IResult>();
    }
    void init()
    {
        m_sys.reset(new QTemporaryDir);
        // The driver takes the path of the new directory, so m_sys has to be replaced first.
        m_driver.reset(new FakeUvcDriver(m_sys->path()));
    }
    void cleanup()
    {
        // Reverse order of init(): the driver goes while its directory still exists.
        m_driver.reset();
        m_sys.reset();
    }

    // Capture nodes in node order, the metadata node left out; ids from the USB parent, the
    // node path without one; either form opens its node.
    void listing()
    {
        const QList<VideoDeviceInfo> list = VideoDevices::list();
        // Camera A, camera B and the platform node; /dev/video1, the metadata node, is not
        // counted.
        QCOMPARE(list.size(), 3);
        QCOMPARE(list[0].id, QString(FakeUvcDriver::kCameraA));
        QCOMPARE(list[0].name, QString("Document Camera A"));
        QCOMPARE(list[0].vid, QString("046d"));
        QCOMPARE(list[0].pid, QString("0825"));
        QCOMPARE(list[1].id, QString(FakeUvcDriver::kCameraB));
        QCOMPARE(list[2].id, QString(FakeUvcDriver::kPlatformNode));
        // A node without a USB parent reports four zeros for both numbers, not empty strings.
        QCOMPARE(list[2].vid, QString("0000"));
        QCOMPARE(list[2].pid, QString("0000"));

        QCOMPARE(V4l2Devices::nodeOf(FakeUvcDriver::kCameraA), QString("/dev/video0"));
        // Here the product number comes first and the hex letter is upper case, although the
        // listing reports the vendor as 046d; the lookup has to find the same node from this form.
        QCOMPARE(V4l2Devices::nodeOf("0825:046D"), QString("/dev/video0"));
        QCOMPARE(V4l2Devices::nodeOf(FakeUvcDriver::kCameraB), QString("/dev/video2"));
        QCOMPARE(V4l2Devices::nodeOf("dead:beef"), QString());
        // Starts as a failure, so the check for Ok proves that open() wrote the result.
        VideoDeviceError error = VideoDeviceError::Io;
        auto device = VideoDevices::open(FakeUvcDriver::kPlatformNode, &error);
        QCOMPARE(error, VideoDeviceError::Ok);
        QVERIFY(device);
        QCOMPARE(device->id(), QString(FakeUvcDriver::kPlatformNode));
    }

    void openErrors_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("openErrno");
        QTest::addColumn<VideoDeviceError>("expected");
        QTest::newRow("unknown id") << "dead:beef" << 0 << VideoDeviceError::NotFound;
        QTest::newRow("missing node") << "/dev/video9" << 0 << VideoDeviceError::NotFound;
        // This node exists and opens, unlike /dev/video9, so the refusal has to come from what the
        // node can do.
        QTest::newRow("metadata node") << "/dev/video1" << 0 << VideoDeviceError::NotSupported;
        // A refused permission falls under the general Io error, whereas EBUSY in the next row has
        // a value of its own.
        QTest::newRow("no access") << "/dev/video0" << EACCES << VideoDeviceError::Io;
        QTest::newRow("busy") << "/dev/video0" << EBUSY << VideoDeviceError::Busy;
    }
    void openErrors()
    {
        QFETCH(QString, id);
        QFETCH(int, openErrno);
        QFETCH(VideoDeviceError, expected);
        // Rows with 0 inject no fault; their error has to come from the id or the node itself.
        m_driver->failAt["open"] = openErrno;
        // Starts as Ok, a value no row expects, so an open() that fails without setting the error
        // is caught.
        VideoDeviceError error = VideoDeviceError::Ok;
        QVERIFY(!IV4l2Device::open(id, &error));
        QCOMPARE(error, expected);
    }

    // MJPEG and YUYV sizes at their highest rate; H264 skipped.
    void modeTable()
    {
        VideoDeviceError error;
        auto device = IV4l2Device::open(FakeUvcDriver::kCameraA, &error);
        QVERIFY(device);
        const QList<VideoMode> modes = device->modes();
        // Three MJPEG sizes and one YUYV size. The total would reveal an entry of another format,
        // which the two filtered comparisons below cannot see.
        QCOMPARE(modes.size(), 4);
        QCOMPARE(sizesOf(modes, kFourccMjpeg),
                 (QList<QSize> { { 640, 480 }, { 1280, 720 }, { 1920, 1080 } }));
        QCOMPARE(sizesOf(modes, kFourccYuyv), (QList<QSize> { { 640, 480 } }));
        for (const VideoMode &m : modes)
            QCOMPARE(m.fps, 30);
    }

    void commonSizes_data()
    {
        QTest::addColumn<QSize>("min");
        QTest::addColumn<QSize>("max");
        QTest::addColumn<QSize>("step");
        QTest::addColumn<QList<QSize>>("expected");
        // With a step of 1 only the bounds decide: 320x240 lies below the minimum of 600x400, and
        // 1280x960 is taller than 800.
        QTest::newRow("continuous")
            << QSize(600, 400) << QSize(1300, 800) << QSize(1, 1)
            << QList<QSize> { { 640, 480 }, { 800, 600 }, { 1024, 768 }, { 1280, 720 } };
        // Both sides must also fall on the step. 800x600 drops out because 600 / 16 = 37.5, and so
        // does 1920x1080, although it equals the maximum, because 1080 / 16 = 67.5; 1280x720 stays
        // because 720 / 16 = 45.
        QTest::newRow("stepwise 16")
            << QSize(0, 0) << QSize(1920, 1080) << QSize(16, 16)
            << QList<QSize> { { 320, 240 },  { 640, 480 },  { 1024, 768 },
                              { 1280, 720 }, { 1280, 960 }, { 1280, 1024 } };
        // When no common size fits, the list is empty; neither the minimum nor the maximum is
        // offered in its place.
        QTest::newRow("nothing inside")
            << QSize(100, 100) << QSize(200, 200) << QSize(1, 1) << QList<QSize> {};
    }
    void commonSizes()
    {
        QFETCH(QSize, min);
        QFETCH(QSize, max);
        QFETCH(QSize, step);
        QFETCH(QList<QSize>, expected);
        QCOMPARE(IV4l2Device::commonSizesWithin(min, max, step), expected);
    }

    // Padded YUYV rows at the driver's own stride; short, empty, overlong and error-flagged
    // buffers go straight back to the driver.
    void damagedBuffersRequeued()
    {
        // Frame numbers start at 1, so frames 1 to 4 are the damaged ones and frame 5 is the first
        // good one.
        m_driver->frames = [](int n, std::uint32_t format, const QSize &size) {
            FakeFrame f;
            // Each frame gets complete picture data, and then only its reported length or its flag
            // is spoilt, so each rejection has a single cause.
            f.bytes = FakeUvcDriver::validFrame(format, size, n);
            // A row takes 1344 bytes: 640 * 2 = 1280 for the pixels and 64 of padding. A full
            // picture is 1344 * 480 = 645120 bytes, and this one reports 643776. Frame 4 reports
            // 645121, one byte too many.
            if (n == 1)
                f.bytesUsed = 1344 * 479; // short of the last row
            else if (n == 2)
                f.flags = V4L2_BUF_FLAG_ERROR;
            else if (n == 3)
                f.bytesUsed = 0;
            else if (n == 4)
                f.bytesUsed = 1344 * 480 + 1;
            return f;
        };
        VideoDeviceError error;
        auto device = IV4l2Device::open(FakeUvcDriver::kCameraA, &error);
        QVERIFY(device);
        // The mode is fixed before start(), because the buffers are sized for the format in force
        // when they are requested.
        QCOMPARE(device->setMode({ kFourccYuyv, QSize(640, 480), 30 }), VideoDeviceError::Ok);
        QCOMPARE(device->start(), VideoDeviceError::Ok);
        QVERIFY(device->eventFd() >= 0);
        VideoBuffer buffer;
        // WouldBlock is also what dequeue() gives when a wake brought only a damaged buffer, so
        // the loop waits again on it and stops on any other result. The limit of 1000 wakes ends
        // the loop if no good frame ever comes.
        VideoDeviceError got = VideoDeviceError::WouldBlock;
        for (int wakes = 0; wakes < 1000 && got == VideoDeviceError::WouldBlock; ++wakes) {
            pollfd p { device->eventFd(), POLLIN, 0 };
            QVERIFY(::poll(&p, 1, 5000) == 1); // the node's readiness, as the camera thread waits
            got = device->dequeue(&buffer);
        }
        QCOMPARE(got, VideoDeviceError::Ok);
        // The sequence number is the driver's own count, so 5 shows that the four damaged frames
        // were passed over and not merely renumbered.
        QCOMPARE(buffer.sequence, std::uint64_t(5));
        // The driver's padded row length must reach the decoder; with 1280 each row would start 64
        // bytes further off than the one before.
        QCOMPARE(buffer.stride, 1344);
        QCOMPARE(buffer.size, QSize(640, 480));
        MjpegDecoder mjpeg;
        const QImage picture = FrameDecoder::decode(mjpeg, buffer);
        QCOMPARE(picture.size(), QSize(640, 480));
        // Column 100 is even, so columns 100 and 101 form one YUYV pair and share their U and V
        // samples.
        QCOMPARE(qGray(picture.pixel(100, 10)), qGray(picture.pixel(101, 10))); // one macro-pixel
        // Given back only after decoding, since the driver may refill the memory from this point
        // on.
        device->requeue(buffer);
        QCOMPARE(device->stop(), VideoDeviceError::Ok);
        // Checked while the device object still exists, so it is stop() and not the destructor
        // that has to unmap the buffers.
        QCOMPARE(m_driver->mappedCount(), 0);
    }

    // A 1280x720 session through the main back end: exact sizes, Huffman-less MJPEG, a cut
    // short JPEG dropped; on close every buffer is unmapped and freed before the node closes.
    void session720()
    {
        m_driver->frames = [](int n, std::uint32_t format, const QSize &size) {
            FakeFrame f;
            f.bytes = FakeUvcDriver::validFrame(format, size, n);
            // Half a JPEG has lost its end. Waiting for eight previews carries the session past
            // frame 6, which shows that a dropped frame does not stop the stream.
            if (n == 6)
                f.bytes.truncate(f.bytes.size() / 2);
            return f;
        };
        IAVFoundationThread camera;
        QSignalSpy previews(&camera, &IAbstractCamera::sgPreviewImage);
        QCOMPARE(openThread(camera, FakeUvcDriver::kCameraA, QSize(1280, 720)), 0);
        QTRY_VERIFY_WITH_TIMEOUT(previews.count() >= 8, kHangMs);
        for (const QList<QVariant> &args : qAsConst(previews))
            QCOMPARE(args.first().value<QImage>().size(), QSize(1280, 720));
        // Closed before the calls are read, so that the list holds the whole teardown.
        camera.closeCamera();

        const QStringList calls = m_driver->calls();
        QCOMPARE(calls.first(), QString("open /dev/video0"));
        const int fmt = indexOf(calls, "S_FMT MJPG 1280x720");
        QVERIFY(fmt > 0);
        // The search starts at S_FMT, and a missing call gives -1, so this fails both when S_PARM
        // is absent and when it only came earlier.
        QVERIFY(indexOf(calls, "S_PARM 30", fmt) > fmt);
        const int on = indexOf(calls, "STREAMON", fmt);
        QVERIFY(indexOf(calls, "REQBUFS 4", fmt) < on);
        const int off = calls.lastIndexOf("STREAMOFF");
        QVERIFY(off > on);
        // Compares everything after the last STREAMOFF up to the end of the list, so an extra or
        // missing call fails too. The four unmaps match the four buffers requested.
        QCOMPARE(calls.mid(off + 1),
                 (QStringList { "munmap", "munmap", "munmap", "munmap", "REQBUFS 0", "close" }));
        QCOMPARE(m_driver->mappedCount(), 0);
    }

    // Busy at each set-up step gives code 1; an unplug at frame 20 and a stream that falls
    // silent give code 3 once.
    void faults_data()
    {
        QTest::addColumn<QString>("busyAt");
        QTest::addColumn<int>("unplugAt");
        QTest::addColumn<int>("silentAfter");
        QTest::addColumn<int>("hangUpAt");
        QTest::addColumn<int>("code");
        // In the number columns 0 means that the fault is not used.
        QTest::newRow("busy at S_FMT") << "S_FMT" << 0 << 0 << 0 << 1;
        QTest::newRow("busy at REQBUFS") << "REQBUFS" << 0 << 0 << 0 << 1;
        QTest::newRow("busy at STREAMON") << "STREAMON" << 0 << 0 << 0 << 1;
        QTest::newRow("unplugged at frame 20") << "" << 20 << 0 << 0 << 3;
        // The last good frame is 10; silence starts with frame 11.
        QTest::newRow("silent after frame 10") << "" << 0 << 10 << 0 << 3;
        QTest::newRow("hang-up at frame 15") << "" << 0 << 0 << 15 << 3;
    }
    void faults()
    {
        QFETCH(QString, busyAt);
        QFETCH(int, unplugAt);
        QFETCH(int, silentAfter);
        QFETCH(int, hangUpAt);
        QFETCH(int, code);
        // Rows without a busy step leave failAt untouched, so set-up succeeds and the fault comes
        // from the frames.
        if (!busyAt.isEmpty())
            m_driver->failAt[busyAt] = EBUSY;
        // Captured by value, because the driver calls this function later, while frames are being
        // delivered.
        m_driver->frames = [=](int n, std::uint32_t format, const QSize &size) {
            FakeFrame f;
            // Frames count from 1, so an unused 0 never equals n. silentAfter needs its own test
            // for zero, since n > 0 would hold for each frame and silence the stream from the
            // start.
            if (n == unplugAt)
                f.kind = FakeFrame::Unplug;
            else if (n == hangUpAt)
                f.kind = FakeFrame::HangUp;
            else if (silentAfter && n > silentAfter)
                f.kind = FakeFrame::Silence;
            else
                f.bytes = FakeUvcDriver::validFrame(format, size, n);
            return f;
        };
        IAVFoundationThread camera;
        // openThread() is not used here because it returns only the first result, and in the later
        // faults a successful open may report before the error does.
        QSignalSpy result(&camera, &IAbstractCamera::sgResult);
        camera.setResolution({ QSize(640, 480), QSize(640, 480), 0 });
        camera.openCamera(FakeUvcDriver::kCameraA, false);
        QTRY_VERIFY_WITH_TIMEOUT(
            !result.isEmpty() && result.last().first().value<IResult>().code == code, kHangMs);
        // Taken before closing, so the next check shows that closeCamera() adds no result of its
        // own.
        const int count = result.count();
        camera.closeCamera();
        QCOMPARE(result.count(), count);
        // Counts only the expected code, so an earlier result with another code does not disturb
        // the check for exactly one.
        int codes = 0;
        for (const QList<QVariant> &args : qAsConst(result))
            codes += args.first().value<IResult>().code == code;
        QCOMPARE(codes, 1);
        // A hang-up or unplug is reported at once, without the stall restart.
        if (hangUpAt || unplugAt)
            QCOMPARE(m_driver->calls().count("STREAMON"), 1);
        // Holds for the set-up faults as well: a failure halfway through must still unmap what was
        // mapped and close the node.
        QCOMPARE(m_driver->mappedCount(), 0);
        QCOMPARE(m_driver->calls().last(), QString("close"));
    }

    // A live change to 1920x1080: the stream is torn down (off, unmapped, freed) before the
    // new format is set, and frames come at the new size.
    void liveModeChange()
    {
        IAVFoundationThread camera;
        QSignalSpy previews(&camera, &IAbstractCamera::sgPreviewImage);
        QCOMPARE(openThread(camera, FakeUvcDriver::kCameraA, QSize(640, 480)), 0);
        // Makes sure the stream is running before the change, and that previews.last() below has
        // an element to read.
        QTRY_VERIFY_WITH_TIMEOUT(!previews.isEmpty(), kHangMs);
        // From here on the list holds only the calls of the change, so the first STREAMOFF found
        // belongs to it.
        m_driver->clearCalls();
        QVERIFY(camera.setResolution({ QSize(1920, 1080), QSize(1920, 1080), 0 }));
        // Frames of the old size may still arrive after the request, so the newest preview is
        // checked until it has the new size.
        QTRY_VERIFY_WITH_TIMEOUT(
            previews.last().first().value<QImage>().size() == QSize(1920, 1080), kHangMs);
        const QStringList calls = m_driver->calls();
        const int off = indexOf(calls, "STREAMOFF");
        const int freed = indexOf(calls, "REQBUFS 0", off);
        QVERIFY(off >= 0);
        QCOMPARE(calls.mid(off + 1, 4), (QStringList { "munmap", "munmap", "munmap", "munmap" }));
        // The four unmaps take the places off + 1 to off + 4, so freeing comes at off + 5. A V4L2
        // driver answers S_FMT with EBUSY while buffers are allocated, which is why the order
        // matters.
        QCOMPARE(freed, off + 5);
        // value() gives an empty string past the end of the list, so a missing call fails the
        // comparison instead of ending the program.
        QCOMPARE(calls.value(freed + 1), QString("S_FMT MJPG 1920x1080"));
        camera.closeCamera();
    }

    // Ranges as the driver gives them; a control the camera lacks reads false; lamp and
    // laser through an armed capture in order.
    void controls()
    {
        // Removed for the whole fake driver: camera B reports the control as unsupported below,
        // and setFocus() on camera A fails later.
        m_driver->removeControl(V4L2_CID_FOCUS_ABSOLUTE);
        VideoDeviceError error;
        auto device = IV4l2Device::open(FakeUvcDriver::kCameraB, &error);
        QVERIFY(device);
        VideoControlRange range;
        QCOMPARE(device->controlRange(VideoControl::Brightness, &range), VideoDeviceError::Ok);
        QCOMPARE(range.minimum, -64);
        QCOMPARE(range.maximum, 64);
        QCOMPARE(device->controlRange(VideoControl::ExposureAbsolute, &range),
                 VideoDeviceError::Ok);
        QCOMPARE(range.defaultValue, 250);
        QCOMPARE(device->controlRange(VideoControl::FocusAbsolute, &range),
                 VideoDeviceError::NotSupported);
        // A value outside the range is refused with an error; it is not clamped to the nearest
        // limit.
        QCOMPARE(device->setControl(VideoControl::Contrast, 200),
                 VideoDeviceError::Io); // out of range
        // The automatic exposure item is the one the menu offers.
        QCOMPARE(device->setControl(VideoControl::ExposureAuto, kExposureAuto),
                 VideoDeviceError::Ok);
        QCOMPARE(m_driver->controlValue(V4L2_CID_EXPOSURE_AUTO),
                 int(V4L2_EXPOSURE_APERTURE_PRIORITY));
        // Camera B is closed before the thread opens camera A.
        device.reset();

        IAVFoundationThread camera;
        QSignalSpy captures(&camera, &IAbstractCamera::sgCaptureImage);
        QCOMPARE(openThread(camera, FakeUvcDriver::kCameraA, QSize(640, 480)), 0);
        QVERIFY(!camera.setFocus(100));
        QVERIFY(camera.setBrightness(10));
        QCOMPARE(m_driver->controlValue(V4L2_CID_BRIGHTNESS), 10);
        QVERIFY(camera.brightnessControl(true));
        // Drops the S_CTRL calls made by the setters above, so only those of the capture remain.
        m_driver->clearCalls();
        camera.captureImage(true);
        QVERIFY(captures.wait(kHangMs));
        // Read as soon as the picture has arrived, so the controls must all have been written by
        // then.
        QStringList controlCalls = m_driver->calls().filter("S_CTRL");
        const QString exposure = QString::number(V4L2_CID_EXPOSURE_AUTO);
        const QString focus = QString::number(V4L2_CID_FOCUS_AUTO);
        // Exposure goes to 1, manual, and back to 3, aperture priority; then autofocus is switched
        // on.
        QCOMPARE(controlCalls,
                 (QStringList { "S_CTRL " + exposure + " 1", "S_CTRL " + exposure + " 3",
                                "S_CTRL " + focus + " 1" }));
        camera.closeCamera();
    }

    // The real system calls: /dev/null is no camera, a missing node is not found.
    void realSyscalls()
    {
        // Without the fake the device layer uses the real system calls. The later reset() in
        // cleanup() then works on an empty pointer, which does nothing.
        m_driver.reset();
        VideoDeviceError error = VideoDeviceError::Ok;
        // /dev/null can be opened, but it answers the V4L2 query with ENOTTY, which becomes
        // NotSupported.
        QVERIFY(!IV4l2Device::open("/dev/null", &error));
        QCOMPARE(error, VideoDeviceError::NotSupported);
        QVERIFY(!IV4l2Device::open("/dev/video-missing-pallarix", &error));
        QCOMPARE(error, VideoDeviceError::NotFound);
        // probe() returns the plain errno value, not a VideoDeviceError, and accepts a null
        // pointer when the caller wants no details.
        QCOMPARE(V4l2Devices::probe("/dev/null", nullptr), ENOTTY);
    }
};

QTEST_MAIN(TestV4l2Device)
#include "tst_iv4l2device.moc"
