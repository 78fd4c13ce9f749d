// Control side of the WiFi camera client: requests, replies, lamps, camera-side pictures.

#include "iwifirtspthread.h"

#include "app/iappstate.h"
#include "ffmpeg/ffmpeglog.h"
#include "ffmpeg/wifirtsp/itcpsocket.h"
#include "opencv/iopencvapi.h"
#include "opencv/ipicturefile.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImageReader>
#include <QMutexLocker>
#include <QTimer>
#include <QUrl>

namespace {

// One command's fixed bytes as hex, and whether Packet appends the caller's payload to them.
struct Header
{
    const char *hex;
    bool payload;
};

// Header bytes 2..7 of each TCPCMD, in enum order.
const Header kHeaders[] = {
    { "010002f3fd0c", false }, { "020002f9fd06", true },  { "030002fafd05", true },
    { "04000af0f50f", false }, { "05000bf0f40f", true },  { "06000bf1f40e", false },
    { "07000bf2f40d", true },  { "08000bf3f40c", false }, { "08000bf4f40b", false },
    { "09000bf5f40a", false },
};

const QByteArray kBroadcastId = QByteArray::fromHex("0f0f");
// Last index of resolutionList, which has 11 entries; cmdToResolution relies on it to stay inside
// the list.
constexpr int kMaxResolutionIndex = 0x0a;

// Lines about replies: a burst a second at most; a flood of replies is counted instead, and the
// count said when the next second starts.
constexpr int kReplyLinesPerSecond = 20;

struct ReplyLogLimit
{
    QMutex mutex;
    QElapsedTimer second;
    int lines = 0;
    qint64 skipped = 0;
};

// Returns the stream for one log line. The first 20 lines of a second go to the log; from the 21st
// on the caller gets a stream into a throwaway string, so call sites need no check. A new second
// starts only with a later call, so the count of skipped lines waits for that call.
QDebug replyLog(QtMsgType type = QtDebugMsg)
{
    static ReplyLogLimit limit;
    QMutexLocker lock(&limit.mutex);
    if (!limit.second.isValid() || limit.second.elapsed() >= 1000) {
        if (limit.skipped > 0)
            qCWarning(lcFFmpeg) << limit.skipped
                                << "more lines about camera replies were not logged";
        limit.second.start();
        limit.lines = 0;
        limit.skipped = 0;
    }
    if (++limit.lines <= kReplyLinesPerSecond) {
        const QMessageLogger logger(__FILE__, __LINE__, Q_FUNC_INFO);
        return type == QtWarningMsg ? logger.warning(lcFFmpeg()) : logger.debug(lcFFmpeg());
    }
    ++limit.skipped;
    // One string per thread, because the returned QDebug writes to it after the lock is released.
    // Clearing it keeps it from growing during a flood.
    static thread_local QString dropped;
    dropped.clear();
    return QDebug(&dropped);
}

// mid() returns fewer bytes, or none, past the end, so a short reply gives an empty field and not
// an out-of-range read.
QByteArray field(const QByteArray &reply, int at, int size = 1)
{
    return reply.mid(at, size);
}

} // namespace

QByteArray IWifiRtspThread::byteField(const QVariant &value)
{
    // 300 becomes ff and -5 becomes 00; a value that does not convert to a number becomes 00 as
    // well.
    return QByteArray(1, static_cast<char>(qBound(0, value.toInt(), 255)));
}

// Joins the client id, the six header bytes and, where the header allows it, the payload. A cmd
// outside the enum returns the payload unframed. It locks the mutex, which is not recursive, so
// callers must not hold it.
QByteArray IWifiRtspThread::Packet(TCPCMD cmd, QVariant payload) const
{
    if (cmd < CMD_AUTO_FOCUS || cmd > CMD_TAKE_PICTURE)
        return payload.toByteArray();
    // The enum starts at 1 and the table at 0: CMD_TAKE_PICTURE is 10 and picks entry 9.
    const Header &header = kHeaders[cmd - 1];
    QByteArray packet;
    {
        QMutexLocker lock(&mutex);
        packet = clientId;
    }
    packet += QByteArray::fromHex(header.hex);
    if (header.payload)
        packet += payload.toByteArray();
    return packet;
}

// A size that is not in the list gives index 0. Only resolutionList is read, which stays as the
// constructor filled it, so callers may hold the mutex.
QByteArray IWifiRtspThread::resolutionToCmd(QVariant size) const
{
    const QSizeF wanted = size.toSizeF();
    for (int i = 0; i < resolutionList.size(); ++i)
        if (resolutionList.at(i) == wanted)
            return QByteArray(1, static_cast<char>(i));
    return QByteArray(1, '\0');
}

QVariant IWifiRtspThread::cmdToResolution(QByteArray index) const
{
    if (index.size() == 1 && static_cast<quint8>(index.at(0)) <= kMaxResolutionIndex)
        return resolutionList.at(static_cast<quint8>(index.at(0)));
    return resolutionList.first();
}

// Reads one to four bytes as an unsigned number: 01 02 gives 258 when bigEndian is set and 513
// when not. Empty or longer input gives 0, and so does a value above 0x7fffffff, so 0 does not
// tell a real zero from a refusal.
int IWifiRtspThread::byteAraryToInt(QByteArray bytes, bool bigEndian)
{
    if (bytes.isEmpty() || bytes.size() > 4)
        return 0;
    quint32 value = 0;
    for (int i = 0; i < bytes.size(); ++i) {
        const int at = bigEndian ? i : bytes.size() - 1 - i;
        value = (value << 8) | static_cast<quint8>(bytes.at(at));
    }
    return value > 0x7fffffffu ? 0 : static_cast<int>(value);
}

// Packet() locks the mutex itself, so it runs before the lock here. Holding the lock during the
// call keeps initSocket() and the destructor from deleting the socket meanwhile, as both must
// first detach it under the same lock. Without a socket the packet is dropped.
void IWifiRtspThread::send(TCPCMD cmd, const QVariant &payload)
{
    const QByteArray packet = Packet(cmd, payload);
    QMutexLocker lock(&mutex);
    if (socket)
        socket->sendMessageToServer(packet);
}

// One changed control still sends all eight fields, in the order in which Unpacket takes them from
// bytes 5 to 12 of a quality reply. The block is built under the lock and sent after it, since
// send() locks again.
void IWifiRtspThread::sendQuality()
{
    QByteArray block;
    {
        QMutexLocker lock(&mutex);
        const ImageQualityData &q = qualityData;
        block = q.brightness + q.saturation + q.contrast + q.definition + q.antiflash + q.exposure
            + q.focus + q.reserve;
    }
    send(CMD_SET_QUALITY, block);
}

// Stores the value as given in current and its clamped byte in qualityData under one lock, so the
// two change together. When not bound, nothing is stored or sent.
bool IWifiRtspThread::setQuality(ParameterData CameraParameterData::*control,
                                 QByteArray ImageQualityData::*byte, QVariant const &v)
{
    {
        QMutexLocker lock(&mutex);
        if (!boundLocked())
            return false;
        (parameter.*control).current = v;
        qualityData.*byte = byteField(v);
    }
    sendQuality();
    return true;
}

void IWifiRtspThread::setContrast(QVariant const &v)
{
    setQuality(&CameraParameterData::contrast, &ImageQualityData::contrast, v);
}

void IWifiRtspThread::setSaturation(QVariant const &v)
{
    setQuality(&CameraParameterData::saturation, &ImageQualityData::saturation, v);
}

void IWifiRtspThread::setBrightness(QVariant const &v)
{
    setQuality(&CameraParameterData::brightness, &ImageQualityData::brightness, v);
}

void IWifiRtspThread::setAutoFocusFlag(QVariant const &v)
{
    {
        QMutexLocker lock(&mutex);
        if (!boundLocked())
            return;
    }
    // The value -999 sends CMD_AUTO_FOCUS and leaves the stored focus alone; other values are set
    // as a focus position. The bind check above has its own scope because send() takes the mutex
    // again.
    if (v.toInt() == -999) {
        send(CMD_AUTO_FOCUS);
        return;
    }
    if (setQuality(&CameraParameterData::focus, &ImageQualityData::focus, v))
        qCDebug(lcFFmpeg) << "focus set to" << v;
}

void IWifiRtspThread::setAutoExposureFlag(QVariant const &v)
{
    // -999 is no exposure value: it is tested first so that setQuality() neither stores nor sends
    // it.
    if (v.toInt() != -999
        && setQuality(&CameraParameterData::exposure, &ImageQualityData::exposure, v))
        qCDebug(lcFFmpeg) << "exposure set to" << v;
}

void IWifiRtspThread::setResolution(QVariant const &v)
{
    QByteArray block;
    {
        QMutexLocker lock(&mutex);
        // While not bound, a value is kept only if none is stored yet; Unpacket uses it when it
        // first fills encodeData. Once bound, each call replaces it and sends the whole encode
        // block.
        if (currentResolution.isNull())
            currentResolution = v;
        if (!boundLocked())
            return;
        currentResolution = v;
        encodeData.resIndex = resolutionToCmd(v);
        const ImageEncodeData &e = encodeData;
        block = e.rateCtrl + e.idr + e.frameRate + e.resIndex + e.bitRate;
    }
    send(CMD_SET_ENCODE, block);
}

// Steps through five states and returns the new one, or -1 without a socket. State 0 turns both
// lamps off, 1 turns the top lamp on, and 2, 3 and 4 send 1, 2 and 3 to the wall lamp while the
// top lamp gets no command. The state counts requests; replies from the camera do not change it.
int IWifiRtspThread::changeLamp()
{
    int state;
    {
        QMutexLocker lock(&mutex);
        if (!socket)
            return -1;
        lampState = lampState < 4 ? lampState + 1 : 0;
        state = lampState;
    }
    const QByteArray off(1, '\0');
    switch (state) {
    case 0:
        send(CMD_TOP_LAMP, off);
        send(CMD_WALL_LAMP, off);
        break;
    case 1:
        send(CMD_TOP_LAMP, QByteArray(1, '\1'));
        break;
    default:
        send(CMD_WALL_LAMP, QByteArray(1, static_cast<char>(state - 1)));
        break;
    }
    return state;
}

// Asks the camera for one picture, which comes back through sgCaptureImage. False means that no
// request was sent, because one is still pending or the connection is not bound.
bool IWifiRtspThread::setCaptureFalg(int type)
{
    {
        QMutexLocker lock(&mutex);
        if (capturePending) {
            qCDebug(lcFFmpeg) << "previous picture not finished, request ignored";
            return false;
        }
        captureType = type;
        if (!boundLocked())
            return false;
        // Set before the request goes out, since the picture may be handled in the socket's thread
        // before send() returns here.
        capturePending = true;
    }
    qCDebug(lcFFmpeg) << "tcp socket take image request.";
    send(CMD_TAKE_PICTURE);
    // A QTimer may be started and stopped only from its own thread, so this method belongs to the
    // client's thread. Repeated requests from unpackPicture do not restart the timer, so the
    // interval covers the whole capture.
    captureTimer->stop();
    captureTimer->start();
    return true;
}

// Also fires after a capture that went well, because unpackPicture runs in the socket's thread and
// cannot stop the timer. The flag is then already false and nothing is emitted.
void IWifiRtspThread::slCaptureWatchdog()
{
    bool failed;
    {
        QMutexLocker lock(&mutex);
        failed = capturePending;
        capturePending = false;
    }
    captureTimer->stop();
    if (failed) {
        qCWarning(lcFFmpeg) << "camera picture failed (watchdog)";
        emit sgCaptureImage(QImage());
    }
}

// Replaces the control connection and has to run in the client's thread. capturePending is left as
// it is, so Unpacket can ask for an unfinished picture again once the new connection is bound.
void IWifiRtspThread::initSocket()
{
    ITcpSocket *old;
    {
        QMutexLocker lock(&mutex);
        old = socket;
        socket = nullptr;
        // With the old id gone and awaitingBind set, the next reply is read as the bind answer and
        // setters are refused until then.
        clientId.clear();
        awaitingBind = true;
    }
    if (old) {
        // Without this, closing the old connection could report a disconnect and start another
        // initSocket().
        old->disconnect(this);
        delete old; // quits its thread and closes the connection; no lock held
    }
    QString host = controlHost;
    if (host.isEmpty())
        host = QUrl(streamAddress).host();
    auto *fresh = new ITcpSocket(host, controlPort);
    fresh->setPictureTimeouts(pictureTotalMs, pictureIdleMs);
    connect(fresh, &ITcpSocket::sgError, this, &IWifiRtspThread::slTcpError, Qt::QueuedConnection);
    connect(fresh, &ITcpSocket::sgDisconnect, this, &IWifiRtspThread::slTcpDisconnect,
            Qt::QueuedConnection);
    // Direct connections run both reply handlers in the emitting thread, not the client's. They
    // therefore share state through the mutex and pass work on appState() to the client's thread
    // by a queued call.
    connect(
        fresh, &ITcpSocket::sgReceivePacket, this, [this](QByteArray reply) { Unpacket(reply); },
        Qt::DirectConnection);
    connect(
        fresh, &ITcpSocket::sgReceivePicture, this,
        [this](QByteArray reply, QByteArray picture) { unpackPicture(reply, picture); },
        Qt::DirectConnection);
    {
        // Published before start(), so that send() finds the socket when the first reply is
        // handled.
        QMutexLocker lock(&mutex);
        socket = fresh;
    }
    fresh->start(QThread::currentThread()->priority() == QThread::InheritPriority
                     ? QThread::InheritPriority
                     : QThread::currentThread()->priority());
}

void IWifiRtspThread::slTcpError(QString text)
{
    qCWarning(lcFFmpeg) << "wifi tcp socket error:" << text;
    emit sgError(2);
}

// Reconnecting hangs on the disconnect signal alone; slTcpError only reports.
void IWifiRtspThread::slTcpDisconnect()
{
    initSocket();
}

void IWifiRtspThread::syncResolution(const QByteArray &index, bool fromOtherApp)
{
    // Checked here because cmdToResolution would turn a bad index into the first resolution.
    if (index.size() != 1 || static_cast<quint8>(index.at(0)) > kMaxResolutionIndex) {
        replyLog(QtWarningMsg) << "resolution index out of range:" << index.toHex();
        return;
    }
    const QSize size = cmdToResolution(index).toSizeF().toSize();
    // appState().camera belongs to the client's thread.
    QMetaObject::invokeMethod(
        this,
        [this, size, fromOtherApp] {
            // A report of the size already in use ends here, so the client is signalled only on a
            // change.
            if (size == appState().camera.resolution.size)
                return;
            if (fromOtherApp)
                replyLog() << "other app change resolution:" << appState().camera.resolution.size
                           << size;
            else
                replyLog() << "start app sync resolution:" << size;
            appState().camera.resolution.size = size;
            emit sgChangeResolutionFromOtherApp(size);
        },
        Qt::QueuedConnection);
}

// Handles one reply in the socket's thread. The first after initSocket() is the bind answer, whose
// two bytes become the client id. Later ones hold the id in bytes 0 and 1, the command in 2 and 3,
// the state in 4 and data from 5 on. Binding starts a chain: encode and default quality are
// requested, and the first quality reply requests the current quality.
void IWifiRtspThread::Unpacket(const QByteArray &reply)
{
    bool bindReply;
    bool resend = false;
    QByteArray ownId;
    {
        QMutexLocker lock(&mutex);
        bindReply = awaitingBind;
        if (bindReply) {
            awaitingBind = false;
            if (reply.size() == 2)
                clientId = reply;
            resend = capturePending;
        }
        ownId = clientId;
    }
    if (bindReply) {
        if (reply.size() != 2) {
            replyLog(QtWarningMsg) << "bind port error.";
            return;
        }
        replyLog() << "bind port success:" << reply.toHex();
        if (resend) {
            replyLog() << "reconnected during a picture: asking again";
            send(CMD_TAKE_PICTURE);
        } else {
            send(CMD_GET_ENCODE);
            send(CMD_GET_DEFAULT_QUALITY);
        }
        return;
    }
    const QByteArray id = field(reply, 0, 2);
    const QByteArray cmd = field(reply, 2, 2);
    const QByteArray state = field(reply, 4);
    if (id != ownId) {
        // Of the packets under the broadcast id, only this command is acted on, and only if long
        // enough; the others are dropped without a log line.
        if (id == kBroadcastId && cmd == QByteArray::fromHex("1000") && reply.size() >= 13)
            syncResolution(field(reply, 8), true);
        else if (id != kBroadcastId)
            replyLog() << "invalid tcp packet. clientid:" << id.toHex() << reply.toHex();
        return;
    }
    // The command is the first byte and the second must be zero: 06 00 gives 6, while 06 01 or a
    // cut-off command gives -1 and ends in default.
    const int command = cmd.size() == 2 && cmd.at(1) == 0 ? static_cast<quint8>(cmd.at(0)) : -1;
    switch (command) {
    case 0x01:
        replyLog() << "autofocus state:" << state.toHex();
        return;
    case 0x02:
        replyLog() << "top lamp state:" << state.toHex();
        return;
    case 0x03:
        replyLog() << "wall lamp state:" << state.toHex();
        return;
    case 0x04:
        replyLog() << "lamp state:" << state.toHex() << "top lamp:" << field(reply, 5).toHex();
        return;
    case 0x05:
        replyLog() << "image encod state:" << state.toHex();
        return;
    case 0x07:
        replyLog() << "image quality state:" << state.toHex();
        return;
    case 0x06: {
        if (reply.size() < 13)
            return;
        replyLog() << "image encod state:" << state.toHex()
                   << "RateCtrl:" << field(reply, 5).toHex() << "IDR:" << field(reply, 6).toHex()
                   << "FrameRate:" << field(reply, 7).toHex()
                   << "ResIndex:" << field(reply, 8).toHex()
                   << "BitRate:" << field(reply, 9, 4).toHex();
        syncResolution(field(reply, 8), false);
        QMutexLocker lock(&mutex);
        // An empty bitRate marks encodeData as not yet filled. Only the first reply fills it, so
        // later ones cannot undo a resolution set meanwhile. The resolution index comes from
        // currentResolution, not from the reply.
        if (encodeData.bitRate.isEmpty()) {
            encodeData.rateCtrl = field(reply, 5);
            encodeData.idr = field(reply, 6);
            encodeData.frameRate = QByteArray(1, 0x1e);
            encodeData.resIndex = resolutionToCmd(currentResolution);
            encodeData.bitRate = QByteArray::fromHex("ffffffff");
        }
        return;
    }
    case 0x08: {
        if (reply.size() < 13)
            return;
        const auto value = [&reply](int at) { return QVariant(static_cast<quint8>(reply.at(at))); };
        bool defaults;
        {
            QMutexLocker lock(&mutex);
            // Both quality requests are answered with command 0x08, so only the order tells them
            // apart: while antiflash is empty, no reply has been stored and this one holds the
            // defaults. The setters never write antiflash, so they cannot disturb this test.
            defaults = qualityData.antiflash.isEmpty();
            if (defaults) {
                qualityData
                    = { field(reply, 5), field(reply, 6),  field(reply, 7),  field(reply, 8),
                        field(reply, 9), field(reply, 10), field(reply, 11), field(reply, 12) };
                parameter.brightness.defaultValue = value(5);
                parameter.saturation.defaultValue = value(6);
                parameter.contrast.defaultValue = value(7);
                parameter.exposure.defaultValue = value(10);
                parameter.focus.defaultValue = value(11);
            } else {
                // Current values are taken while they are unknown; the user's own stay.
                const std::pair<ParameterData *, int> fields[] = { { &parameter.brightness, 5 },
                                                                   { &parameter.saturation, 6 },
                                                                   { &parameter.contrast, 7 },
                                                                   { &parameter.exposure, 10 },
                                                                   { &parameter.focus, 11 } };
                for (const auto &f : fields)
                    if (f.first->current.isNull())
                        f.first->current = value(f.second);
            }
        }
        replyLog() << "image quality state:" << state.toHex() << reply.toHex();
        // Sent after the lock is released, because send() takes it. Only the reply with the
        // defaults asks again, which ends the chain.
        if (defaults)
            send(CMD_GET_QUALITY);
        return;
    }
    default:
        replyLog() << "invalid tcp packet. cmdindex:" << cmd.toHex() << reply.toHex();
        return;
    }
}

// Decodes in the socket's thread without holding the lock. A good picture is filtered and emitted,
// and one with too many pixels ends the capture with a null image. An empty or broken one leaves
// the capture pending and is requested again, until the watchdog gives up.
void IWifiRtspThread::unpackPicture(const QByteArray &reply, const QByteArray &picture)
{
    QImage image;
    bool oversized = false;
    if (!picture.isEmpty()) {
        QBuffer buffer;
        buffer.setData(picture);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "jpeg");
        // size() comes from the header, so an oversized picture is refused before read() would
        // allocate memory for it. The product is 64-bit so that it cannot overflow.
        const QSize claimed = reader.size();
        oversized = claimed.isValid()
            && qint64(claimed.width()) * claimed.height() > IPictureFile::kMaxPixels;
        if (oversized)
            qCWarning(lcFFmpeg) << "camera picture refused: its header claims" << claimed;
        else if (reader.canRead())
            image = reader.read();
    }
    int type;
    bool pending;
    {
        QMutexLocker lock(&mutex);
        pending = capturePending;
        type = captureType;
        // A failed decode leaves the flag set, so setCaptureFalg() keeps refusing new requests
        // while the picture is asked for again.
        if (!image.isNull() || oversized)
            capturePending = false;
    }
    if (oversized) {
        // The same picture would come again: the capture ends without one, as on a timeout
        // (the watchdog then finds nothing pending).
        if (pending)
            emit sgCaptureImage(QImage());
        return;
    }
    if (image.isNull()) {
        if (pending) {
            replyLog(QtWarningMsg) << "camera picture incomplete: asking again";
            send(CMD_TAKE_PICTURE);
        }
        return;
    }
    qCDebug(lcFFmpeg) << "picture state:" << field(reply, 4).toHex()
                      << "data size:" << picture.size();
    emit sgCaptureImage(filterImage(type, IOpencvApi::cvImage2Mat(image)));
}
