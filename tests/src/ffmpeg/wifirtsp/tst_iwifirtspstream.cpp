// Stream side of the WiFi camera client against loopback peers: MPEG-TS served over raw TCP
// (made by the ffmpeg tool), and a peer that accepts and stays silent.

#include "../../../testpath.h"
#include "../../testtime.h"
#include "ffmpeg/wifirtsp/iwifirtspthread.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

QByteArray transportStream(const QString &dir, const QString &size)
{
    const QString path = dir + "/" + size + ".ts";
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg",
                 { "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=" + size + ":rate=25",
                   "-t", "1", "-c:v", "mpeg2video", "-g", "5", "-f", "mpegts", path });
    if (!ffmpeg.waitForFinished(300000) || ffmpeg.exitCode() != 0)
        return {};
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Serves its bytes to every connection (nothing for a silent peer) and keeps it open.
class StreamPeer : public QTcpServer
{
public:
    explicit StreamPeer(QByteArray bytes)
        : bytes(std::move(bytes))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                ++connections;
                s->write(this->bytes);
            }
        });
        listen(QHostAddress::LocalHost, 0);
    }
    QString url() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(serverPort()); }
    QByteArray bytes;
    int connections = 0;
};

} // namespace

class TestWifiStream : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QByteArray sizeChanging;
    std::unique_ptr<IWifiRtspThread> client;
    QList<QSize> frames; // client's thread, filled through queued frames

    void makeClient(const QString &url)
    {
        client = std::make_unique<IWifiRtspThread>();
        client->setRtspUrl(url);
        client->setControlAddress("127.0.0.1", 1); // no control service here
        client->setReopenInterval(0);
        frames.clear();
        connect(
            client.get(), &IWifiRtspThread::sgCameraFrame, this,
            [this](QImage image) { frames.append(image.size()); }, Qt::QueuedConnection);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        const QByteArray big = transportStream(dir.path(), "320x240");
        const QByteArray small = transportStream(dir.path(), "160x120");
        QVERIFY(!big.isEmpty() && !small.isEmpty());
        sizeChanging = big + small;
    }
    void cleanup()
    {
        client.reset();
        // Frames the old client queued before it stopped must not reach the next test.
        QCoreApplication::sendPostedEvents(this);
        frames.clear();
    }

    void sizeChangeRebuildsConversion()
    {
        StreamPeer peer(sizeChanging);
        makeClient(peer.url());
        QSignalSpy errors(client.get(), &IWifiRtspThread::sgError);
        client->openCamera();
        QTRY_VERIFY_WITH_TIMEOUT(frames.contains(QSize(160, 120)), kHangMs);
        QCOMPARE(frames.first(), QSize(320, 240));
        QTRY_VERIFY_WITH_TIMEOUT(errors.contains({ 0 }), kHangMs);
        for (int type = 1; type <= 6; ++type)
            QVERIFY2(!client->captureImage(type).isNull(), qPrintable(QString::number(type)));
        QVERIFY(client->captureImage(7).isNull());
        QElapsedTimer clock;
        clock.start();
        client->closeCamera();
        QVERIFY(clock.elapsed() < 3000);

        // Close then open shows frames again.
        frames.clear();
        client->openCamera();
        QTRY_VERIFY_WITH_TIMEOUT(!frames.isEmpty(), kHangMs);
    }

    void rtspServer()
    {
        QProcess server;
        server.start(testPathString("RTSP_HELPER"), QStringList());
        struct Stop
        {
            QProcess &p;
            ~Stop()
            {
                p.kill();
                p.waitForFinished(kHangMs);
            }
        } stop { server };
        // In a new cache folder (every CI run) GStreamer first scans all its plugins: on a
        // loaded machine that took over ten seconds.
        QVERIFY(server.waitForReadyRead(testWait(kHangMs)));
        const int port = server.readLine().trimmed().toInt();
        QVERIFY(port > 0);
        makeClient(QStringLiteral("rtsp://127.0.0.1:%1/cam").arg(port));
        client->openCamera();
        QTRY_VERIFY_WITH_TIMEOUT(frames.size() >= 3, kHangMs);
        QCOMPARE(frames.last(), QSize(320, 240));
        for (int type = 1; type <= 6; ++type)
            QVERIFY(!client->captureImage(type).isNull());
        QVERIFY(client->captureImage(7).isNull());
        client->closeCamera();
    }

    void pausedShowsNoFrames()
    {
        StreamPeer peer(sizeChanging);
        makeClient(peer.url());
        QSignalSpy errors(client.get(), &IWifiRtspThread::sgError);
        client->setRunFlag(false);
        client->openCamera();
        QTRY_VERIFY_WITH_TIMEOUT(errors.contains({ 0 }), kHangMs);
        QVERIFY(!QTest::qWaitFor([this] { return !frames.isEmpty(); }, 1000));
        client->setRunFlag(true);
    }

    void silentPeer()
    {
        StreamPeer peer({});
        makeClient(peer.url());
        QSignalSpy errors(client.get(), &IWifiRtspThread::sgError);
        client->openCamera();
        QTRY_VERIFY_WITH_TIMEOUT(errors.contains({ 1 }), kHangMs);

        // A close while the open is still waiting on the peer returns promptly.
        client->openCamera();
        QTRY_VERIFY_WITH_TIMEOUT(peer.connections == 2, kHangMs);
        QElapsedTimer clock;
        clock.start();
        client->closeCamera();
        QVERIFY(clock.elapsed() < 3000);
    }

    void emptyUrl()
    {
        makeClient(QString());
        QSignalSpy errors(client.get(), &IWifiRtspThread::sgError);
        client->openCamera();
        QTRY_VERIFY_WITH_TIMEOUT(errors.contains({ 1 }), kHangMs);
        QVERIFY(client->captureImage(1).isNull());
    }
};

QTEST_MAIN(TestWifiStream)
#include "tst_iwifirtspstream.moc"
