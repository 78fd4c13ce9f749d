#include "platform/isingleapplication.h"
#include "app/ilogcategories.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <QSysInfo>

#include <cerrno>
#include <cstring>

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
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
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(m_serverName); // left by a crashed instance; we hold the lock
    if (!m_server->listen(m_serverName)) {
        fail(QStringLiteral("single instance: cannot listen on %1 (%2)")
                 .arg(m_serverName, m_server->errorString()));
    }
    connect(m_server, &QLocalServer::newConnection, this, &ISingleApplication::slNewConnection);
}

void ISingleApplication::fail(const QString &reason)
{
    m_errorString = reason;
    qCCritical(lcShell).noquote() << reason;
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
    if (!socket.waitForBytesWritten(timeout)) {
        fail(QStringLiteral("single instance: cannot send to %1 (%2)")
                 .arg(m_serverName, socket.errorString()));
        return false;
    }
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
