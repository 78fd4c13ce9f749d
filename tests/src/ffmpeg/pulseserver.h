#pragma once

// A private PulseAudio daemon whose default source carries a 440 Hz sine: the tests' microphone.
// It listens on a socket in its own folder; PULSE_SERVER points this process and its children
// at it. Ended (by its own process id) with the object.

#include "../testtime.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

class PulseServer
{
public:
    // Starts the daemon and returns once its socket is there. shortBlocks: a reader keeps the
    // sine's blocks short (below); here: this process and its children use it (PULSE_SERVER),
    // else children are pointed at address() by hand.
    bool start(bool shortBlocks = true, bool here = true)
    {
        if (!m_dir.isValid())
            return false;
        QFile config(m_dir.filePath(QStringLiteral("test.pa")));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        // The socket last: once it is there, so is the rest.
        config.write(QStringLiteral("load-module module-null-sink sink_name=desk rate=8000\n"
                                    "load-module module-sine sink=desk frequency=440\n"
                                    "set-default-source desk.monitor\n"
                                    "load-module module-native-protocol-unix socket=%1 "
                                    "auth-anonymous=1\n")
                         .arg(socket())
                         .toUtf8());
        config.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_dir.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        m_daemon.setProcessEnvironment(env);
        m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_daemon.start(QStringLiteral("pulseaudio"),
                       { QStringLiteral("-n"), QStringLiteral("-F"), config.fileName(),
                         QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                         QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-level=0") });
        if (!m_daemon.waitForStarted(300000))
            return false;
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(socket())) {
            if (m_daemon.state() != QProcess::Running || waited.hasExpired(kHangMs))
                return false;
            m_daemon.waitForFinished(20); // returns at once if it ends
        }
        if (here) {
            qputenv("PULSE_SERVER", address().toUtf8());
            // Ask for short fragments.
            qputenv("PULSE_LATENCY_MSEC", "50");
        }
        if (!shortBlocks)
            return true;
        // Left alone, the sink plays the sine in 2-s blocks, so a new recording waits up to 2 s
        // for its first samples and a short one may get none: a reader asking for 20 ms keeps
        // the blocks short for every client.
        m_reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_reader.setStandardOutputFile(QProcess::nullDevice());
        m_reader.start(
            QStringLiteral("parec"),
            { QStringLiteral("--latency-msec=20"), QStringLiteral("--device=desk.monitor") });
        return m_reader.waitForStarted(300000);
    }
    QString socket() const { return m_dir.filePath(QStringLiteral("native")); }
    QString address() const { return QStringLiteral("unix:%1").arg(socket()); }
    ~PulseServer()
    {
        if (m_reader.state() != QProcess::NotRunning) {
            m_reader.kill();
            m_reader.waitForFinished(kHangMs);
        }
        m_daemon.kill();
        m_daemon.waitForFinished(kHangMs);
    }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QProcess m_reader;
};
