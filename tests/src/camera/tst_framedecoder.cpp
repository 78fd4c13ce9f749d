// Frame decoding (YUYV formula, Huffman-less MJPEG, damaged frames), the synthetic device's
// own frames, and the preview mailbox.

#include "../testtime.h"
#include "camera/framedecoder.h"
#include "camera/framemailbox.h"
#include "camera/synthetic/isyntheticcamera.h"
#include "cameratesthelpers.h"
#include "platform/ivideodevice.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <poll.h>

namespace {

// The next frame of a streaming device, waiting on its readiness.
bool nextFrame(IVideoDevice &device, VideoBuffer *buffer)
{
    for (int i = 0; i < 100; ++i) {
        pollfd p { device.eventFd(), POLLIN, 0 };
        if (::poll(&p, 1, 1000) <= 0)
            return false;
        const VideoDeviceError e = device.dequeue(buffer);
        if (e == VideoDeviceError::Ok)
            return true;
        if (e != VideoDeviceError::WouldBlock)
            return false;
    }
    return false;
}

std::unique_ptr<ISyntheticCamera> syntheticDevice(const QString &mode)
{
    SyntheticDeviceConfig config = SyntheticCameras::defaultConfig();
    config.modes = SyntheticCameras::parseModes(mode);
    return std::make_unique<ISyntheticCamera>(config);
}

} // namespace

class TestFrameDecoder : public QObject
{
    Q_OBJECT
private slots:
    // One pair of pixels per row, rows padded with bytes that must not be read as pixels.
    void yuyvFormula_data()
    {
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("u");
        QTest::addColumn<int>("v");
        QTest::addColumn<QColor>("rgb");
        // clang-format off
        QTest::newRow("black")       << 16  << 128 << 128 << QColor(0, 0, 0);
        QTest::newRow("white")       << 235 << 128 << 128 << QColor(255, 255, 255);
        QTest::newRow("mid grey")    << 126 << 128 << 128 << QColor(128, 128, 128);
        QTest::newRow("red")         << 82  << 90  << 240 << QColor(255, 1, 0);
        QTest::newRow("green")       << 145 << 54  << 34  << QColor(0, 255, 1);
        QTest::newRow("blue")        << 41  << 240 << 110 << QColor(0, 0, 255);
        QTest::newRow("clamped low") << 16  << 128 << 0   << QColor(0, 104, 0);
        // clang-format on
    }
    void yuyvFormula()
    {
        QFETCH(int, y);
        QFETCH(int, u);
        QFETCH(int, v);
        QFETCH(QColor, rgb);
        const int width = 4, height = 3, stride = 2 * width + 24;
        std::vector<unsigned char> bytes(std::size_t(stride) * height, 0xab);
        for (int r = 0; r < height; ++r)
            for (int pair = 0; pair < width / 2; ++pair) {
                unsigned char *p = bytes.data() + r * stride + 4 * pair;
                p[0] = uchar(y), p[1] = uchar(u), p[2] = uchar(y), p[3] = uchar(v);
            }
        const QImage image
            = FrameDecoder::decodeYuyv(bytes.data(), bytes.size(), QSize(width, height), stride);
        QCOMPARE(image.format(), QImage::Format_ARGB32);
        QCOMPARE(image.size(), QSize(width, height));
        for (int r = 0; r < height; ++r)
            for (int x = 0; x < width; ++x)
                QCOMPARE(QColor::fromRgba(image.pixel(x, r)), rgb);
        // A buffer one byte short of the last row is refused.
        QVERIFY(FrameDecoder::decodeYuyv(bytes.data(),
                                         std::size_t(stride) * (height - 1) + 2 * width - 1,
                                         QSize(width, height), stride)
                    .isNull());
    }

    // MJPEG frames without Huffman tables decode; damaged ones are dropped.
    void mjpegFrames()
    {
        auto device = syntheticDevice("MJPG 640x480@30");
        QVERIFY(device->start() == VideoDeviceError::Ok);
        VideoBuffer buffer;
        QVERIFY(nextFrame(*device, &buffer));
        QCOMPARE(buffer.fourcc, kFourccMjpeg);
        const QByteArray bytes(reinterpret_cast<const char *>(buffer.data), int(buffer.bytesUsed));
        QVERIFY(!bytes.contains(QByteArray("\xff\xc4", 2))); // no Huffman table segment
        QVERIFY(bytes.startsWith(QByteArray("\xff\xd8", 2)));

        MjpegDecoder decoder;
        const QImage image = FrameDecoder::decode(decoder, buffer);
        QCOMPARE(image.size(), QSize(640, 480));
        QCOMPARE(image.format(), QImage::Format_RGB32);
        QCOMPARE(CameraTest::frameNumber(image), 0);
        // The page (white paper) sits where the scene put it.
        const QVector<QPointF> corners = device->pageCorners(0);
        const QPointF centre = (corners[0] + corners[3]) / 2;
        QVERIFY(qGray(image.pixel(centre.toPoint() + QPoint(0, 40))) > 180);
        QVERIFY(qGray(image.pixel(20, 20)) < 110); // dark desk

        VideoBuffer cut = buffer;
        cut.bytesUsed = buffer.bytesUsed / 2;
        QVERIFY(FrameDecoder::decode(decoder, cut).isNull());
        VideoBuffer flagged = buffer;
        flagged.error = true;
        QVERIFY(FrameDecoder::decode(decoder, flagged).isNull());
        VideoBuffer small = buffer; // the header claims more than the mode
        small.size = QSize(320, 240);
        QVERIFY(FrameDecoder::decode(decoder, small).isNull());
        QVERIFY(!FrameDecoder::decode(decoder, buffer).isNull()); // the decoder recovers
    }

    // YUYV frames of the synthetic device decode to its scene, at its padded stride.
    void yuyvDevice()
    {
        auto device = syntheticDevice("YUYV 640x480@30");
        QVERIFY(device->start() == VideoDeviceError::Ok);
        VideoBuffer buffer;
        QVERIFY(nextFrame(*device, &buffer));
        QVERIFY(nextFrame(*device, &buffer));
        QVERIFY(buffer.stride > 2 * 640);
        MjpegDecoder decoder;
        const QImage image = FrameDecoder::decode(decoder, buffer);
        QCOMPARE(image.size(), QSize(640, 480));
        QCOMPARE(CameraTest::frameNumber(image), 1);
    }

    // The newest picture wins; one delivery at a time.
    void mailboxNewestWins()
    {
        QList<int> delivered;
        FrameMailbox box([&](const QImage &image) { delivered << image.text("n").toInt(); });
        std::unique_ptr<QThread> producer(QThread::create([&box] {
            for (int i = 0; i < 10; ++i) {
                QImage image(4, 4, QImage::Format_RGB32);
                image.setText("n", QString::number(i));
                box.put(image);
            }
        }));
        producer->start();
        producer->wait();
        QTRY_COMPARE_WITH_TIMEOUT(delivered.size(), 1, kHangMs);
        QCOMPARE(delivered.first(), 9);
        QCOMPARE(box.replaced(), 9);
        QImage late(4, 4, QImage::Format_RGB32);
        late.setText("n", "10");
        box.put(late);
        QTRY_COMPARE_WITH_TIMEOUT(delivered, QList<int>({ 9, 10 }), kHangMs);
    }
};

QTEST_MAIN(TestFrameDecoder)
#include "tst_framedecoder.moc"
