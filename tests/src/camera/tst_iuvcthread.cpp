// The libuvc back end: real libuvc for opening and listing (no camera is attached here), the
// frame handler on hand-made uvc_frames, the descriptor steps on hand-made descriptor lists,
// and the descriptor dump parser on text fixtures.

#include "../testtime.h"
#include "camera/uvc/iuvcapi.h"
#include "camera/uvc/iuvcthread.h"
#include "platform/v4l2/v4l2system.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <vector>

namespace {

// Exercises the libuvc back end mostly without a device. setStreamState() puts a camera in its
// streaming state, hand-made frames go straight into uvccallbackfun2(), and the outcome is read
// from captureImage(false), which returns the last kept frame, or from the signals. Register
// writes and stream restarts are replaced by lambdas, so the capture sequence and the watchdog run
// on the test's own frames. Previews and register writes are delivered through the event loop, so
// a test must let it run before checking them. The format, size and dump parsing steps are
// compared with lists written out as text.
QMutex g_logLock;
// Touched only under g_logLock, since the camera's thread logs while the test thread reads.
QStringList g_log;

// Qt calls the handler on whichever thread logs, hence the lock. Only the text is kept, as the
// checks search for nothing else.
void captureLog(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    QMutexLocker locker(&g_logLock);
    g_log << msg;
}

QString logText()
{
    QMutexLocker locker(&g_logLock);
    return g_log.join(QLatin1Char('\n'));
}

int clamp8(int v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// The studio-range BT.601 integer formula, one pixel.
QRgb yuvPixel(int y, int u, int v)
{
    // The 128 added to c is half of 256, so the later shift by 8 rounds to nearest in all three
    // channels. Neutral black, y = 16, gives 128 >> 8 = 0, and white, y = 235, gives 65390 >> 8 =
    // 255.
    const int c = 298 * (y - 16) + 128, d = u - 128, e = v - 128;
    // Clamping follows the shift because inputs outside the studio range overshoot: y = 255 with
    // neutral chroma gives 71350 >> 8 = 278, held to 255.
    return qRgba(clamp8((c + 409 * e) >> 8), clamp8((c - 100 * d - 208 * e) >> 8),
                 clamp8((c + 516 * d) >> 8), 255);
}

// A YUYV frame of w x h with rows of step bytes; the luma ramps, chroma per row.
std::vector<unsigned char> yuyvBytes(int w, int h, int step, quint32 seed)
{
    // Bytes past w * 2 in a row keep 0xEE, so a decoder that ignores the step reads padding as
    // pixels and fails the comparison.
    std::vector<unsigned char> data(size_t(step) * h, 0xEE);
    quint32 s = seed;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 2; ++x) {
            // A linear congruential generator that wraps modulo 2^32 in unsigned arithmetic, so
            // the same seed gives the same frame on each run.
            s = s * 1664525u + 1013904223u;
            // The top byte is taken because the low bits of such a generator repeat after short
            // periods.
            data[size_t(y) * step + x] = (s >> 24) & 0xFF;
        }
    return data;
}

// The frame borrows the vector's memory, so the vector must outlive it and must not be resized
// while it is in use. The used count is separate from the buffer's size so that a test can
// announce a short frame.
uvc_frame_t makeFrame(std::vector<unsigned char> &bytes, int w, int h, int step,
                      uvc_frame_format format, size_t used)
{
    uvc_frame_t f {};
    f.data = bytes.data();
    f.data_bytes = used;
    f.width = uint32_t(w);
    f.height = uint32_t(h);
    f.step = size_t(step);
    f.frame_format = format;
    return f;
}

// A grey YUYV frame of luma y: decodes to a uniform picture whose colour tells frames apart.
uvc_frame_t greyFrame(std::vector<unsigned char> &bytes, int w, int h, int luma)
{
    // Chroma 128 is neutral, so filling with it first leaves just the luma to write. The assign
    // may move the buffer, which ends the use of a frame made from it earlier.
    bytes.assign(size_t(w) * h * 2, 128);
    // In YUYV the even bytes are luma, in the order Y U Y V.
    for (size_t i = 0; i < bytes.size(); i += 2)
        bytes[i] = (unsigned char)luma;
    return makeFrame(bytes, w, h, w * 2, UVC_FRAME_FORMAT_YUYV, bytes.size());
}

// Owns the storage of a hand-made libuvc descriptor list. The links point into its own two
// vectors, so a copy would still refer to the original, and the object must live as long as a
// descriptor taken from it.
struct Descriptors
{
    std::vector<uvc_frame_desc_t> frames;
    std::vector<uvc_format_desc_t> formats;

    // formats: subtype and sizes with default intervals.
    void build(const QList<QPair<uvc_vs_desc_subtype, QList<QPair<QSize, uint32_t>>>> &spec)
    {
        // Both vectors get their final size before a pointer is taken, since growing them later
        // would leave the links dangling.
        size_t total = 0;
        for (const auto &f : spec)
            total += size_t(f.second.size());
        frames.assign(total, uvc_frame_desc_t {});
        formats.assign(size_t(spec.size()), uvc_format_desc_t {});
        // k runs on across the formats, because the frames of all formats lie one after another in
        // a single vector.
        size_t k = 0;
        for (int i = 0; i < spec.size(); ++i) {
            uvc_format_desc_t &fmt = formats[size_t(i)];
            fmt.bDescriptorSubtype = spec[i].first;
            // A null next ends the list. The prev links stay null, so the list can be walked
            // forwards only.
            fmt.next = i + 1 < spec.size() ? &formats[size_t(i) + 1] : nullptr;
            // A format without sizes gets null: &frames[k] would be the next format's first frame,
            // or lie past the end for the last format.
            fmt.frame_descs = spec[i].second.isEmpty() ? nullptr : &frames[k];
            for (int j = 0; j < spec[i].second.size(); ++j, ++k) {
                frames[k].wWidth = uint16_t(spec[i].second[j].first.width());
                frames[k].wHeight = uint16_t(spec[i].second[j].first.height());
                frames[k].dwDefaultFrameInterval = spec[i].second[j].second;
                frames[k].parent = &fmt;
                // The chain stops at the format's own last frame, although the next format's
                // frames follow directly in memory.
                frames[k].next = j + 1 < spec[i].second.size() ? &frames[k + 1] : nullptr;
            }
        }
    }
};

// One string such as "640x480@30 1280x720@15" checks sizes, rates and order in a single
// comparison, and a failure prints both lists whole.
QString sizes(const QList<CameraResolution> &list)
{
    QStringList out;
    for (const CameraResolution &r : list)
        out << QStringLiteral("%1x%2@%3").arg(r.size.width()).arg(r.size.height()).arg(r.fps);
    return out.join(QLatin1Char(' '));
}

// Must name the same file that analysisFile() reads. The directory depends on the application's
// name, so it is asked for at run time.
QString dumpPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
        + QStringLiteral("/other/zkcamerainfo");
}

} // namespace

// Each test builds its own camera, so nothing carries over between them except process-wide state:
// the message handler, the sysfs root and the dump file. A test that changes one of these also
// puts it back or clears it.
class TestIUvcThread : public QObject
{
    Q_OBJECT
private slots:
    void openMissingDeviceFailsCleanly();
    void uvcListsNoCamera();
    void usbVideoDevicesFromSysfs();
    void yuyvFrames_data();
    void yuyvFrames();
    void mjpegFrame();
    void mirroring_data();
    void mirroring();
    void armedCaptureWritesRegisters();
    void armedCaptureWaitsForSlowFrames();
    void stillTakesNextFrame();
    void silenceWatchdog_data();
    void silenceWatchdog();
    void descriptorResolutions();
    void chooseResolution_data();
    void chooseResolution();
    void exposureDefault();
    void setResolutionBeforeOpen();
    void setResolutionRefusesUnofferedSize();
    void analysisFile_data();
    void analysisFile();
    void analysisFileMissing();
    void hardware();
};

void TestIUvcThread::openMissingDeviceFailsCleanly()
{
    g_log.clear();
    // The handler is process-wide, so the previous one is kept and put back after the camera is
    // gone.
    QtMessageHandler previous = qInstallMessageHandler(captureLog);
    {
        // The inner block destroys the camera while the handler is still installed, so messages
        // from the close and the destructor are captured as well.
        IUvcThread camera;
        QSignalSpy result(&camera, &IAbstractCamera::sgResult);
        // The id is product first, then vendor: 1234 must show up as the pid in the log and ffff
        // as the vid.
        camera.openCamera(QStringLiteral("1234:ffff"), true);
        // The camera's thread may answer before a wait() would start.
        QTRY_VERIFY_WITH_TIMEOUT(!result.isEmpty(), kHangMs);
        QCOMPARE(result.first().first().value<IResult>().code, 1);
        camera.closeCamera();
    }
    qInstallMessageHandler(previous);
    const QString log = logText();
    QVERIFY2(log.contains(QLatin1String("not find camera device: pid=1234")), qPrintable(log));
    QVERIFY(log.contains(QLatin1String("vid=ffff")));
    QVERIFY(log.contains(QLatin1String("uvc exited")));
}

// Holds only on a machine with no UVC camera attached, since the listing goes to the real bus.
void TestIUvcThread::uvcListsNoCamera()
{
    QVERIFY(IUvcApi::uvcCameraDevices().isEmpty());
}

void TestIUvcThread::usbVideoDevicesFromSysfs()
{
    // A camera (video interfaces, whose node libuvc has detached), a keyboard and a hub.
    QTemporaryDir sys;
    QVERIFY(sys.isValid());
    auto write = [&](const QString &dir, const char *name, const QByteArray &value) {
        QVERIFY(QDir().mkpath(sys.filePath(dir)));
        QFile f(sys.filePath(dir + QLatin1Char('/') + QLatin1String(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Sysfs values end with a newline, so the listing has to trim what it reads.
        f.write(value + '\n');
    };
    const QString base = QStringLiteral("bus/usb/devices/");
    // Written in upper case on purpose: the id expected below has 046d, so the listing must lower
    // the case.
    write(base + "1-2", "idVendor", "046D");
    write(base + "1-2", "idProduct", "0825");
    write(base + "1-2", "product", "Document Camera");
    write(base + "1-2", "serial", "A1");
    // Two interfaces of the video class 0e on one device must still give one camera, not two.
    write(base + "1-2:1.0", "bInterfaceClass", "0e");
    write(base + "1-2:1.1", "bInterfaceClass", "0e");
    write(base + "1-3", "idVendor", "046d");
    write(base + "1-3", "idProduct", "c31c");
    write(base + "1-3:1.0", "bInterfaceClass", "03");
    write(base + "usb1", "idVendor", "1d6b");
    write(base + "usb1", "idProduct", "0002");
    write(base + "usb1:1.0", "bInterfaceClass", "09");
    V4l2System::setSysfsRoot(sys.path());
    const QList<ICameraInfo> cameras = IUvcApi::usbVideoDevices();
    // Reset before the checks, because a failing QCOMPARE returns at once and hardware() later
    // lists devices in the same process.
    V4l2System::setSysfsRoot(QString());
    QCOMPARE(cameras.size(), 1);
    QCOMPARE(cameras[0].index, 0);
    // The product id comes first, the reverse of the usual vendor:product order.
    QCOMPARE(cameras[0].deviceId, QStringLiteral("0825:046d"));
    QCOMPARE(cameras[0].name, QStringLiteral("Document Camera"));
    QCOMPARE(cameras[0].serialNumber, QStringLiteral("A1"));
}

void TestIUvcThread::yuyvFrames_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("step");
    // Bytes withheld from the frame's announced length. The buffer itself stays full size.
    QTest::addColumn<int>("shortBy");
    QTest::addColumn<bool>("decoded");
    QTest::newRow("tight rows") << 64 << 48 << 128 << 0 << true;
    // 62 pixels take 124 bytes of a 160-byte row, which leaves 36 bytes of padding to skip.
    QTest::newRow("padded rows") << 62 << 30 << 160 << 0 << true;
    // A full frame is 128 * 48 = 6144 bytes. One missing byte is enough to drop it.
    QTest::newRow("short frame dropped") << 64 << 48 << 128 << 1 << false;
    QTest::newRow("half a frame dropped") << 64 << 48 << 128 << 64 * 48 << false;
}

void TestIUvcThread::yuyvFrames()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, step);
    QFETCH(int, shortBy);
    QFETCH(bool, decoded);
    IUvcThread camera;
    // The state says 640x480 while the frames are far smaller, so the size check below shows that
    // the picture takes its size from the frame.
    camera.setStreamState(UVC_FRAME_FORMAT_YUYV, {}, { QSize(640, 480), QSize(640, 480), 30 });
    QSignalSpy preview(&camera, &IAbstractCamera::sgPreviewImage);
    std::vector<unsigned char> bytes = yuyvBytes(width, height, step, 7);
    uvc_frame_t frame = makeFrame(bytes, width, height, step, UVC_FRAME_FORMAT_YUYV,
                                  bytes.size() - size_t(shortBy));
    // Called on the test thread, so the frame has been handled by the time the call returns.
    camera.uvccallbackfun2(&frame);
    const QImage last = camera.captureImage(false);
    // No earlier frame exists, so a dropped one leaves the last picture null.
    QCOMPARE(!last.isNull(), decoded);
    if (!decoded)
        return;
    QCOMPARE(last.size(), QSize(width, height));
    QCOMPARE(last.format(), QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Two pixels share the four bytes Y0 U Y1 V. For x = 5 the pair starts at 5 / 2 * 4 =
            // 8 in the row, its luma is at byte 10, and U and V are at 9 and 11.
            const unsigned char *pair = &bytes[size_t(y) * step + size_t(x / 2) * 4];
            const QRgb want = yuvPixel(pair[(x % 2) * 2], pair[1], pair[3]);
            if (last.pixel(x, y) != want)
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
        }
    // The preview is queued, so the event loop must run before it is counted.
    QTRY_COMPARE_WITH_TIMEOUT(preview.count(), 1, kHangMs);
}

void TestIUvcThread::mjpegFrame()
{
    QImage scene(160, 120, QImage::Format_RGB32);
    for (int y = 0; y < scene.height(); ++y)
        for (int x = 0; x < scene.width(); ++x)
            scene.setPixel(x, y, qRgb(x * 255 / 159, y * 2, 90));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(scene.save(&buffer, "JPG", 90));
    IUvcThread camera;
    camera.setStreamState(UVC_FRAME_FORMAT_MJPEG, {}, { QSize(160, 120), QSize(160, 120), 30 });
    std::vector<unsigned char> bytes(jpeg.begin(), jpeg.end());
    // Compressed data has no rows, hence the step of 0.
    uvc_frame_t frame = makeFrame(bytes, 160, 120, 0, UVC_FRAME_FORMAT_MJPEG, bytes.size());
    camera.uvccallbackfun2(&frame);
    const QImage last = camera.captureImage(false);
    QCOMPARE(last.size(), scene.size());
    // The reference is decoded from the same JPEG bytes, not taken from the scene, so the
    // compression loss is in both pictures and only the decoders are compared.
    const QImage reference = QImage::fromData(jpeg).convertToFormat(QImage::Format_RGB32);
    // A stride of 7 does not divide JPEG's 8-pixel blocks, so the samples fall on varying
    // positions inside them.
    for (int y = 0; y < 120; y += 7)
        for (int x = 0; x < 160; x += 7) {
            const QRgb a = last.pixel(x, y), b = reference.pixel(x, y);
            // A difference of 3 per channel allows for two decoders rounding differently.
            QVERIFY(qAbs(qRed(a) - qRed(b)) <= 3 && qAbs(qGreen(a) - qGreen(b)) <= 3
                    && qAbs(qBlue(a) - qBlue(b)) <= 3);
        }
    // Cut short: dropped, the last frame stays.
    bytes.resize(bytes.size() / 2);
    // Shrinking the vector changed its size, so the frame is made again to announce the shorter
    // length.
    frame = makeFrame(bytes, 160, 120, 0, UVC_FRAME_FORMAT_MJPEG, bytes.size());
    // The flip is changed so that a picture kept from the damaged frame would be mirrored and
    // could not pass for the earlier one.
    camera.flip(FlipBoth);
    camera.uvccallbackfun2(&frame);
    QCOMPARE(camera.captureImage(false), last);
}

void TestIUvcThread::mirroring_data()
{
    QTest::addColumn<int>("mode");
    // The source pixel that must land at 0,0 of the picture. In an 8x8 frame a vertical flip
    // brings row 7 to the top, hence (0, 7).
    QTest::addColumn<QPoint>("topLeftFrom");
    QTest::newRow("none") << int(FlipNone) << QPoint(0, 0);
    QTest::newRow("vertical") << int(FlipVertical) << QPoint(0, 7);
    QTest::newRow("horizontal") << int(FlipHorizontal) << QPoint(7, 0);
    QTest::newRow("both") << int(FlipBoth) << QPoint(7, 7);
}

void TestIUvcThread::mirroring()
{
    QFETCH(int, mode);
    QFETCH(QPoint, topLeftFrom);
    IUvcThread camera;
    camera.setStreamState(UVC_FRAME_FORMAT_YUYV, {}, { QSize(8, 8), QSize(8, 8), 30 });
    camera.flip(FlipType(mode));
    std::vector<unsigned char> bytes = yuyvBytes(8, 8, 16, 3);
    uvc_frame_t frame = makeFrame(bytes, 8, 8, 16, UVC_FRAME_FORMAT_YUYV, bytes.size());
    camera.uvccallbackfun2(&frame);
    // For (7, 7) the pair starts at 7 * 16 + 3 * 4 = 124, with the luma at byte 126 and the chroma
    // at 125 and 127.
    const unsigned char *pair
        = &bytes[size_t(topLeftFrom.y()) * 16 + size_t(topLeftFrom.x() / 2) * 4];
    QCOMPARE(camera.captureImage(false).pixel(0, 0),
             yuvPixel(pair[(topLeftFrom.x() % 2) * 2], pair[1], pair[3]));
}

void TestIUvcThread::armedCaptureWritesRegisters()
{
    IUvcThread camera;
    QList<QPair<int, int>> writes;
    QList<int> writtenAfterFrame;
    // Declared outside the loop so that the writer lambda can record which frame was current when
    // a write ran.
    int frameNo = 0;
    camera.registerWriter = [&](int reg, int value) {
        writes << qMakePair(reg, value);
        writtenAfterFrame << frameNo;
        return 0;
    };
    camera.setStreamState(UVC_FRAME_FORMAT_YUYV, {}, { QSize(16, 8), QSize(16, 8), 30 });
    QSignalSpy captured(&camera, &IAbstractCamera::sgCaptureImage);
    // An armed capture returns null at once. The picture comes later through sgCaptureImage.
    QVERIFY(camera.captureImage(true).isNull());
    std::vector<unsigned char> bytes;
    // One frame more than the capture needs, to show that the seventh causes neither another write
    // nor another picture.
    for (frameNo = 1; frameNo <= 7; ++frameNo) {
        // Luma rises by 20 a frame, 40 for the first and 140 for the sixth, so the colour of the
        // shot tells which frame it came from.
        uvc_frame_t frame = greyFrame(bytes, 16, 8, 20 + frameNo * 20);
        camera.uvccallbackfun2(&frame);
        // Register writes are queued out of the callback; run them before the next frame.
        QCoreApplication::processEvents();
    }
    const QList<QPair<int, int>> want = { { 112, 1 }, { 114, 1 }, { 112, 0 }, { 114, 0 } };
    QCOMPARE(writes, want);
    // The pair is switched on after the first frame and off after the sixth.
    QCOMPARE(writtenAfterFrame, (QList<int> { 1, 1, 6, 6 }));
    QCOMPARE(captured.count(), 1);
    const QImage shot = captured.first().first().value<QImage>();
    // Luma 140 with neutral chroma becomes grey 37080 >> 8 = 144.
    QCOMPARE(shot.pixel(0, 0), yuvPixel(20 + 6 * 20, 128, 128));
}

// A camera slower than the still's time for the capture's six frames is waited for; a silent
// one fails the capture the still's time after its last frame.
void TestIUvcThread::armedCaptureWaitsForSlowFrames()
{
    IUvcThread camera;
    camera.registerWriter = [](int, int) { return 0; };
    camera.setStreamState(UVC_FRAME_FORMAT_YUYV, {}, { QSize(16, 8), QSize(16, 8), 30 });
    QSignalSpy captured(&camera, &IAbstractCamera::sgCaptureImage);
    std::vector<unsigned char> bytes;
    // The slow camera: a frame every 700 ms, each brighter than the last.
    int sent = 0;
    // Stays -1 if no capture signal comes, which cannot be mistaken for a frame count.
    int sentAtCapture = -1;
    // Notes the count at the moment of the signal, since more frames could be sent before the wait
    // below returns.
    connect(&camera, &IAbstractCamera::sgCaptureImage, this, [&] { sentAtCapture = sent; });
    QTimer slow;
    connect(&slow, &QTimer::timeout, this, [&] {
        ++sent;
        uvc_frame_t frame = greyFrame(bytes, 16, 8, 20 + sent * 20);
        camera.uvccallbackfun2(&frame);
    });
    QElapsedTimer spent;
    spent.start();
    QVERIFY(camera.captureImage(true).isNull());
    // Six frames at 700 ms take about 4.2 s. The timer fires inside the event loop that wait()
    // runs.
    slow.start(700);
    QVERIFY(captured.wait(kHangMs));
    slow.stop();
    // The sixth frame made the picture, though the six took longer than the still's time.
    QCOMPARE(sentAtCapture, 6);
    QCOMPARE(captured.count(), 1);
    // Guards the scenario itself: had the six frames fitted into the still's time, the test would
    // not show that a slow camera is waited for.
    QVERIFY(spent.elapsed() > IUvcThread::kStillTimeoutMs);
    QCOMPARE(captured.first().first().value<QImage>().pixel(0, 0), yuvPixel(140, 128, 128));

    // One frame a second into the capture, then none: the still's time counts from that frame.
    captured.clear();
    // Left unstarted until the single frame is sent, so isValid() below also proves that the frame
    // came before the capture failed.
    QElapsedTimer silent;
    QTimer::singleShot(1000, this, [&] {
        uvc_frame_t frame = greyFrame(bytes, 16, 8, 40);
        camera.uvccallbackfun2(&frame);
        silent.start();
    });
    QVERIFY(camera.captureImage(true).isNull());
    QVERIFY(captured.wait(kHangMs));
    QVERIFY(silent.isValid());
    // A null picture is how a failed capture is reported.
    QVERIFY(captured.first().first().value<QImage>().isNull());
    // Not before the still's time after the frame (a coarse timer may fire 5 % early).
    QVERIFY2(silent.elapsed() >= IUvcThread::kStillTimeoutMs * 95 / 100,
             qPrintable(QString::number(silent.elapsed())));
}

// The first three columns script the camera: whether frames stop, whether they come back once a
// restart is asked for, and what the restart call returns. The last two are the expected outcome.
void TestIUvcThread::silenceWatchdog_data()
{
    QTest::addColumn<bool>("stops");
    QTest::addColumn<bool>("resumes");
    QTest::addColumn<bool>("restartWorks");
    QTest::addColumn<int>("restarts");
    QTest::addColumn<bool>("lost");
    // clang-format off
    QTest::newRow("frames flow")          << false << false << true  << 0 << false;
    QTest::newRow("resumes after restart") << true << true  << true  << 1 << false;
    QTest::newRow("silent after restart") << true  << false << true  << 1 << true;
    QTest::newRow("restart fails")        << true  << false << false << 1 << true;
    // clang-format on
}

// A stream that goes silent is restarted once and, silent still (or not restarting), reported
// lost once; a lost camera hands out no picture: no last frame, null still and capture.
void TestIUvcThread::silenceWatchdog()
{
    QFETCH(bool, stops);
    QFETCH(bool, resumes);
    QFETCH(bool, restartWorks);
    QFETCH(int, restarts);
    QFETCH(bool, lost);
    IUvcThread camera;
    camera.registerWriter = [](int, int) { return 0; };
    camera.setStreamState(UVC_FRAME_FORMAT_YUYV, {}, { QSize(16, 8), QSize(16, 8), 30 });
    std::vector<unsigned char> bytes;
    bool feeding = true;
    QTimer feeder;
    connect(&feeder, &QTimer::timeout, this, [&] {
        if (!feeding)
            return;
        uvc_frame_t frame = greyFrame(bytes, 16, 8, 120);
        camera.uvccallbackfun2(&frame);
    });
    feeder.start(20);
    int restarted = 0;
    // Stands in for restarting the stream. Frames flow again, or stay away, from the moment it is
    // called.
    camera.streamRestarter = [&] {
        ++restarted;
        feeding = resumes;
        return restartWorks;
    };
    QSignalSpy result(&camera, &IAbstractCamera::sgResult);
    QSignalSpy preview(&camera, &IAbstractCamera::sgPreviewImage);
    // Long beside the feeder's period, so that a busy machine's scheduling gaps are no stall.
    const int watchdogMs = 1000;
    camera.startWatchdog(watchdogMs);
    // The timer is found by its object name, so renaming it in the camera breaks this test.
    QTimer *watchdog = camera.findChild<QTimer *>(QStringLiteral("watchdog"));
    QVERIFY(watchdog);
    // Connected after the camera's own check: a tick counted here has been checked.
    QSignalSpy checks(watchdog, &QTimer::timeout);
    // Two checks with frames flowing must pass without a restart before the feed is stopped.
    QTRY_VERIFY_WITH_TIMEOUT(checks.count() >= 2, kHangMs);
    QCOMPARE(restarted, 0);
    QVERIFY(!camera.captureImage(false).isNull());
    feeding = !stops;
    if (lost)
        QTRY_COMPARE_WITH_TIMEOUT(result.count(), 1, kHangMs);
    else
        QTRY_COMPARE_WITH_TIMEOUT(restarted, restarts, kHangMs);
    // Counting starts afresh so that the next two checks are ones made after the outcome was
    // reached.
    checks.clear();
    QTRY_VERIFY_WITH_TIMEOUT(checks.count() >= 2, kHangMs); // two more checks: nothing more comes
    QCOMPARE(restarted, restarts);
    QCOMPARE(result.count(), lost ? 1 : 0);
    if (!lost) {
        QVERIFY(!camera.captureImage(false).isNull());
        return;
    }
    // A lost stream reports 3, which tells it apart from the 1 of a camera that could not be
    // opened.
    QCOMPARE(result.first().first().value<IResult>().code, 3);
    QVERIFY(camera.captureImage(false).isNull());
    QSignalSpy still(&camera, &IAbstractCamera::sgStillImage);
    QSignalSpy captured(&camera, &IAbstractCamera::sgCaptureImage);
    camera.stillCaptureImage(QSize(16, 8));
    QVERIFY(camera.captureImage(true).isNull());
    // Counted without running the event loop: a lost camera answers inside the call and does not
    // wait out the still's time.
    QCOMPARE(still.count(), 1);
    QVERIFY(still.first().first().value<QImage>().isNull());
    QCOMPARE(captured.count(), 1);
    QVERIFY(captured.first().first().value<QImage>().isNull());
    // Frames that still trickle in are not shown or kept; the loss is said once. A frame shown
    // would have come within the ten fed after it.
    preview.clear();
    int fed = 0;
    // Connected after the lambda that sends the frame. Qt calls receivers in the order of
    // connection, so a tick counted here has already delivered its frame.
    connect(&feeder, &QTimer::timeout, this, [&] { ++fed; });
    // The feed was off when the loss was reported, so it has to be turned on again to send the
    // late frames.
    feeding = true;
    QTRY_VERIFY_WITH_TIMEOUT(fed >= 10, kHangMs);
    QCOMPARE(preview.count(), 0);
    QVERIFY(camera.captureImage(false).isNull());
    QCOMPARE(result.count(), 1);
}

void TestIUvcThread::stillTakesNextFrame()
{
    IUvcThread camera;
    camera.setStreamState(UVC_FRAME_FORMAT_YUYV, {}, { QSize(8, 8), QSize(8, 8), 30 });
    // Mirroring is on so that the still can be seen to ignore it.
    camera.flip(FlipHorizontal);
    QSignalSpy still(&camera, &IAbstractCamera::sgStillImage);
    QSignalSpy preview(&camera, &IAbstractCamera::sgPreviewImage);
    camera.stillCaptureImage(QSize(8, 8));
    std::vector<unsigned char> bytes = yuyvBytes(8, 8, 16, 11);
    uvc_frame_t frame = makeFrame(bytes, 8, 8, 16, UVC_FRAME_FORMAT_YUYV, bytes.size());
    camera.uvccallbackfun2(&frame);
    // The signal comes from within the frame handler, so no wait is needed.
    QCOMPARE(still.count(), 1);
    const QImage picture = still.first().first().value<QImage>();
    QCOMPARE(picture.pixel(0, 0), yuvPixel(bytes[0], bytes[1], bytes[3])); // not mirrored
    camera.uvccallbackfun2(&frame); // the next frame previews again
    QCOMPARE(still.count(), 1);
    // One preview from two frames: the first went to the still instead.
    QTRY_COMPARE_WITH_TIMEOUT(preview.count(), 1, kHangMs);

    // No frame after the request: a null still once the wait is over.
    camera.stillCaptureImage(QSize(8, 8));
    // The extra 2 s leave room for a late timer on a busy machine.
    QVERIFY(still.wait(IUvcThread::kStillTimeoutMs + 2000));
    QVERIFY(still.last().first().value<QImage>().isNull());
}

void TestIUvcThread::descriptorResolutions()
{
    Descriptors both;
    // MJPEG stands second, so choosing it shows that the kind of format decides and not its place
    // in the list.
    both.build({ { UVC_VS_FORMAT_UNCOMPRESSED, { { QSize(640, 480), 333333 } } },
                 { UVC_VS_FORMAT_MJPEG,
                   { { QSize(1280, 720), 333333 },
                     { QSize(640, 480), 0 },
                     { QSize(1920, 1080), 666666 },
                     { QSize(640, 360), 333333 } } } });
    // Starts as the other format, so reading MJPEG back proves that chooseFormat() wrote it.
    uvc_frame_format format = UVC_FRAME_FORMAT_YUYV;
    const uvc_format_desc_t *chosen = IUvcThread::chooseFormat(both.formats.data(), &format);
    QCOMPARE(int(format), int(UVC_FRAME_FORMAT_MJPEG));
    QCOMPARE(chosen, &both.formats[1]);
    // Intervals are in units of 100 ns: 10000000 / 333333 gives 30 and 666666 gives 15, while the
    // zero interval falls back to 10. The list is ordered by width, and the two entries 640 wide
    // stay in the order given.
    QCOMPARE(sizes(IUvcThread::resolutionsOf(chosen)),
             QStringLiteral("640x480@10 640x360@30 1280x720@30 1920x1080@15"));

    Descriptors yuyvOnly;
    yuyvOnly.build({ { UVC_VS_FORMAT_UNCOMPRESSED, { { QSize(320, 240), 333333 } } },
                     { UVC_VS_FORMAT_UNCOMPRESSED, { { QSize(640, 480), 333333 } } } });
    // format still holds MJPEG from the call above, so YUYV here must have been written anew.
    chosen = IUvcThread::chooseFormat(yuyvOnly.formats.data(), &format);
    QCOMPARE(int(format), int(UVC_FRAME_FORMAT_YUYV));
    // Of two uncompressed formats the first is taken, and the sizes of the second are not merged
    // in.
    QCOMPARE(sizes(IUvcThread::resolutionsOf(chosen)), QStringLiteral("320x240@30"));
    QVERIFY(IUvcThread::resolutionsOf(nullptr).isEmpty());
}

void TestIUvcThread::chooseResolution_data()
{
    // The fields are size, real size and rate. The middle entry is offered as 2592x1944 but
    // streams at 1920x1080.
    const QList<CameraResolution> list = { { QSize(640, 480), QSize(640, 480), 30 },
                                           { QSize(2592, 1944), QSize(1920, 1080), 15 },
                                           { QSize(3264, 2448), QSize(3264, 2448), 10 } };
    QTest::addColumn<QList<CameraResolution>>("list");
    QTest::addColumn<CameraResolution>("current");
    QTest::addColumn<CameraResolution>("chosen");
    QTest::newRow("0x0 takes the last")
        << list << CameraResolution { QSize(0, 0), QSize(0, 0), 0 } << list.last();
    // Neither the size nor the rate matters once the size is not in the list.
    QTest::newRow("unknown takes the first")
        << list << CameraResolution { QSize(800, 600), QSize(800, 600), 25 } << list.first();
    // The two sizes change places against the list entry: size becomes the 1920x1080 to stream and
    // realSize the 2592x1944 asked for. The rate of 15 comes from the list, not from the request's
    // 0.
    QTest::newRow("enlarged entry streams at its real size")
        << list << CameraResolution { QSize(2592, 1944), QSize(2592, 1944), 0 }
        << CameraResolution { QSize(1920, 1080), QSize(2592, 1944), 15 };
}

void TestIUvcThread::chooseResolution()
{
    QFETCH(QList<CameraResolution>, list);
    QFETCH(CameraResolution, current);
    QFETCH(CameraResolution, chosen);
    const CameraResolution got = IUvcThread::chooseResolution(list, current);
    QCOMPARE(got.size, chosen.size);
    QCOMPARE(got.realSize, chosen.realSize);
    QCOMPARE(got.fps, chosen.fps);
}

void TestIUvcThread::exposureDefault()
{
    // The value equals (5000 - 1) * 0.42 = 2099.58, a share of the span without the minimum added
    // back. QCOMPARE allows a small relative error between doubles.
    QCOMPARE(IUvcThread::exposureDefault(1, 5000), 2099.58);
}

void TestIUvcThread::setResolutionBeforeOpen()
{
    IUvcThread camera;
    // False here means that nothing was applied to a device. The size is recorded all the same, as
    // the next check shows.
    QVERIFY(!camera.setResolution({ QSize(1280, 720), QSize(1280, 720), 30 }));
    QCOMPARE(camera.currentResolution().size, QSize(1280, 720));
    QVERIFY(!camera.setFocus(10));
    QVERIFY(!camera.setFocusAuto());
    QVERIFY(!camera.uvcLineControl(true));
}

// With the stream's list as the start-up leaves it, a size the camera does not offer is
// refused, and neither the stream nor the record changes; an offered one with no device open
// is only recorded for the open.
void TestIUvcThread::setResolutionRefusesUnofferedSize()
{
    IUvcThread camera;
    const CameraResolution current { QSize(1280, 720), QSize(1280, 720), 30 };
    camera.setStreamState(UVC_FRAME_FORMAT_MJPEG,
                          { { QSize(640, 480), QSize(640, 480), 30 },
                            current,
                            { QSize(3648, 2736), QSize(3264, 2448), 15 } },
                          current);
    // 3264x2448 is refused although an entry streams at it, because a request is matched against
    // the offered size, 3648x2736 there. QSize() covers an invalid request.
    for (const QSize &size : { QSize(800, 600), QSize(1920, 1080), QSize(3264, 2448), QSize() }) {
        QVERIFY2(!camera.setResolution({ size, size, 30 }),
                 qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
        QCOMPARE(camera.currentResolution().size, current.size);
    }
    // This also returns false, as no device is open, so only the recorded size distinguishes it
    // from a refusal.
    QVERIFY(!camera.setResolution({ QSize(640, 480), QSize(640, 480), 30 }));
    QCOMPARE(camera.currentResolution().size, QSize(640, 480));
}

void TestIUvcThread::analysisFile_data()
{
    const QByteArray frame1
        = "FrameDescriptor(1)\n\t\t\tsize: 1920x1080\n\t\t\tinterval[0]: 333333 = 1/30\n"
          "\t\t\tinterval[1]: 666666 = 1/15\n";
    const QByteArray frame2
        = "FrameDescriptor(2)\n\t\t\tsize: 1280x720\n\t\t\tinterval[0]: 333333 = 1/30\n"
          "\t\t\tinterval[1]: 666666 = 1/15\n";
    QTest::addColumn<QByteArray>("dump");
    QTest::addColumn<QString>("list");
    // Sizes from the sections before and after the MJPEG one must not appear. 1920x1080 comes
    // first in the dump but last in the list, which is ordered by width, while the rates of one
    // size keep their order.
    QTest::newRow("MJPEG section of two descriptors")
        << QByteArray(
               "UncompressedFormat(1)\n\t\t\tFrameDescriptor(1)\n\t\t\tsize: 640x480\n\t\t\t"
               "interval[0]: 333333 = 1/30\nMJPEGFormat(2) (MJPG)\n\t\t\t"
               + frame1 + frame2
               + "UncompressedFormat(3)\n\t\t\tFrameDescriptor(1)\n\t\t\tsize: 320x240\n\t\t\t"
                 "interval[0]: 1/30\n")
        << QStringLiteral("1280x720@30 1280x720@15 1920x1080@30 1920x1080@15");
    QTest::newRow("no (MJPG): from the start")
        << QByteArray(frame2 + frame1)
        << QStringLiteral("1280x720@30 1280x720@15 1920x1080@30 1920x1080@15");
    // Without the marker the whole text counts as a single descriptor.
    QTest::newRow("no FrameDescriptor: one descriptor")
        << QByteArray("size: 800x600\n\t\t\tinterval: 1/20\n") << QStringLiteral("800x600@20");
    // The first three descriptors fail on a zero width, a width that is too large and a height
    // that is not a number. In the fourth the rates 0, 999 and x are skipped one by one, and the
    // valid 25 after them is still read.
    QTest::newRow("bad numbers skipped")
        << QByteArray("FrameDescriptor\n\t\t\tsize: 0x600\n\t\t\tinterval: 1/30\n"
                      "FrameDescriptor\n\t\t\tsize: 99999x600\n\t\t\tinterval: 1/30\n"
                      "FrameDescriptor\n\t\t\tsize: 640xabc\n\t\t\tinterval: 1/30\n"
                      "FrameDescriptor\n\t\t\tsize: 640x480\n\t\t\tinterval: 1/0\n"
                      "\t\t\tinterval: 1/999\n\t\t\tinterval: 1/x\n\t\t\tinterval: 1/25\n")
        << QStringLiteral("640x480@25");
}

void TestIUvcThread::analysisFile()
{
    QFETCH(QByteArray, dump);
    QFETCH(QString, list);
    // The directory may not exist yet, and QFile does not create it.
    QVERIFY(QDir().mkpath(QFileInfo(dumpPath()).absolutePath()));
    QFile file(dumpPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(dump);
    // Closed so that the text is on disk before the camera reads it.
    file.close();
    IUvcThread camera;
    camera.analysisFile();
    QCOMPARE(sizes(camera.resolutions()), list);
    // Parsing also selects a resolution, the first of the ordered list.
    QCOMPARE(camera.currentResolution().size, camera.resolutions().first().size);
    QFile::remove(dumpPath());
}

void TestIUvcThread::analysisFileMissing()
{
    // Clears a dump left behind when a row of the previous test failed before its own removal.
    QFile::remove(dumpPath());
    IUvcThread camera;
    camera.setStreamState(UVC_FRAME_FORMAT_YUYV, { { QSize(8, 8), QSize(8, 8), 30 } },
                          { QSize(8, 8), QSize(8, 8), 30 });
    // With no dump to read, the current resolution is returned and the existing list stays as it
    // was.
    const CameraResolution r = camera.analysisFile();
    QCOMPARE(r.size, QSize(8, 8));
    QCOMPARE(sizes(camera.resolutions()), QStringLiteral("8x8@30"));
}

void TestIUvcThread::hardware()
{
    const QList<ICameraInfo> cameras = IUvcApi::usbVideoDevices();
    // QSKIP leaves the test at once, so cameras.first() below is not reached with an empty list.
    if (cameras.isEmpty())
        QSKIP("no USB video device attached (nothing under /sys/bus/usb/devices with class 0e)");
    IUvcThread camera;
    QSignalSpy result(&camera, &IAbstractCamera::sgResult);
    QSignalSpy preview(&camera, &IAbstractCamera::sgPreviewImage);
    camera.openCamera(cameras.first().deviceId, false);
    QTRY_VERIFY_WITH_TIMEOUT(!result.isEmpty(), kHangMs);
    const int code = result.first().first().value<IResult>().code;
    // A device that is present but cannot be opened is a matter of the machine's set-up, so it
    // skips and does not fail.
    if (code != 0)
        QSKIP("the USB video device could not be opened (permissions? docs/using.md has a udev "
              "rule)");
    QVERIFY(preview.wait(kHangMs));
    camera.setPreviewFlag(false);
    camera.closeCamera();
}

QTEST_MAIN(TestIUvcThread)
#include "tst_iuvcthread.moc"
