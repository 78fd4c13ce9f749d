#include "platform/isingleapplication.h"
#include "app/ilogcategories.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QPointer>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The user's runtime folder (XDG_RUNTIME_DIR, whose owner and mode Qt checks), else a folder
// of ours in the temporary folder, used only when it is a real folder (not a link) that this
// user owns with mode 0700: another user could otherwise plant the lock or the socket. ""
// and *why when no folder can be used.
QString runtimeFolder(QString *why)
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return runtime;
    const QString folder = QDir::tempPath() + QStringLiteral("/pallarix-%1").arg(::getuid());
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        *why = QStringLiteral("cannot create %1: %2")
                   .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
        return QString();
    }
    struct stat info;
    if (::lstat(path.constData(), &info) != 0) {
        *why = QStringLiteral("cannot inspect %1: %2")
                   .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
        return QString();
    }
    if (!S_ISDIR(info.st_mode))
        *why = QStringLiteral("%1 is not a folder").arg(folder);
    else if (info.st_uid != ::getuid())
        *why = QStringLiteral("%1 belongs to user %2").arg(folder).arg(info.st_uid);
    else if ((info.st_mode & 07777) != 0700)
        *why = QStringLiteral("%1 has mode %2, not 0700")
                   .arg(folder)
                   .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
    else
        return folder;
    return QString();
}

// True when the lock names a process that still runs (on this machine; one elsewhere can't
// be checked and counts as running).
bool heldByLiveProcess(const QLockFile &lock)
{
    qint64 pid = 0;
    QString host;
    QString application;
    if (!lock.getLockInfo(&pid, &host, &application) || pid <= 0)
        return false;
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        return true;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

QString lockErrorText(QLockFile::LockError error)
{
    switch (error) {
    case QLockFile::NoError:
        return QStringLiteral("no error");
    case QLockFile::LockFailedError:
        return QStringLiteral("held by no running process and not removable");
    case QLockFile::PermissionError:
        return QStringLiteral("no permission to create it");
    case QLockFile::UnknownError:
        break;
    }
    return QStringLiteral("unknown error");
}

// A client has this long to send its frame.
constexpr qint64 kFrameTimeMs = 5000;

// The one byte that tells a sender its message was taken.
constexpr char kTaken = 'k';

} // namespace

ISingleApplication::ISingleApplication(const QString &id, int &argc, char **argv)
    : QApplication(argc, argv)
{
    QString why;
    const QString folder = runtimeFolder(&why);
    if (folder.isEmpty()) {
        fail(QStringLiteral("single instance: runtime folder refused (%1); starting without the "
                            "single-instance check")
                 .arg(why));
        return;
    }
    const QByteArray key
        = QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    const QString base = folder + QStringLiteral("/single-") + QString::fromLatin1(key);
    m_serverName = base + QStringLiteral(".sock");
    const QString lockPath = base + QStringLiteral(".lock");
    m_lock = std::make_unique<QLockFile>(lockPath);
    m_lock->setStaleLockTime(0); // stale only when its process is gone
    if (!m_lock->tryLock(0)) {
        // Only a lock that a live process holds means another instance runs. Any other (an
        // unreadable lock file, say) is replaced when it can be, else logged and ignored.
        if (m_lock->error() == QLockFile::LockFailedError && heldByLiveProcess(*m_lock)) {
            m_running = true;
            return;
        }
        if (!(m_lock->error() == QLockFile::LockFailedError && m_lock->removeStaleLockFile()
              && m_lock->tryLock(0))) {
            fail(QStringLiteral("single instance: cannot take the lock %1 (%2); starting without "
                                "the single-instance check")
                     .arg(lockPath, lockErrorText(m_lock->error())));
            m_lock.reset();
            return;
        }
        fail(QStringLiteral("single instance: replaced the lock %1, which no running process held")
                 .arg(lockPath));
    }
    if (!listen())
        return;
    m_notifier = new QSocketNotifier(m_listener, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ISingleApplication::slAccept);
    m_lateTimer = new QTimer(this);
    m_lateTimer->setInterval(500);
    connect(m_lateTimer, &QTimer::timeout, this, &ISingleApplication::slDropLate);
}

// The listening socket, user-only, in place of one a crashed instance left (we hold the lock).
bool ISingleApplication::listen()
{
    const QByteArray path = QFile::encodeName(m_serverName);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof address.sun_path) {
        fail(QStringLiteral("single instance: the socket path %1 is too long").arg(m_serverName));
        return false;
    }
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ::unlink(path.constData());
    if (m_listener < 0
        || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::chmod(path.constData(), 0600) != 0 || ::listen(m_listener, 64) != 0) {
        fail(QStringLiteral("single instance: cannot listen on %1 (%2)")
                 .arg(m_serverName, QString::fromLocal8Bit(std::strerror(errno))));
        if (m_listener >= 0)
            ::close(m_listener);
        m_listener = -1;
        return false;
    }
    return true;
}

void ISingleApplication::fail(const QString &reason)
{
    m_errorString = reason;
    qCCritical(lcShell).noquote() << reason;
}

ISingleApplication::~ISingleApplication()
{
    if (m_listener >= 0) {
        delete m_notifier;
        ::close(m_listener);
        ::unlink(QFile::encodeName(m_serverName).constData());
    }
}

QString ISingleApplication::noAnswerText() const
{
    qint64 pid = 0;
    QString host, application;
    if (m_lock)
        m_lock->getLockInfo(&pid, &host, &application);
    const QString process = pid > 0 ? QStringLiteral(" (process %1)").arg(pid) : QString();
    const QString end
        = pid > 0 ? QStringLiteral(" (for example with \"kill %1\")").arg(pid) : QString();
    return QStringLiteral(
               "Pallarix is already running%1 but does not answer. It may be waiting for a file "
               "on a network share or drive that no longer answers. Wait for it, or end it%2, "
               "then start Pallarix again. If it cannot be ended, reconnect the share or "
               "restart the computer.")
        .arg(process, end);
}

bool ISingleApplication::sendMessage(const QString &message, int timeout)
{
    const QByteArray bytes = message.toUtf8();
    if (bytes.size() > kMaxMessageSize)
        return false;
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(timeout)) {
        fail(QStringLiteral("single instance: the running instance does not answer on %1 (%2)")
                 .arg(m_serverName, socket.errorString()));
        return false;
    }
    QByteArray frame;
    QDataStream stream(&frame, QIODevice::WriteOnly);
    stream << quint32(bytes.size());
    frame.append(bytes);
    socket.write(frame);
    // A process that holds the socket but runs no more (stopped, or stuck in a read) lets the
    // system take the connection and the frame: only its answer says it took the message.
    QElapsedTimer clock;
    clock.start();
    if (!socket.waitForBytesWritten(timeout)) {
        fail(QStringLiteral("single instance: cannot send to %1 (%2)")
                 .arg(m_serverName, socket.errorString()));
        return false;
    }
    while (socket.bytesAvailable() < 1) {
        const int left = timeout - int(clock.elapsed());
        if (left <= 0 || !socket.waitForReadyRead(left)) {
            fail(QStringLiteral("single instance: the running instance does not answer on %1")
                     .arg(m_serverName));
            return false;
        }
    }
    const bool taken = socket.read(1) == QByteArray(1, kTaken);
    socket.abort();
    return taken;
}

void ISingleApplication::slAccept()
{
    for (;;) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            take(fd);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return;
        // Out of descriptors or memory: the server stays, and tries again shortly.
        if (!m_acceptFailed)
            qCCritical(lcShell).noquote()
                << "single instance: cannot take a connection:" << std::strerror(errno);
        m_acceptFailed = true;
        m_notifier->setEnabled(false);
        QTimer::singleShot(200, this, [this] { m_notifier->setEnabled(true); });
        return;
    }
}

namespace {

// A held connection whose peer closed it before its frame: the end of file may not have been
// read yet when a flood fills the server.
bool peerGone(const QLocalSocket &socket)
{
    const qintptr fd = socket.socketDescriptor();
    if (fd < 0)
        return true;
    char byte = 0;
    const ssize_t n = ::recv(int(fd), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

} // namespace

void ISingleApplication::take(int fd)
{
    const auto dropGone = [this](bool checkPeers) {
        if (checkPeers)
            for (Client &client : m_clients)
                if (client.socket && peerGone(*client.socket))
                    client.socket->abort();
        // An aborted socket is deleted later: it no longer counts once it is unconnected.
        m_clients.erase(std::remove_if(m_clients.begin(), m_clients.end(),
                                       [](const Client &client) {
                                           return !client.socket
                                               || client.socket->state()
                                               == QLocalSocket::UnconnectedState;
                                       }),
                        m_clients.end());
    };
    dropGone(false);
    if (int(m_clients.size()) >= kMaxConnections)
        dropGone(true);
    if (int(m_clients.size()) >= kMaxConnections) {
        ::close(fd); // a flood: the ones held are served first
        return;
    }
    auto *socket = new QLocalSocket(this);
    if (!socket->setSocketDescriptor(fd)) {
        ::close(fd);
        delete socket;
        return;
    }
    m_clients.push_back({ socket, QDateTime::currentMSecsSinceEpoch() + kFrameTimeMs });
    if (!m_lateTimer->isActive())
        m_lateTimer->start();
    // One frame per connection: a 4-byte size, then at most kMaxMessageSize bytes.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
        buffer->append(socket->read(4 + kMaxMessageSize + 1 - buffer->size()));
        if (buffer->size() < 4)
            return;
        QDataStream stream(*buffer);
        quint32 size = 0;
        stream >> size;
        if (size > quint32(kMaxMessageSize) || buffer->size() > int(4 + size)) {
            qCCritical(lcShell) << "single instance: message refused";
            socket->abort();
            return;
        }
        if (buffer->size() == int(4 + size)) {
            const QString message = QString::fromUtf8(buffer->mid(4));
            socket->write(&kTaken, 1);
            socket->disconnectFromServer();
            emit messageReceived(message);
        }
    });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
}

// Clients that never complete their frame are dropped.
void ISingleApplication::slDropLate()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (Client &client : m_clients)
        if (client.socket && client.deadline <= now)
            client.socket->abort();
    m_clients.erase(std::remove_if(m_clients.begin(), m_clients.end(),
                                   [](const Client &client) { return !client.socket; }),
                    m_clients.end());
    if (m_clients.empty())
        m_lateTimer->stop();
}
