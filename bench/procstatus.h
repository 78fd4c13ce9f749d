// The process's memory as the kernel counts it (/proc/self).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>

// A field of /proc/self/status ("VmRSS:", "VmHWM:", ...) in MB, 0 when unreadable.
inline double statusMegabytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray name(field);
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Resets the peak resident size (VmHWM) to the current one.
inline void resetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}
