/*
 * Lets one instance per user and id run, and lets later starts send it a text. A lock file decides
 * who is first; only its holder opens the local server, while the others set m_running and can
 * call sendMessage(). A message travels as one frame per connection, a 4-byte size and then UTF-8
 * text, and comes out as messageReceived(). Sending blocks on its own socket and needs no event
 * loop; receiving does.
 */
#include "platform/isingleapplication.h"
#include "ilogcategories.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <unistd.h>

namespace {

// The user's runtime folder (XDG_RUNTIME_DIR, 0700), or a private folder in /tmp.
QString runtimeFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // The user id in the name keeps users apart in the shared temporary folder.
    if (folder.isEmpty())
        folder = QDir::tempPath() + QStringLiteral("/pallarix-%1").arg(::getuid());
    QDir().mkpath(folder);
    // Applied to an existing folder too, since mkpath() changes nothing there.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ExeOwner);
    return folder;
}

} // namespace

ISingleApplication::ISingleApplication(const QString &id, int &argc, char **argv)
    : QApplication(argc, argv)
{
    // Hashing gives a short name of fixed length whatever the id contains: file names can't hold
    // every character, and socket paths have a small length limit.
    const QByteArray key =
        QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    const QString base = runtimeFolder() + QStringLiteral("/single-") + QString::fromLatin1(key);
    m_serverName = base + QStringLiteral(".sock");
    m_lock = std::make_unique<QLockFile>(base + QStringLiteral(".lock"));
    m_lock->setStaleLockTime(0);  // stale only when its process is gone
    // Doesn't wait. Any failure to lock counts as another instance running; m_server then stays
    // null, which the destructor allows for.
    if (!m_lock->tryLock(0)) {
        m_running = true;
        return;
    }
    m_server = new QLocalServer(this);
    // Takes effect only if set before listen().
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(m_serverName);  // left by a crashed instance; we hold the lock
    if (!m_server->listen(m_serverName))
        qCCritical(lcShell) << "single instance: cannot listen on" << m_serverName << m_server->errorString();
    connect(m_server, &QLocalServer::newConnection, this, &ISingleApplication::slNewConnection);
}

ISingleApplication::~ISingleApplication()
{
    if (m_server)
        m_server->close();
}

bool ISingleApplication::sendMessage(const QString &message, int timeout)
{
    const QByteArray bytes = message.toUtf8();
    if (bytes.size() > kMaxMessageSize)
        return false;
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(timeout))
        return false;
    // The size is written big-endian and the text appended raw: "hi" becomes 00 00 00 02 68 69.
    // Streaming the byte array itself would add a second length.
    QByteArray frame;
    QDataStream stream(&frame, QIODevice::WriteOnly);
    stream << quint32(bytes.size());
    frame.append(bytes);
    socket.write(frame);
    if (!socket.waitForBytesWritten(timeout))
        return false;
    // From here the result is true: the bytes have been handed over, which doesn't say the other
    // side acted on them. The timeout applies to each wait separately, so a call can take up to
    // three times as long.
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeout);
    return true;
}

void ISingleApplication::slNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // One frame per connection: a 4-byte size, then at most kMaxMessageSize bytes.
        QPointer<QLocalSocket> guard(socket);
        // Shared by the calls of the lambda, as a frame may arrive in several pieces.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            // Reads at most one byte more than the largest frame, enough to notice an oversized
            // one without storing it all.
            buffer->append(socket->read(4 + kMaxMessageSize + 1 - buffer->size()));
            if (buffer->size() < 4)
                return;
            QDataStream stream(*buffer);
            quint32 size = 0;
            stream >> size;
            // The size is compared with the limit first, so that 4 + size can't overflow. Bytes
            // beyond the announced size are refused as well.
            if (size > quint32(kMaxMessageSize) || buffer->size() > int(4 + size)) {
                qCCritical(lcShell) << "single instance: message refused";
                socket->abort();
                return;
            }
            // A shorter buffer just waits for the next readyRead.
            if (buffer->size() == int(4 + size)) {
                const QString message = QString::fromUtf8(buffer->mid(4));
                socket->disconnectFromServer();
                emit messageReceived(message);
            }
        });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A client that never completes its frame is dropped.
        QTimer::singleShot(5000, socket, [guard] {
            if (guard)
                guard->abort();
        });
    }
}
