#include "loopbackpeer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace loopbackpeer {

namespace {

// 127.0.0.1 as /proc/net/tcp writes it (the address in host byte order, little-endian).
const QByteArray kLoopback = QByteArrayLiteral("0100007F");

// "0100007F:1F90" → address and port; false when malformed.
bool splitEndpoint(const QByteArray &field, QByteArray *address, quint16 *port)
{
    const int colon = field.indexOf(':');
    if (colon < 0)
        return false;
    bool ok = false;
    *address = field.left(colon);
    *port = quint16(field.mid(colon + 1).toUInt(&ok, 16));
    return ok;
}

} // namespace

bool belongsToProcess(quint16 peerPort, quint16 localPort, qint64 pid, QString *why)
{
    if (pid <= 0) {
        *why = QStringLiteral("no recorder process");
        return false;
    }
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("/proc/net/tcp not readable");
        return false;
    }
    QByteArray inode;
    uint uid = 0;
    // Columns: sl local rem st tx:rx tr:when retrnsmt uid timeout inode ...
    for (QByteArray line = table.readLine(); !line.isEmpty(); line = table.readLine()) {
        const QList<QByteArray> cols = line.simplified().split(' ');
        if (cols.size() < 10)
            continue;
        QByteArray localAddress, remoteAddress;
        quint16 local = 0, remote = 0;
        // The table's heading line has no colon in its second column, so splitEndpoint turns it
        // away here without a special case.
        if (!splitEndpoint(cols[1], &localAddress, &local)
            || !splitEndpoint(cols[2], &remoteAddress, &remote))
            continue;
        // The row wanted is the peer's own, so its local port is peerPort. For peerPort 40000 and
        // localPort 8080 it reads 0100007F:9C40 0100007F:1F90; the row of this end has the two
        // swapped.
        if (localAddress == kLoopback && remoteAddress == kLoopback && local == peerPort
            && remote == localPort) {
            inode = cols[9];
            uid = cols[7].toUInt();
            break;
        }
    }
    if (inode.isEmpty() || inode == "0") {
        *why = QStringLiteral("peer socket %1 not found").arg(peerPort);
        return false;
    }
    if (uid != uint(getuid())) {
        *why = QStringLiteral("peer socket of user %1").arg(uid);
        return false;
    }
    const QByteArray target = "socket:[" + inode + ']';
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    const QStringList entries = fds.entryList(QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        const QByteArray link = QFile::encodeName(fds.filePath(entry));
        char buffer[64];
        // readlink adds no terminating zero, so n bounds the text. A longer link is cut to 64
        // bytes and cannot equal the much shorter target.
        const ssize_t n = readlink(link.constData(), buffer, sizeof buffer);
        if (n > 0 && QByteArray(buffer, int(n)) == target)
            return true;
    }
    *why = QStringLiteral("peer socket not held by process %1").arg(pid);
    return false;
}

bool isTrustedProgram(const QString &path, QString *why)
{
    struct stat st
    {
    };
    // lstat does not follow links, so a link at path fails the regular file test below instead of
    // passing on its target's mode.
    if (lstat(QFile::encodeName(path).constData(), &st) != 0) {
        *why = QStringLiteral("%1 not found").arg(path);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *why = QStringLiteral("%1 is no regular file").arg(path);
        return false;
    }
    if (!(st.st_mode & S_IXUSR)) {
        *why = QStringLiteral("%1 is not executable").arg(path);
        return false;
    }
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        *why = QStringLiteral("%1 is writable by group or others").arg(path);
        return false;
    }
    return true;
}

} // namespace loopbackpeer
