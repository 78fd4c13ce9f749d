// The external recorder's control server: its frames (table and fuzz), its messages, and a
// stub recorder started through the recorder facade on a loopback port.

#include "../../../testpath.h"
#include "../../testtime.h"
#include "ffmpeg/iffmpegapi.h"
#include "ffmpeg/wifirtsp/itcpserver.h"
#include "ffmpeg/wifirtsp/loopbackpeer.h"
#include "service/iconfigureservice.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>
#include <sys/stat.h>

namespace {

using Reads = QList<QByteArray>;

QByteArray frame(const QByteArray &payload)
{
    return ITcpServer::Packet(payload);
}

// A literal with its NUL bytes.
template<int N> QByteArray bytes(const char (&text)[N])
{
    // N counts the literal's closing NUL, so N - 1 drops it and keeps the NULs inside, where a
    // constructor taking a plain C string would stop.
    return QByteArray(text, N - 1);
}

// The frame with its length field replaced.
QByteArray withLength(const QByteArray &field, const QByteArray &payload)
{
    QByteArray f = frame(payload);
    // The length field is the four bytes after "TSMT". Padding with NULs and cutting to four keeps
    // the frame's size, so only the announced length becomes wrong.
    f.replace(4, 4, field.leftJustified(4, '\0', true));
    return f;
}

// Makes handlePayload callable, so that the message table can feed payloads without a socket or a
// recorder process.
class Server : public ITcpServer
{
public:
    Server()
        : ITcpServer(nullptr, 0)
    {
    }
    using ITcpServer::handlePayload;
};

class Api : public IFFmpegApi
{
public:
    using IFFmpegApi::externalServer;
    using IFFmpegApi::setUseExternalRecorder;
};

// Signal 0 delivers nothing and only tests for the process. Zero and negative ids address process
// groups, hence the guard. A child that has ended but has not been reaped still counts as
// existing.
bool processExists(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

} // namespace

Q_DECLARE_METATYPE(Reads)

class TestITcpServer : public QObject
{
    Q_OBJECT

private slots:
    void packet()
    {
        // For one payload byte the length field reads 8: four length bytes, one payload byte and
        // the three of END. It is ASCII text padded with NULs.
        QCOMPARE(ITcpServer::Packet("3"),
                 bytes("TSMT8\0\0\0"
                       "3END"));
        QCOMPARE(ITcpServer::Packet(QByteArray(ITcpServer::kMaxPayload, 'a')).size(),
                 ITcpServer::kMaxFrame);
        // One byte above the limit gives an empty array, not a shortened frame.
        QVERIFY(ITcpServer::Packet(QByteArray(ITcpServer::kMaxPayload + 1, 'a')).isEmpty());
    }

    void unpack_data()
    {
        QTest::addColumn<Reads>("reads");
        QTest::addColumn<Reads>("payloads");
        // Bytes still held after the last read; the payloads column collects the results of the
        // reads together.
        QTest::addColumn<int>("buffered");

        const QByteArray path = frame("1;/home/u/Videos/20260101120000.mp4");
        const QByteArray longest = frame(QByteArray(ITcpServer::kMaxPayload, 'p'));
        // clang-format off
        QTest::newRow("whole") << Reads{frame("3")} << Reads{"3"} << 0;
        QTest::newRow("two in one read") << Reads{frame("0") + frame("2;x")} << Reads{"0", "2;x"} << 0;
        // "TSM" may still grow into a head, so its three bytes wait for the next read.
        QTest::newRow("3-byte remainder") << Reads{frame("0") + "TSM"} << Reads{"0"} << 3;
        QTest::newRow("remainder completed") << Reads{"TSM", bytes("T8\0\0\0" "1END")} << Reads{"1"} << 0;
        // The payload lies between 8 leading bytes and 3 closing ones. The path frame has 46
        // bytes, so its payload has 46 - 11 = 35. This split falls before the length field, the
        // next one after the first payload byte.
        QTest::newRow("split after 4") << Reads{path.left(4), path.mid(4)} << Reads{path.mid(8, path.size() - 11)} << 0;
        QTest::newRow("split after 9") << Reads{path.left(9), path.mid(9)} << Reads{path.mid(8, path.size() - 11)} << 0;
        QTest::newRow("partial kept") << Reads{frame("2") + path.left(20)} << Reads{"2"} << 20;
        QTest::newRow("longest, byte by byte") << Reads{longest.left(5000), longest.mid(5000)} << Reads{QByteArray(ITcpServer::kMaxPayload, 'p')} << 0;
        // A wrong head drops the whole buffer, including the good frame behind it; there is no
        // search for the next head. The row below shows that frames before the bad head are still
        // delivered.
        QTest::newRow("wrong head") << Reads{bytes("XSMT8\0\0\0" "1END") + frame("2")} << Reads{} << 0;
        QTest::newRow("wrong head after a frame") << Reads{frame("2") + bytes("TSNT8\0\0\0" "1END")} << Reads{"2"} << 0;
        QTest::newRow("wrong tail") << Reads{bytes("TSMT8\0\0\0" "1ENX") + frame("2")} << Reads{} << 0;
        QTest::newRow("L 0") << Reads{withLength("0", "1")} << Reads{} << 0;
        // 7 would leave no room for a payload (4 + 0 + 3), and it is refused together with the
        // frame that follows.
        QTest::newRow("L 7") << Reads{withLength("7", "") + frame("2")} << Reads{} << 0;
        QTest::newRow("L negative") << Reads{withLength("-8", "1")} << Reads{} << 0;
        QTest::newRow("L no number") << Reads{withLength("1x", "1")} << Reads{} << 0;
        // 9999 is an acceptable length, so the server waits for the rest and keeps the 12 bytes it
        // has.
        QTest::newRow("L above the payload") << Reads{withLength("9999", "1")} << Reads{} << 12;
        // 30 + 12 = 42 bytes are still short of the path frame's 46, yet "2" comes out: a read
        // that is a whole frame by itself replaces a stale partial one.
        QTest::newRow("partial, then a whole frame") << Reads{path.left(30), frame("2")} << Reads{"2"} << 0;
        // clang-format on
    }

    void unpack()
    {
        QFETCH(Reads, reads);
        QFETCH(Reads, payloads);
        QFETCH(int, buffered);
        Server server;
        Reads got;
        // One server takes the reads in turn, so a remainder carries over from one to the next.
        for (const QByteArray &read : reads)
            got += server.Unpack(read);
        QCOMPARE(got, payloads);
        QCOMPARE(server.bufferedBytes(), buffered);
    }

    // Random and mutated byte streams in random chunks; an intact frame sent alone after
    // each is parsed.
    void fuzz()
    {
        // Thousands of dropped buffers: their log lines say nothing here.
        QLoggingCategory::setFilterRules(QStringLiteral("pallarix.ffmpeg.warning=false"));
        // The filter rules hold for the whole process. The guard resets them also when a failed
        // check returns early.
        auto restore = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
        Server server;
        // A fixed seed gives the same streams on every run, so a failing round can be repeated.
        QRandomGenerator rng(34);
        const QByteArray intact = frame("2;after");
        const Reads samples {
            frame("0"), frame("1;/tmp/a;b.mp4"),     frame("2"),
            frame("3"), frame(QByteArray(300, 'z')), frame(QByteArray(9000, 'q'))
        };
        for (int round = 0; round < 500; ++round) {
            QByteArray stream;
            const int parts = 1 + int(rng.bounded(6));
            for (int p = 0; p < parts; ++p) {
                // About one part in three is noise of 0 to 63 bytes. The others are sample frames
                // with up to two bytes overwritten, and one in four of those also loses 1 to 4
                // bytes.
                if (rng.bounded(3) == 0) {
                    QByteArray noise(int(rng.bounded(64)), '\0');
                    for (char &c : noise)
                        c = char(rng.bounded(256));
                    stream += noise;
                } else {
                    QByteArray f = samples[int(rng.bounded(samples.size()))];
                    const int flips = int(rng.bounded(3));
                    for (int i = 0; i < flips; ++i)
                        f[int(rng.bounded(f.size()))] = char(rng.bounded(256));
                    if (rng.bounded(4) == 0)
                        f.remove(int(rng.bounded(f.size())), 1 + int(rng.bounded(4)));
                    stream += f;
                }
            }
            for (int at = 0; at < stream.size();) {
                // Chunks have 1 to 2048 bytes but not more than is left: with 5 bytes to go,
                // bounded(5) gives 0 to 4 and n is 1 to 5.
                const int n = 1 + int(rng.bounded(qMin(stream.size() - at, 2048)));
                server.Unpack(stream.mid(at, n));
                at += n;
                QVERIFY2(server.bufferedBytes() <= ITcpServer::kMaxFrame,
                         qPrintable(QString::number(round)));
            }
            // "2;after" is not among the samples, so it must come from this read. Whatever the
            // stream left behind has to give way, and the next round starts with an empty buffer.
            QCOMPARE(server.Unpack(intact), Reads { "2;after" });
            QCOMPARE(server.bufferedBytes(), 0);
        }
    }

    void messages_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("code"); // -1: no signal
        QTest::addColumn<QString>("info");
        QTest::addColumn<bool>("connected");
        // clang-format off
        QTest::newRow("connected") << QByteArray("0") << 0 << QString() << true;
        QTest::newRow("finished") << QByteArray("1;/v/a.mp4") << 1 << "/v/a.mp4" << false;
        // The payload is split at each semicolon and the second field alone is passed on, so this
        // path ends at "/v/a". The facade reports its own path at the end of a recording instead.
        QTest::newRow("path with ;") << QByteArray("1;/v/a;b.mp4") << 1 << "/v/a" << false;
        QTest::newRow("finished, no path") << QByteArray("1") << 1 << QString() << false;
        QTest::newRow("started, more fields") << QByteArray("2;x;y") << 2 << QString() << false;
        QTest::newRow("start failed") << QByteArray("3") << 3 << QString() << false;
        // A first field that is empty or no number reads as 0, the connected message; this row and
        // the next two show it.
        QTest::newRow("empty") << QByteArray() << 0 << QString() << true;
        QTest::newRow("empty text before NUL") << bytes("\0" "2") << 0 << QString() << true;
        QTest::newRow("no number") << QByteArray("abc;1") << 0 << QString() << true;
        // An unknown code gives no signal and leaves the connection state alone.
        QTest::newRow("unknown code") << QByteArray("7;x") << -1 << QString() << false;
        // clang-format on
    }

    void messages()
    {
        QFETCH(QByteArray, payload);
        QFETCH(int, code);
        QFETCH(QString, info);
        QFETCH(bool, connected);
        Server server;
        QSignalSpy spy(&server, &ITcpServer::recordMessage);
        server.handlePayload(payload);
        QCOMPARE(spy.size(), code < 0 ? 0 : 1);
        if (code >= 0) {
            QCOMPARE(spy[0][0].toInt(), code);
            QCOMPARE(spy[0][1].toString(), info);
        }
        QCOMPARE(server.isClientConnected(), connected);
    }

    void trustedProgram_data()
    {
        QTest::addColumn<int>("mode"); // -1: a link to a good program, -2: a folder
        QTest::addColumn<bool>("trusted");
        QTest::newRow("0755") << 0755 << true;
        QTest::newRow("0700") << 0700 << true;
        QTest::newRow("0775 group-writable") << 0775 << false;
        QTest::newRow("0757 writable by all") << 0757 << false;
        QTest::newRow("0644 not executable") << 0644 << false;
        QTest::newRow("link") << -1 << false;
        QTest::newRow("folder") << -2 << false;
    }

    void trustedProgram()
    {
        QFETCH(int, mode);
        QFETCH(bool, trusted);
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("good"));
        // The good copy has mode 0755, which is accepted, so in the link row the link itself is
        // the reason for the refusal.
        QFile::copy(testPathString("RECORDER_STUB"), good);
        ::chmod(QFile::encodeName(good).constData(), 0755);
        QString path = dir.filePath(QStringLiteral("program"));
        if (mode == -1) {
            QVERIFY(QFile::link(good, path));
        } else if (mode == -2) {
            QVERIFY(QDir().mkdir(path));
        } else {
            QVERIFY(QFile::copy(good, path));
            // The mode is set after copying because the copy takes over the permissions of its
            // source; chmod is not subject to the umask.
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
        }
        QString why;
        QCOMPARE(loopbackpeer::isTrustedProgram(path, &why), trusted);
    }

    void listensOnce()
    {
        Server server;
        QVERIFY(server.isListening());
        QCOMPARE(server.serverAddress(), QHostAddress(QHostAddress::LocalHost));
        const quint16 port = server.serverPort();
        QSignalSpy errors(&server, &ITcpServer::error);
        // Listening again while already listening must neither report an error nor move the server
        // to another port.
        server.starSocketListen();
        QCOMPARE(errors.size(), 0);
        QCOMPARE(server.serverPort(), port);
        // Without a recorder child no connection is accepted.
        QTcpSocket peer;
        peer.connectToHost(QHostAddress::LocalHost, port);
        // The system completes the connection before the server looks at it, so the peer first
        // connects and is closed afterwards.
        QVERIFY(peer.waitForConnected(kHangMs));
        QTRY_COMPARE_WITH_TIMEOUT(peer.state(), QAbstractSocket::UnconnectedState, kHangMs);
    }

    // The stub recorder through the facade: arguments, port, messages both ways, a stranger
    // refused, the end signal with the facade's own path, and a shutdown that ends our child
    // only.
    void stubRecorder()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("stub.log"));
        // The child inherits the environment, so this has to be set before the recorder starts.
        qputenv("RECORDER_STUB_LOG", QFile::encodeName(log));
        // Reads the log afresh on each call and compares whole lines, so "pause" does not match
        // part of another entry.
        auto noted = [&log](const QString &line) {
            QFile f(log);
            return f.open(QIODevice::ReadOnly)
                && QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')).contains(line);
        };
        // These settings come back below as the file's ending and as the last argument, 25.
        IConfigureService::instance()->set(&ISettings::videoFormat, QStringLiteral("mp4"));
        IConfigureService::instance()->set(&ISettings::screenFrameRate, 25);

        Api api;
        api.setUseExternalRecorder(0);
        QVERIFY(api.hasUseExternalRecorder());
        ITcpServer *server = api.externalServer();
        QVERIFY(server && server->isListening());
        QSignalSpy serverMessages(server, &ITcpServer::recordMessage);
        QSignalSpy apiMessages(&api, &IFFmpegApi::recordMessage);
        QSignalSpy finished(&api, &IFFmpegApi::sgRecordVideo);

        const QString videos = dir.filePath(QStringLiteral("videos"));
        // The external recorder reports its start itself.
        QCOMPARE(api.startRecordVideo(videos, QRect(10, 20, 640, 480)), RecordResult::Requested);
        const QString path = api.recordVideoPath();
        QVERIFY(path.startsWith(videos + QLatin1Char('/')) && path.endsWith(QLatin1String(".mp4")));
        QTRY_COMPARE_WITH_TIMEOUT(serverMessages.size(), 2, kHangMs);
        QCOMPARE(serverMessages[0][0].toInt(), 0);
        QCOMPARE(serverMessages[1][0].toInt(), 2);
        // The server saw codes 0 and 2, but the facade passes on just the 2.
        QCOMPARE(apiMessages.size(), 1);
        QCOMPARE(apiMessages[0][0].toInt(), 2);
        QVERIFY(server->isClientConnected());
        // No waiting is needed here: the stub writes its arguments and checks to the log before it
        // connects.
        QVERIFY(noted(QStringLiteral("args %1|10|20|640|480|1|25").arg(path)));
        QVERIFY(noted(QStringLiteral("checks 1 1")));

        api.pauseRecordVideo(true);
        QTRY_VERIFY_WITH_TIMEOUT(noted(QStringLiteral("pause")), kHangMs);
        api.pauseRecordVideo(false);
        QTRY_VERIFY_WITH_TIMEOUT(noted(QStringLiteral("resume")), kHangMs);

        // A connection from this process is no recorder: closed, nothing changes.
        QTcpSocket stranger;
        stranger.connectToHost(QHostAddress::LocalHost, server->serverPort());
        QVERIFY(stranger.waitForConnected(kHangMs));
        // If these frames were read, they would add two messages to the server's count, so the
        // unchanged count of 2 below shows that they were not.
        stranger.write(frame("3") + frame("1;/etc/passwd"));
        QTRY_COMPARE_WITH_TIMEOUT(stranger.state(), QAbstractSocket::UnconnectedState, kHangMs);
        QCOMPARE(serverMessages.size(), 2);
        QVERIFY(server->isClientConnected());

        api.stopRecordVideo();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kHangMs);
        QCOMPARE(finished[0][0].toString(), path);
        QTRY_VERIFY_WITH_TIMEOUT(!server->isClientConnected(), kHangMs);
        // The stub sends codes 0 to 3, so this 4 comes from our own side.
        QCOMPARE(apiMessages.last()[0].toInt(), 4);

        // A second start passes "0" as the first-start flag; then shutdown.
        QCOMPARE(api.startRecordVideo(videos, QRect(0, 0, 320, 200)), RecordResult::Requested);
        QTRY_VERIFY_WITH_TIMEOUT(server->isClientConnected(), kHangMs);
        QVERIFY(noted(QStringLiteral("args %1|0|0|320|200|0|25").arg(api.recordVideoPath())));
        const qint64 child = server->recorderProcessId();
        QVERIFY(processExists(child));

        // A copy of the recorder under the same name, not started by the server.
        QTemporaryDir other;
        const QString copyDir = other.filePath(QLatin1String(ITcpServer::kProgramName));
        QVERIFY(QDir().mkpath(copyDir));
        const QString copy = copyDir + QLatin1Char('/') + QLatin1String(ITcpServer::kProgramName);
        QVERIFY(QFile::copy(ITcpServer::programPath(), copy));
        // Execute permission for the owner, with nothing for the group or others.
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcess stranger2;
        stranger2.start(copy, { QStringLiteral("--idle") });
        QVERIFY(stranger2.waitForStarted(300000));

        api.destoryRecord();
        // Checked at once, without polling: the shutdown must have waited for the child and reaped
        // it before returning.
        QVERIFY(!processExists(child));
        QCOMPARE(server->recorderProcessId(), 0);
        // The shutdown goes by the process the server started, not by the program's name.
        QCOMPARE(stranger2.state(), QProcess::Running);
        // The idle copy runs until it is ended, so the test has to do that itself.
        stranger2.kill();
        stranger2.waitForFinished(kHangMs);
    }
};

QTEST_MAIN(TestITcpServer)
#include "tst_itcpserver.moc"
