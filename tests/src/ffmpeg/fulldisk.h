#pragma once

// A folder whose disk is full after a given number of bytes: a tmpfs of that size mounted on
// it where mount works (root with the right to mount), else a file size limit on this process
// (SIGXFSZ ignored, so a write past it fails with EFBIG). Both end in a short write. Undone
// when destroyed.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>

class FullDisk
{
public:
    FullDisk(const QString &folder, qint64 bytes)
        : m_folder(QFile::encodeName(folder))
    {
        const QByteArray options = "size=" + QByteArray::number(bytes);
        m_mounted = ::mount("tmpfs", m_folder.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                            options.constData())
            == 0;
        if (m_mounted)
            return;
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        const rlimit limited { rlim_t(bytes), m_old.rlim_max };
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FullDisk()
    {
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
        else
            setrlimit(RLIMIT_FSIZE, &m_old);
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;
    bool mounted() const { return m_mounted; }

private:
    QByteArray m_folder;
    bool m_mounted = false;
    rlimit m_old {};
};
