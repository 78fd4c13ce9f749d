// Control side of the WiFi camera client against a fake camera on loopback, and the reply
// framer under split, coalesced and corrupted streams.

#include "../../testtime.h"
#include "app/iappstate.h"
#include "fakecamera.h"

#include "ffmpeg/wifirtsp/iwifirtspthread.h"
#include "ffmpeg/wifirtsp/wifireplyframer.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <random>

namespace {

QByteArray hex(const char *h)
{
    return QByteArray::fromHex(h);
}

// The camera hands out this id as its first answer. The requests built here and the replies to
// them start with it, while a broadcast notice starts with 0f0f.
const QByteArray kId = hex("a1b2");
// The client's first bytes on a new connection, sent before it has an id.
const QByteArray kHello = hex("ffffffff");
QByteArray request(const char *header, const QByteArray &payload = {})
{
    return kId + hex(header) + payload;
}
// These four requests have 8 bytes each (2 for the id, 6 for the header), so tests can take two of
// them as twice the size of one.
const QByteArray kGetEncode = request("06000bf1f40e");
const QByteArray kGetDefaultQuality = request("08000bf4f40b");
const QByteArray kGetQuality = request("08000bf3f40c");
const QByteArray kTakePicture = request("09000bf5f40a");
// Encoding report: rate 01, idr 02, 25 fps, index 05 (1280 x 720), bit rate.
const QByteArray kEncodeReport = kId + hex("06000001021905") + hex("00100000");
// Quality report: brightness 32, saturation 33, contrast 34, definition 35, antiflash 01,
// exposure 36, focus 37, reserve 00.
const QByteArray kQualityReport = kId + hex("080000") + hex("3233343501363700");

QByteArray jpegOf(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(230, 225, 210));
    QPainter p(&image);
    p.setPen(QPen(Qt::black, 3));
    for (int y = 10; y < h; y += 14)
        p.drawLine(12, y, w - 12, y);
    // Painting has to be finished before the image is encoded.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// A small JPEG whose frame header claims w x h.
QByteArray jpegClaiming(int w, int h)
{
    QByteArray bytes = jpegOf(160, 120);
    // Looks for the marker of a baseline frame header. Only the claimed size behind it is changed,
    // so the file stays small. For 23000 (0x59D8) the two bytes become 59 and D8.
    const int sof = bytes.indexOf(QByteArray::fromHex("ffc0"));
    if (sof < 0)
        return {};
    // FF C0, length (2), precision (1), height (2), width (2), big-endian.
    bytes[sof + 5] = char(h >> 8);
    bytes[sof + 6] = char(h & 0xff);
    bytes[sof + 7] = char(w >> 8);
    bytes[sof + 8] = char(w & 0xff);
    return bytes;
}

QByteArray pictureReply(quint32 size)
{
    QByteArray r = kId + hex("090000");
    // The size goes out with its lowest byte first: 20 MiB, 0x01400000, becomes 00 00 40 01.
    for (int i = 0; i < 4; ++i)
        r.append(static_cast<char>((size >> (8 * i)) & 0xff));
    return r;
}

} // namespace

// init gives each test a new camera and a client that is already connecting. Most tests then call
// bind to get past the hello and the first two requests, so that the next bytes taken belong to
// the test itself.
class TestWifiControl : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<IWifiRtspThread> client;
    std::unique_ptr<FakeCamera> camera;

    // Connects, checks the hello and binds; the client then asks for encoding and defaults.
    void bind(FakeCamera::Chunking chunking = FakeCamera::Whole)
    {
        // A failed check in this helper returns from the helper only; the test is marked as failed
        // but goes on.
        QVERIFY(camera->waitConnected());
        QCOMPARE(camera->take(4), kHello);
        camera->reply(kId, chunking);
        QCOMPARE(camera->take(kGetEncode.size() * 2), kGetEncode + kGetDefaultQuality);
        QTRY_VERIFY_WITH_TIMEOUT(client->isBound(), kHangMs);
    }
    void fillReports()
    {
        camera->reply(kEncodeReport + kQualityReport);
        // The client follows the reports with a request for the current quality. Taking it here
        // keeps it out of the bytes the test compares next.
        QCOMPARE(camera->take(kGetQuality.size()), kGetQuality);
    }

private slots:
    void init()
    {
        // The application state outlives a test, so it is set again each time. Starting from 1920
        // x 1080 makes the report's 1280 x 720 a change that is signalled.
        appState().camera.resolution.size = QSize(1920, 1080);
        camera = std::make_unique<FakeCamera>();
        client = std::make_unique<IWifiRtspThread>();
        // The camera has to exist first because its port is random, and the address has to be set
        // before initSocket starts connecting.
        client->setControlAddress("127.0.0.1", camera->port());
        client->initSocket();
    }
    void cleanup()
    {
        // The client goes first; otherwise it would see its connection drop and try to reach the
        // camera again.
        client.reset();
        camera.reset();
    }

    void bindAndReports_data()
    {
        QTest::addColumn<int>("chunking");
        QTest::addColumn<bool>("coalesced");
        QTest::newRow("whole") << int(FakeCamera::Whole) << false;
        QTest::newRow("pieces") << int(FakeCamera::Pieces) << false;
        QTest::newRow("coalesced") << int(FakeCamera::Whole) << true;
    }
    void bindAndReports()
    {
        QFETCH(int, chunking);
        QFETCH(bool, coalesced);
        const auto mode = FakeCamera::Chunking(chunking);
        QSignalSpy resolution(client.get(), &IWifiRtspThread::sgChangeResolutionFromOtherApp);
        QVERIFY(camera->waitConnected());
        QCOMPARE(camera->take(4), kHello);
        if (coalesced) {
            // Id and both reports in one write: 2 + 13 + 13 = 28 bytes, which the client has to
            // take apart itself.
            camera->reply(kId + kEncodeReport + kQualityReport, mode);
            QCOMPARE(camera->take(kGetEncode.size() * 3),
                     kGetEncode + kGetDefaultQuality + kGetQuality);
        } else {
            camera->reply(kId, mode);
            QCOMPARE(camera->take(kGetEncode.size() * 2), kGetEncode + kGetDefaultQuality);
            camera->reply(kEncodeReport, mode);
            camera->reply(kQualityReport, mode);
            QCOMPARE(camera->take(kGetQuality.size()), kGetQuality);
        }
        // Index 05 in the encoding report changes 1920 x 1080 to 1280 x 720, which is signalled
        // once.
        QTRY_COMPARE_WITH_TIMEOUT(resolution.count(), 1, kHangMs);
        QCOMPARE(resolution.at(0).at(0).toSize(), QSize(1280, 720));
        QCOMPARE(appState().camera.resolution.size, QSize(1280, 720));
        // The current-quality answer fills the current values that are still unknown.
        camera->reply(kId + hex("080000") + hex("4041424301444500"), mode);
        QTRY_VERIFY_WITH_TIMEOUT(!client->cameraParameter().contrast.current.isNull(), kHangMs);
        const CameraParameterData p = client->cameraParameter();
        // The first quality report gave the defaults (brightness 32, focus 37); the second gives
        // the current values, with contrast in its third byte (42) and exposure in its sixth (44).
        QCOMPARE(p.brightness.defaultValue.toInt(), 0x32);
        QCOMPARE(p.focus.defaultValue.toInt(), 0x37);
        QCOMPARE(p.contrast.current.toInt(), 0x42);
        QCOMPARE(p.exposure.current.toInt(), 0x44);
        // The report said 19 (25 fps) and 00100000, so the client's own encoding values are not
        // copied from it.
        QCOMPARE(client->encoding().frameRate, hex("1e"));
        QCOMPARE(client->encoding().bitRate, hex("ffffffff"));
    }

    void lampCycle()
    {
        bind();
        const QByteArray top = "020002f9fd06", wall = "030002fafd05";
        // The fifth step sends two requests, one for each lamp, both with 00. The steps before it
        // send one request each and do not switch the top lamp off.
        const QList<QByteArray> expected
            = { request(top, hex("01")), request(wall, hex("01")), request(wall, hex("02")),
                request(wall, hex("03")), request(top, hex("00")) + request(wall, hex("00")) };
        const int states[] = { 1, 2, 3, 4, 0 };
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(client->changeLamp(), states[i]);
            QCOMPARE(camera->take(expected[i].size()), expected[i]);
        }
    }

    void oneByteFields_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QByteArray>("byte");
        // Values outside a byte are clamped, not wrapped: 300 would otherwise become 2c and -5
        // would become fb.
        QTest::newRow("300") << 300 << hex("ff");
        QTest::newRow("-5") << -5 << hex("00");
        QTest::newRow("100") << 100 << hex("64");
    }
    void oneByteFields()
    {
        QFETCH(int, value);
        QFETCH(QByteArray, byte);
        bind();
        // A quality request carries all eight fields, so the client must know the other seven
        // first. They go back as reported, with the contrast byte alone replaced.
        fillReports();
        client->setContrast(value);
        const QByteArray expected
            = request("07000bf2f40d", hex("32") + hex("33") + byte + hex("3501363700"));
        QCOMPARE(camera->take(expected.size()), expected);
        QCOMPARE(client->quality().contrast, byte);
    }

    // A flood of replies is handled whole but logs only a burst of lines a second.
    void replyFloodLogsABurst()
    {
        bind();
        // The message handler is a plain function pointer, so its lambda cannot capture; the
        // counter is static for that reason and atomic because messages may come from other
        // threads.
        static QAtomicInt lines;
        lines = 0;
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &context, const QString &) {
                if (context.category && QByteArray(context.category).startsWith("pallarix.ffmpeg"))
                    lines.ref();
            });
        QSignalSpy spy(client.get(), &IWifiRtspThread::sgChangeResolutionFromOtherApp);
        const int flood = 5000;
        QByteArray replies;
        // 5000 replies of 5 bytes make 25,000 bytes, sent in one write.
        for (int i = 0; i < flood; ++i)
            replies += kId + hex("010000"); // autofocus state, one debug line each
        camera->reply(replies);
        // The notice after the flood shows every reply before it was handled.
        camera->reply(hex("0f0f1000000102190a") + hex("00100000"));
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, kHangMs);
        qInstallMessageHandler(previous);
        // At most 200 lines for 5000 replies shows the limit at work; the check for more than zero
        // shows that logging was not simply off.
        QVERIFY2(lines.loadAcquire() <= 200, qPrintable(QString::number(lines.loadAcquire())));
        QVERIFY(lines.loadAcquire() > 0);
    }

    void broadcastNotice_data()
    {
        QTest::addColumn<QByteArray>("index");
        QTest::addColumn<QSize>("size");
        QTest::newRow("08") << hex("08") << QSize(1920, 1080);
        QTest::newRow("0a") << hex("0a") << QSize(3264, 2448);
        QTest::newRow("0b ignored") << hex("0b") << QSize();
        QTest::newRow("ff ignored") << hex("ff") << QSize();
    }
    void broadcastNotice()
    {
        QFETCH(QByteArray, index);
        QFETCH(QSize, size);
        // Differs from both sizes in the table, so a known index is a change and must be
        // signalled.
        appState().camera.resolution.size = QSize(640, 480);
        bind();
        QSignalSpy spy(client.get(), &IWifiRtspThread::sgChangeResolutionFromOtherApp);
        camera->reply(hex("0f0f100000010219") + index + hex("00100000"));
        // A well-formed reply after it shows the notice was handled.
        camera->reply(kEncodeReport);
        // The notice carries a bit rate too: wait for both replies' signals, not for the rate.
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), size.isValid() ? 2 : 1, kHangMs);
        // With index 08 the signals are 1920 x 1080 from the notice and then 1280 x 720 from the
        // report. With 0b there is the report's signal alone.
        if (size.isValid())
            QCOMPARE(spy.at(0).at(0).toSize(), size);
        // The encoding report itself moves to 1280 x 720 last.
        QCOMPARE(spy.last().at(0).toSize(), QSize(1280, 720));
        QCOMPARE(spy.count(), size.isValid() ? 2 : 1);
    }

    void picture_data()
    {
        QTest::addColumn<int>("chunking");
        QTest::addColumn<bool>("withHeader");
        QTest::newRow("split") << int(FakeCamera::Pieces) << false;
        QTest::newRow("coalesced with header") << int(FakeCamera::Whole) << true;
    }
    void picture()
    {
        QFETCH(int, chunking);
        QFETCH(bool, withHeader);
        bind();
        QSignalSpy spy(client.get(), &IWifiRtspThread::sgCaptureImage);
        QVERIFY(client->setCaptureFalg(1));
        // The second request is refused while the first is pending, and the first goes on
        // undisturbed.
        QVERIFY(!client->setCaptureFalg(2)); // one picture at a time
        QCOMPARE(camera->take(kTakePicture.size()), kTakePicture);
        const QByteArray jpeg = jpegOf(160, 120);
        if (withHeader) {
            // The picture starts in the same write as its header, so bytes read past the header
            // must count towards the picture.
            camera->reply(pictureReply(jpeg.size()) + jpeg);
        } else {
            camera->reply(pictureReply(jpeg.size()));
            camera->reply(jpeg, FakeCamera::Chunking(chunking));
        }
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, kHangMs);
        const QImage image = spy.at(0).at(0).value<QImage>();
        QCOMPARE(image.size(), QSize(160, 120));
        QVERIFY(!client->isCapturePending());
    }

    void oversizedPicture_data()
    {
        QTest::addColumn<quint32>("size");
        // As a signed 32-bit number this size would be -1, and the next row is the largest such
        // number. 20 MiB is an ordinary value that is still over the limit.
        QTest::newRow("ffffffff") << quint32(0xffffffffu);
        QTest::newRow("2^31-1") << quint32(0x7fffffffu);
        QTest::newRow("20 MiB") << quint32(20u << 20);
    }
    void oversizedPicture()
    {
        QFETCH(quint32, size);
        bind();
        QVERIFY(client->setCaptureFalg(1));
        QCOMPARE(camera->take(kTakePicture.size()), kTakePicture);
        camera->reply(pictureReply(size));
        // Refused at once: the failed picture is asked for again.
        QCOMPARE(camera->take(kTakePicture.size(), 1000), kTakePicture);
        QVERIFY(client->isCapturePending());
    }

    // A few kilobytes claiming gigabytes of pixels: refused from the header, undecoded; the
    // capture ends without a picture and is not asked for again.
    void picturePixelCap_data()
    {
        QTest::addColumn<QSize>("claimed");
        QTest::newRow("23000 x 23000") << QSize(23000, 23000);
        // 16001 x 16000 is 256,016,000 pixels, just 16,000 over 256 million.
        QTest::newRow("just above 256 MP") << QSize(16001, 16000);
        // 4,290,250,000 pixels do not fit a signed 32-bit number, so a product computed in int
        // would overflow.
        QTest::newRow("65500 x 65500") << QSize(65500, 65500);
    }
    void picturePixelCap()
    {
        QFETCH(QSize, claimed);
        const QByteArray jpeg = jpegClaiming(claimed.width(), claimed.height());
        // The file is small, so the refusal cannot come from the limit on picture bytes.
        QVERIFY(jpeg.size() < 8192);
        bind();
        QSignalSpy spy(client.get(), &IWifiRtspThread::sgCaptureImage);
        QVERIFY(client->setCaptureFalg(1));
        QCOMPARE(camera->take(kTakePicture.size()), kTakePicture);
        camera->reply(pictureReply(jpeg.size()) + jpeg);
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, kHangMs);
        // A capture that ends without a picture is still signalled, with a null image, so whoever
        // waits for it is released.
        QVERIFY(spy.at(0).at(0).value<QImage>().isNull());
        QVERIFY(!client->isCapturePending());
        // take returns what has arrived when its time is up; an empty result after 300 ms means no
        // second request.
        QCOMPARE(camera->take(kTakePicture.size(), 300), QByteArray());
    }

    void watchdog()
    {
        // The camera does not answer the picture request here, so the shortened watchdog has to
        // end the capture.
        client->setCaptureWatchdogInterval(200);
        bind();
        QSignalSpy spy(client.get(), &IWifiRtspThread::sgCaptureImage);
        QVERIFY(client->setCaptureFalg(1));
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, kHangMs);
        QVERIFY(spy.at(0).at(0).value<QImage>().isNull());
        QVERIFY(!client->isCapturePending());
    }

    void rebindResendsPicture()
    {
        bind();
        QVERIFY(client->setCaptureFalg(1));
        QCOMPARE(camera->take(kTakePicture.size()), kTakePicture);
        QPointer<QTcpSocket> old = camera->peer;
        // The peer is cleared before the old socket is closed; otherwise waitConnected would
        // accept the old connection as the new one.
        camera->peer = nullptr;
        old->disconnectFromHost();
        QVERIFY(camera->waitConnected());
        QCOMPARE(camera->take(4), kHello);
        camera->reply(kId);
        // The pending capture survives the lost connection: its request is the first to follow the
        // new id.
        QCOMPARE(camera->take(kTakePicture.size()), kTakePicture);
    }

    void failedConnectBacksOff()
    {
        // Nobody listens: sgError, then a later attempt reaches the camera once it is up,
        // and a message queued meanwhile is still sent.
        client.reset();
        // The port is noted before the server closes, so that it can listen on the same one again
        // later.
        const quint16 port = camera->port();
        camera->server.close();
        client = std::make_unique<IWifiRtspThread>();
        client->setControlAddress("127.0.0.1", port);
        QSignalSpy errors(client.get(), &IWifiRtspThread::sgError);
        client->initSocket();
        QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), kHangMs);
        QVERIFY(camera->server.listen(QHostAddress::LocalHost, port));
        // Nothing restarts the client here; it has to try again by itself after the failed
        // attempt.
        QVERIFY(camera->waitConnected(kHangMs));
        QCOMPARE(camera->take(4), kHello);
    }

    void framerChunkings()
    {
        // The same stream in every chunking gives the same replies.
        const QByteArray jpeg = jpegOf(40, 30);
        const QByteArray stream = kId + kEncodeReport + hex("0f0f1000000102190800100000")
            + pictureReply(jpeg.size()) + jpeg + kId + hex("040000aa");
        for (int piece : { 1, 2, 5, 13, 1000 }) {
            WifiReplyFramer framer;
            QVector<WifiReplyFramer::Event> events;
            for (int at = 0; at < stream.size(); at += piece)
                events += framer.feed(stream.mid(at, piece));
            // The five events are the bind, the encoding report, the notice, the picture and the
            // last reply. A picture's header and its bytes together make one event.
            QCOMPARE(events.size(), 5);
            QCOMPARE(events[0].kind, WifiReplyFramer::Event::Bind);
            QCOMPARE(events[1].reply, kEncodeReport);
            QCOMPARE(events[3].kind, WifiReplyFramer::Event::Picture);
            QCOMPARE(events[3].picture, jpeg);
            QCOMPARE(events[4].reply, kId + hex("040000aa"));
            QCOMPARE(framer.buffered(), 0);
        }
    }

    void framerFuzz()
    {
        const QList<QByteArray> replies = { kEncodeReport,
                                            kQualityReport,
                                            kId + hex("010000"),
                                            kId + hex("040000aa"),
                                            hex("0f0f1000000102190800100000"),
                                            pictureReply(64) + QByteArray(64, 'x'),
                                            kId + hex("070002") };
        for (unsigned seed = 0; seed < 500; ++seed) {
            // The round's number is the seed, so a failing stream can be built again.
            std::mt19937 rng(seed);
            QByteArray stream = kId;
            for (int i = 0; i < 20; ++i)
                stream += replies[rng() % replies.size()];
            // Six times a random place loses a byte or has one bit flipped. The leading id can be
            // hit too.
            for (int i = 0; i < 6; ++i) {
                const int at = int(rng() % stream.size());
                if (rng() % 2)
                    stream[at] = char(stream[at] ^ (1 << (rng() % 8)));
                else
                    stream.remove(at, 1);
            }
            // Added after the damage, so this header itself stays intact and really announces
            // almost 4 GiB.
            if (seed % 7 == 0) // a huge announced picture inside the stream
                stream += pictureReply(0xfffffff0u) + QByteArray(int(rng() % 4096), 'y');
            WifiReplyFramer framer;
            for (int at = 0; at < stream.size();) {
                const int piece = 1 + int(rng() % 40);
                for (const auto &e : framer.feed(stream.mid(at, piece))) {
                    // Whatever the damage, a reply that is handed out must have the length its own
                    // header calls for.
                    if (e.kind == WifiReplyFramer::Event::Reply)
                        QCOMPARE(WifiReplyFramer::replyLength(e.reply), e.reply.size());
                    else if (e.kind == WifiReplyFramer::Event::Picture)
                        QVERIFY(quint32(e.picture.size()) <= WifiReplyFramer::kMaxPicture);
                }
                // Held bytes stay below a fixed bound, the buffer limit plus one largest picture,
                // whatever size is announced.
                QVERIFY(framer.buffered()
                        <= WifiReplyFramer::kBufferLimit + int(WifiReplyFramer::kMaxPicture));
                at += piece;
            }
            framer.abortPicture();
            // With the unfinished picture dropped, at most part of a reply may remain; the longest
            // replies without picture data used here have 13 bytes.
            QVERIFY(framer.buffered() < 13);
        }
    }
};

QTEST_MAIN(TestWifiControl)
#include "tst_iwifirtspcontrol.moc"
