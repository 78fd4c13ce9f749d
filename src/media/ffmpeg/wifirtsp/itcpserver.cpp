/*
 * Launches the recorder as a child process and talks to it over a loopback socket.
 * startRecordVideo hands the child the server's port through the environment; the child connects
 * back, incomingConnection checks that the peer belongs to that child, and its bytes then pass
 * through Unpack and handlePayload to become recordMessage signals. Stop and pause commands go out
 * through Packet, but only while clientConnected is set, which happens when the child announces
 * itself with code 0. One child and one client socket are held at a time, and a new one replaces
 * the old.
 */
#include "itcpserver.h"

#include "ffmpeg/ffmpeglog.h"
#include "loopbackpeer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QProcess>
#include <QTcpSocket>
#include <QTimer>

const char ITcpServer::kProgramName[] = "pallarix-recorder";
const char ITcpServer::kPortVariable[] = "PALLARIX_RECORDER_PORT";

namespace {

constexpr int kReadBufferBytes = 64 * 1024;
// How long a recorder asked to stop has to end by itself, and then each step after.
constexpr int kStopGraceMs = 3000;
constexpr int kEndStepMs = 1000;

const QByteArray kHead = QByteArrayLiteral("TSMT");
const QByteArray kTail = QByteArrayLiteral("END");

// The length field of a frame starting at data[at]: 8..9999, or 0 when malformed.
int frameLength(const QByteArray &data, int at)
{
    QByteArray digits = data.mid(at + 4, 4);
    const int nul = digits.indexOf('\0');
    if (nul >= 0) {
        // Only NUL bytes may follow the digits.
        if (digits.mid(nul).count('\0') != digits.size() - nul)
            return 0;
        digits.truncate(nul);
    }
    bool ok = false;
    const int length = digits.toInt(&ok);
    // toInt also takes a sign or leading blanks, so "+12" would get through without this check.
    for (char c : qAsConst(digits)) {
        if (c < '0' || c > '9')
            return 0;
    }
    // The smallest length, 8, is four bytes of length field, one of payload and three of tail, so
    // a frame without payload is malformed.
    return ok && length > 7 && length <= 9999 ? length : 0;
}

// True when data holds a whole, well-formed frame from its first byte.
bool startsWithWholeFrame(const QByteArray &data)
{
    if (data.size() < 8 || !data.startsWith(kHead))
        return false;
    const int length = frameLength(data, 0);
    // The length leaves out the four head bytes, so the whole frame is length + 4 bytes and its
    // tail starts at length + 1. For the payload "1" the length is 8, the frame 12 bytes and the
    // tail at offsets 9 to 11.
    return length > 0 && data.size() >= length + 4 && data.mid(length + 1, 3) == kTail;
}

} // namespace

ITcpServer::ITcpServer(QObject *parent, int port)
    : QTcpServer(parent)
    , socketPort(port)
{
    starSocketListen();
}

ITcpServer::~ITcpServer()
{
    delete clientSocket;
    endProcess();
}

void ITcpServer::starSocketListen()
{
    const QHostAddress address(socketIP);
    if (isListening()) {
        // With port 0 the system picked the port, so whatever port is held counts as the right
        // one.
        if (serverAddress() == address && (socketPort == 0 || serverPort() == socketPort))
            return; // the facade's second call
        close();
    }
    if (!listen(address, quint16(socketPort))) {
        qCCritical(lcFFmpeg).noquote() << "recorder control server: listen on" << socketIP
                                       << socketPort << "failed:" << errorString();
        emit error(QStringLiteral("server listen error!"));
        return;
    }
    qCInfo(lcFFmpeg) << "recorder control server on port" << serverPort();
}

void ITcpServer::setSocketIP(const QString &ip)
{
    socketIP = ip;
}

void ITcpServer::setSocketPort(const int &port)
{
    socketPort = port;
}

void ITcpServer::stopSocketListen()
{
    if (clientSocket) {
        clientSocket->close();
        delete clientSocket;
        clientSocket = nullptr;
    }
    close();
    // Cuts every connection made to this object's signals, so receivers of error and recordMessage
    // have to connect again before a later start of listening.
    QObject::disconnect(this, nullptr, nullptr, nullptr);
}

QByteArray ITcpServer::Packet(const QByteArray &payload)
{
    // kMaxPayload plus 7 is 9999, the largest length that fits the four digits.
    if (payload.size() > kMaxPayload) {
        qCWarning(lcFFmpeg) << "recorder message of" << payload.size() << "bytes not sent";
        return QByteArray();
    }
    QByteArray length = QByteArray::number(payload.size() + 7);
    // The payload "1" gives the length "8" followed by three NUL bytes.
    length.append(4 - length.size(), '\0');
    return kHead + length + payload + kTail;
}

void ITcpServer::dropBuffer(const char *why)
{
    qCWarning(lcFFmpeg) << "recorder message dropped:" << why << receiveBuffer.size() << "bytes";
    receiveBuffer.clear();
}

QList<QByteArray> ITcpServer::Unpack(const QByteArray &data)
{
    // A read that brings whole frames of its own ends a partial frame still waiting: the
    // recorder writes each message at once, so the partial one was garbage.
    if (!receiveBuffer.isEmpty() && startsWithWholeFrame(data))
        dropBuffer("incomplete frame before a whole one");
    receiveBuffer.append(data);
    QList<QByteArray> payloads;
    int at = 0;
    while (at < receiveBuffer.size()) {
        const int left = receiveBuffer.size() - at;
        // With fewer than four bytes left, only those are compared: "TS" passes and waits for
        // more, while "TX" is refused at once.
        if (!kHead.startsWith(receiveBuffer.mid(at, qMin(left, 4)))) {
            // Frames before this point are already in payloads and are still returned; removing
            // them first makes the logged size cover only the rejected rest.
            receiveBuffer.remove(0, at);
            dropBuffer("wrong head");
            return payloads;
        }
        if (left < 8)
            break;
        const int length = frameLength(receiveBuffer, at);
        if (length == 0) {
            receiveBuffer.remove(0, at);
            dropBuffer("wrong length");
            return payloads;
        }
        if (left < length + 4)
            break; // the rest comes with the next read
        if (receiveBuffer.mid(at + length + 1, 3) != kTail) {
            receiveBuffer.remove(0, at);
            dropBuffer("wrong tail");
            return payloads;
        }
        // Skips the head and the length field, four bytes each. A length of 8 yields one payload
        // byte, and the next frame starts 12 bytes on.
        payloads.append(receiveBuffer.mid(at + 8, length - 7));
        at += length + 4;
    }
    // Removes the frames handed out and keeps a partial one at the front, where the next call
    // expects a head.
    receiveBuffer.remove(0, at);
    return payloads;
}

QString ITcpServer::programPath()
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kProgramName)
        + QLatin1Char('/') + QLatin1String(kProgramName);
}

qint64 ITcpServer::recorderProcessId() const
{
    // Also 0 while the child is still starting, since only the Running state counts.
    return recordProcess && recordProcess->state() == QProcess::Running ? recordProcess->processId()
                                                                        : 0;
}

void ITcpServer::incomingConnection(qintptr handle)
{
    auto *socket = new QTcpSocket;
    if (!socket->setSocketDescriptor(handle, QAbstractSocket::ConnectedState,
                                     QIODevice::ReadWrite)) {
        qCWarning(lcFFmpeg).noquote()
            << "recorder connection refused by the socket:" << socket->errorString();
        emit error(socket->errorString());
        delete socket;
        return;
    }
    QString why;
    // The peer is checked before it touches clientSocket or receiveBuffer, so a refused connection
    // can't disturb the current client.
    if (!loopbackpeer::belongsToProcess(socket->peerPort(), socket->localPort(),
                                        recorderProcessId(), &why)) {
        qCWarning(lcFFmpeg).noquote()
            << "connection from port" << socket->peerPort() << "closed: not our recorder:" << why;
        socket->abort();
        delete socket;
        return;
    }
    // The old socket is cut off from our slots first, so its closing doesn't report a disconnect
    // for the new client.
    if (clientSocket) {
        // The recorder reconnected: the new connection is the client.
        clientSocket->disconnect(this);
        clientSocket->deleteLater();
    }
    clientSocket = socket;
    // A partial frame from the previous connection must not be joined to the first bytes of this
    // one.
    receiveBuffer.clear();
    socket->setReadBufferSize(kReadBufferBytes);
    connect(socket, &QTcpSocket::readyRead, this, &ITcpServer::onReadMessageSlot);
    connect(socket, &QTcpSocket::disconnected, this, &ITcpServer::onDisconnectedSlot);
    qCInfo(lcFFmpeg) << "tcpsocket incomingConnection...";
    // Bytes that came before the check.
    if (socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &ITcpServer::onReadMessageSlot);
}

void ITcpServer::onReadMessageSlot()
{
    if (!clientSocket)
        return;
    while (clientSocket->bytesAvailable() > 0) {
        const QList<QByteArray> payloads = Unpack(clientSocket->read(kReadBufferBytes));
        for (const QByteArray &payload : payloads) {
            handlePayload(payload);
            // Receivers of recordMessage run inside handlePayload and may call stopSocketListen,
            // which deletes the socket this loop is reading.
            if (!clientSocket)
                return;
        }
    }
}

void ITcpServer::handlePayload(const QByteArray &payload)
{
    // The text ends at the first NUL. "1;/tmp/a.mp4" splits into code 1 and the path "/tmp/a.mp4";
    // value(1) gives an empty path when the field is absent.
    const int nul = payload.indexOf('\0');
    const QString text = QString::fromLocal8Bit(nul >= 0 ? payload.left(nul) : payload);
    const QStringList fields = text.split(QLatin1Char(';'));
    const int code = fields.first().toInt();
    switch (code) {
    case 0:
        qCInfo(lcFFmpeg) << "recorder connected";
        clientConnected = true;
        emit recordMessage(0, QString());
        break;
    case 1: {
        const QString path = fields.value(1);
        qCInfo(lcFFmpeg).noquote() << "recording saved:" << path;
        emit recordMessage(1, path);
        break;
    }
    case 2:
        qCInfo(lcFFmpeg) << "recording started";
        emit recordMessage(2, QString());
        break;
    case 3:
        qCWarning(lcFFmpeg) << "recording failed to start";
        emit recordMessage(3, QString());
        break;
    default:
        break;
    }
}

void ITcpServer::onDisconnectedSlot()
{
    // Only the current client's end counts; the signal of any other socket leaves the state alone.
    if (clientSocket && sender() == clientSocket) {
        clientConnected = false;
        clientSocket->disconnect(this);
        // We are inside this socket's own signal, so it can only be deleted once control is back
        // in the event loop.
        clientSocket->deleteLater();
        clientSocket = nullptr;
        receiveBuffer.clear();
        emit recordMessage(4, QString());
    }
    qCInfo(lcFFmpeg) << "external recorder disconnected";
}

bool ITcpServer::SendMessageToClient(const QByteArray &data)
{
    if (!clientSocket)
        return false;
    const qint64 written = clientSocket->write(Packet(data));
    qCDebug(lcFFmpeg).noquote() << data << QStringLiteral("socket send data len:%1").arg(written);
    return true;
}

bool ITcpServer::startRecordVideo(const QString &path, const QRect &rect, const int &frameRate)
{
    // The recorder gets these by position. The sixth is "1" for the first call on this object and
    // "0" for later ones, even if that first launch didn't succeed.
    const QStringList arguments { path,
                                  QString::number(rect.x()),
                                  QString::number(rect.y()),
                                  QString::number(rect.width()),
                                  QString::number(rect.height()),
                                  firstStart ? QStringLiteral("1") : QStringLiteral("0"),
                                  QString::number(frameRate) };
    firstStart = false;
    // Ends a previous child first, which can block for up to two kEndStepMs steps.
    endProcess();

    const QString program = programPath();
    QString why;
    if (!loopbackpeer::isTrustedProgram(program, &why)) {
        qCCritical(lcFFmpeg).noquote() << "external recorder not started:" << why;
        return true;
    }
    auto *process = new QProcess;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Uses the port really bound rather than socketPort, which may be 0.
    environment.insert(QLatin1String(kPortVariable), QString::number(serverPort()));
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    connect(process, &QProcess::started, this, [arguments] {
        qCInfo(lcFFmpeg).noquote() << "true" << arguments.join(QLatin1Char(' '));
    });
    connect(process, &QProcess::errorOccurred, this, [process, arguments](QProcess::ProcessError) {
        qCWarning(lcFFmpeg).noquote()
            << "false" << process->errorString() << arguments.join(QLatin1Char(' '));
    });
    // Set before the start, so the child can already be looked up by the time it connects.
    recordProcess = process;
    process->start(program, arguments, QIODevice::ReadWrite);
    return true;
}

bool ITcpServer::stopRecordVideo()
{
    // Waits for code 0 rather than just an open socket; before that the request is dropped, not
    // queued.
    if (clientConnected)
        SendMessageToClient(QByteArrayLiteral("1"));
    return true;
}

bool ITcpServer::pauseRecordVideo(const bool &pause)
{
    if (clientConnected)
        SendMessageToClient(pause ? QByteArrayLiteral("2") : QByteArrayLiteral("3"));
    return true;
}

bool ITcpServer::isClientConnected()
{
    return clientConnected;
}

bool ITcpServer::destoryRecord()
{
    if (!recordProcess)
        return true;
    if (clientConnected)
        SendMessageToClient(QByteArrayLiteral("1"));
    // A local event loop runs until the child finishes or the grace time is over, whichever comes
    // first. Both connections use the loop as context, so they vanish with it. With the two steps
    // in endProcess, the whole call can take about 3 + 1 + 1 = 5 seconds.
    if (recordProcess->state() != QProcess::NotRunning) {
        // Events keep flowing, so the recorder's last messages are still read.
        QEventLoop loop;
        QTimer::singleShot(kStopGraceMs, &loop, &QEventLoop::quit);
        connect(recordProcess, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &loop,
                &QEventLoop::quit);
        loop.exec();
    }
    endProcess();
    return true;
}

// Ends our own child only: terminate, then kill.
void ITcpServer::endProcess()
{
    if (!recordProcess)
        return;
    QProcess *process = recordProcess;
    // Cleared before the waits, so recorderProcessId() gives 0 from here on and no new connection
    // is matched to a child being ended.
    recordProcess = nullptr;
    // Ending the child on purpose would otherwise be logged as a process error by the handler from
    // startRecordVideo.
    process->disconnect(this);
    if (process->state() != QProcess::NotRunning) {
        process->terminate();
        // Blocks the calling thread without running its event loop, unlike the grace period in
        // destoryRecord.
        if (!process->waitForFinished(kEndStepMs)) {
            qCWarning(lcFFmpeg) << "external recorder" << process->processId()
                                << "ignores SIGTERM: killed";
            process->kill();
            process->waitForFinished(kEndStepMs);
        }
    }
    delete process;
}
