#pragma once

// A private PulseAudio daemon whose default source is a 440 Hz sine: the tests' microphone.
// It listens on a socket in its own folder; PULSE_SERVER points this process and its children
// at it. Ended (by its own process id) with the object.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

class PulseServer
{
public:
    // Starts the daemon; socket() exists once it is ready (wait with QTRY_VERIFY).
    bool start()
    {
        if (!m_dir.isValid())
            return false;
        QFile config(m_dir.filePath(QStringLiteral("test.pa")));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        config.write(QStringLiteral("load-module module-native-protocol-unix socket=%1 "
                                    "auth-anonymous=1\n"
                                    "load-module module-sine-source rate=8000 frequency=440\n"
                                    "set-default-source sine_input\n")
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
                       {QStringLiteral("-n"), QStringLiteral("-F"), config.fileName(),
                        QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                        QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-level=0")});
        if (!m_daemon.waitForStarted(5000))
            return false;
        qputenv("PULSE_SERVER", QStringLiteral("unix:%1").arg(socket()).toUtf8());
        // Ask for short fragments: left alone, the sine source hands its samples over every
        // 2 s, so a 2-s recording can end before any sound arrives.
        qputenv("PULSE_LATENCY_MSEC", "50");
        return true;
    }
    QString socket() const { return m_dir.filePath(QStringLiteral("native")); }
    ~PulseServer()
    {
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
};
