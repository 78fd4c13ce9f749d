#pragma once

// The screen recording tests' fixture: an animated window on the X server, a private
// PulseAudio sine source as the microphone, recorder_helper children, the samples kept in
// build/gallery/recording/.

#include "../../testpath.h"
#include "../testtime.h"
#include "animatedwindow.h"
#include "app/iappstate.h"
#include "customui/components/irecordvideoframe.h"
#include "customui/components/itimerwidget.h"
#include "ffmpeg/iaudioinputfromqt.h"
#include "ffmpeg/icavinputstream.h"
#include "ffmpeg/iffmpegapi.h"
#include "fulldisk.h"
#include "modalcloser.h"
#include "pulseserver.h"
#include "recordingprobe.h"
#include "service/iconfigureservice.h"

#include <QAudioDeviceInfo>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

#include <signal.h>

namespace iffmpegapitest {

// One recorder_helper child and the lines it has printed.
class Recording
{
public:
    Recording(const QStringList &args, const QProcessEnvironment &env)
    {
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(testPathString("RECORDER_HELPER"), args);
    }
    ~Recording()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kHangMs);
        }
    }
    QProcess &process() { return m_process; }
    // waitForFinished() is false for a child that has already ended.
    bool finish(int ms)
    {
        return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(ms);
    }
    // Reads what has come; the value after the first line starting with key.
    QString value(const QString &key)
    {
        m_out += QString::fromUtf8(m_process.readAllStandardOutput());
        for (const QString &line : m_out.split(QLatin1Char('\n'))) {
            if (line.startsWith(key + QLatin1Char(' ')))
                return line.mid(key.size() + 1);
        }
        return QString();
    }
    qint64 lastElapsed()
    {
        value(QString());
        const QStringList lines = m_out.split(QLatin1Char('\n'));
        for (int i = lines.size() - 1; i >= 0; --i) {
            if (lines[i].startsWith(QLatin1String("elapsed ")))
                return lines[i].mid(8).toLongLong();
        }
        return 0;
    }
    QString output()
    {
        value(QString());
        return m_out;
    }

private:
    QProcess m_process;
    QString m_out;
};

// FFmpeg's libraries mapped into this process, sorted.
inline QString describe(const ProbedFile &f)
{
    QStringList parts;
    for (const ProbedStream &s : f.streams)
        parts << QStringLiteral("%1 %2 %3 packets %4-%5 s")
                     .arg(s.type, s.codec)
                     .arg(s.packets)
                     .arg(s.start)
                     .arg(s.end);
    return parts.join(QStringLiteral("; ")) + QLatin1Char(' ') + f.error;
}

// The base of the recording programs: their folders, sound server and animated window.
class RecordingTest : public QObject
{
protected:
    QTemporaryDir m_dir;
    PulseServer m_pulse;
    QString m_gallery = testPathString("TEST_GALLERY_DIR", "/recording");
    std::unique_ptr<AnimatedWindow> m_window;
    const QRect m_rect { 1400, 700, 400, 300 };

    QStringList helperArgs(const QString &dir, const QString &format, int fps, const QRect &r,
                           int ms) const
    {
        return { QStringLiteral("--dir"),
                 dir,
                 QStringLiteral("--format"),
                 format,
                 QStringLiteral("--fps"),
                 QString::number(fps),
                 QStringLiteral("--rect"),
                 QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()),
                 QStringLiteral("--ms"),
                 QString::number(ms) };
    }

    // Keeps a sample of each kind of file for review.
    void keep(const QString &path, const QString &name)
    {
        const QString target = QDir(m_gallery).filePath(name);
        QFile::remove(target);
        QFile::copy(path, target);
    }

    // The sound server, the window to record, the recorder's settings.
    void begin()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir().mkpath(m_gallery));
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(m_pulse.start());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_pulse.socket()), kHangMs);
        appState().softwareName = QStringLiteral("Pallarix");
        IConfigureService::instance()->set(&ISettings::videoFormat, QStringLiteral("mp4"));
        IConfigureService::instance()->set(&ISettings::screenFrameRate, 30);
        appState().camera.name = QStringLiteral("Test camera");
        m_window = std::make_unique<AnimatedWindow>(m_rect);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void finish() { IFFmpegApi::instance()->destoryRecord(); }
};

} // namespace iffmpegapitest
