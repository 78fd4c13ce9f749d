/*
 * Runs the camera's control connection in a thread of its own. run() creates the socket and its
 * timers on its stack, so they belong to that thread, and their handlers share its local state.
 * Outgoing messages cross threads through sendQueue under the mutex; incoming bytes go through the
 * framer, whose events dispatch() turns into signals. A separate timer gives up on pictures that
 * stall.
 */
#include "itcpsocket.h"

#include "ffmpeg/ffmpeglog.h"

#include <QHostAddress>
#include <QMutexLocker>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace {
constexpr int kSendIntervalMs = 50;
constexpr int kMaxBackoffS = 30;
const QByteArray kHello = QByteArray::fromHex("ffffffff");
} // namespace

ITcpSocket::ITcpSocket(QString const &ip, int const &port)
    : port(port)
    , ip(ip)
{
}

ITcpSocket::~ITcpSocket()
{
    // The flag covers a quit() that comes before exec() and would be lost; run() checks it just
    // before entering the loop.
    requestInterruption();
    quit();
    wait();
}

void ITcpSocket::sendMessageToServer(QByteArray const &message)
{
    QMutexLocker lock(&mutex);
    sendQueue.append(message);
}

void ITcpSocket::setPictureTimeouts(int totalMs, int idleMs)
{
    // Plain fields read by the socket thread without a lock, so they must be settled before it
    // starts.
    pictureTotalMs = totalMs;
    pictureIdleMs = idleMs;
}

void ITcpSocket::run()
{
    qCDebug(lcFFmpeg) << "ip:" << ip << "port:" << port;
    QTcpSocket tcp;
    socket = &tcp;
    QTimer sendTimer;
    sendTimer.setInterval(kSendIntervalMs);
    QTimer pictureTimer;
    pictureTimer.setInterval(100);
    QTimer retryTimer;
    retryTimer.setSingleShot(true);
    bool up = false;
    int backoffS = 1;

    connect(&sendTimer, &QTimer::timeout, &tcp, [this] { sendQueued(); });
    connect(&pictureTimer, &QTimer::timeout, &tcp, [this] { checkPicture(); });
    connect(&tcp, &QTcpSocket::readyRead, &tcp, [this] { readAvailable(); });
    connect(&tcp, &QTcpSocket::connected, &tcp, [&] {
        up = true;
        backoffS = 1;
        qCDebug(lcFFmpeg) << "connect tcp server successful!";
        sendMessageToServer(kHello);
        sendTimer.start();
        pictureTimer.start();
    });
    connect(&tcp, &QTcpSocket::disconnected, &tcp, [&] {
        if (!up)
            return;
        up = false;
        sendTimer.stop();
        qCDebug(lcFFmpeg) << "disconnect from server.";
        emit sgDisconnect();
    });
    connect(&tcp, &QTcpSocket::errorOccurred, &tcp, [&] {
        const QString text = tcp.errorString();
        qCWarning(lcFFmpeg) << "tcp socket error:" << text;
        emit sgError(text);
        // Retries only while no connection is up. The waits grow 1, 2, 4, 8, 16 and then stay at
        // 30 seconds, until a successful connect sets them back to 1.
        if (!up && !retryTimer.isActive()) {
            // Connect failed: try again later; queued messages stay queued.
            retryTimer.start(backoffS * 1000);
            backoffS = std::min(backoffS * 2, kMaxBackoffS);
        }
    });
    connect(&retryTimer, &QTimer::timeout, &tcp, [&] {
        tcp.abort();
        tcp.connectToHost(QHostAddress(ip), static_cast<quint16>(port));
    });

    tcp.connectToHost(QHostAddress(ip), static_cast<quint16>(port));
    if (!isInterruptionRequested())
        exec();
    sendTimer.stop();
    tcp.disconnect(this);
    tcp.abort();
    socket = nullptr;
    qCDebug(lcFFmpeg) << "socket thread exit.";
}

void ITcpSocket::sendQueued()
{
    QList<QByteArray> messages;
    {
        QMutexLocker lock(&mutex);
        // Takes the whole queue in one step, so callers aren't held up by the lock while the
        // socket writes.
        messages.swap(sendQueue);
    }
    for (const QByteArray &message : qAsConst(messages)) {
        const qint64 written = socket->write(message);
        const bool flushed = socket->flush();
        qCDebug(lcFFmpeg) << flushed << QStringLiteral("socket send data len:%1").arg(written)
                          << message.toHex();
    }
}

void ITcpSocket::readAvailable()
{
    // Bounded reads: the framer never holds more than one piece plus a picture.
    while (socket->bytesAvailable() > 0) {
        const QByteArray chunk = socket->read(WifiReplyFramer::kBufferLimit);
        if (chunk.isEmpty())
            break;
        const bool wasPicture = framer.pictureInProgress();
        lastByte.start();
        const auto events = framer.feed(chunk);
        // The total limit counts from the read in which the picture began; later reads of it renew
        // only lastByte.
        if (!wasPicture && framer.pictureInProgress())
            pictureStarted.start();
        dispatch(events);
    }
}

void ITcpSocket::checkPicture()
{
    if (!framer.pictureInProgress())
        return;
    // By default a picture that brings a byte every 3 seconds passes the 4 second idle limit but
    // ends at the 10 second total. The timer looks every 100 ms, so the cut can come slightly
    // late.
    if (pictureStarted.elapsed() > pictureTotalMs || lastByte.elapsed() > pictureIdleMs) {
        qCWarning(lcFFmpeg) << "picture timed out";
        dispatch(framer.abortPicture());
    }
}

void ITcpSocket::dispatch(const QVector<WifiReplyFramer::Event> &events)
{
    for (const auto &event : events) {
        if (event.kind == WifiReplyFramer::Event::Picture)
            emit sgReceivePicture(event.reply, event.picture);
        else
            emit sgReceivePacket(event.reply);
    }
}
