#pragma once

// Who is at the other end of a loopback TCP connection (Linux, through /proc).

#include <QString>
#include <QtGlobal>

namespace loopbackpeer {

// True when the 127.0.0.1 socket bound to peerPort and connected to localPort is open in
// process pid and belongs to this process's user. why says what failed.
bool belongsToProcess(quint16 peerPort, quint16 localPort, qint64 pid, QString *why);

// True when path is a regular file (not a link), executable by its owner and not writable
// by group or others.
bool isTrustedProgram(const QString &path, QString *why);

} // namespace loopbackpeer
