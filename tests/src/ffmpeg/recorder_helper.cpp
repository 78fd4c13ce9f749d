// Records one screen recording through the recorder facade and reports on stdout, one line
// per event: "started <path>", "sound <1 or 0>" (whether it has a sound track), "failed", "elapsed
// <ms>", "message <code>", "stopped <path> <result> <error>" (the recording ended on its own, its
// file closed), "recorded <path> <ms recorded, pauses left out>", "stats <frames> <repeats>
// <overflow> <silence samples> <cut samples> <frames offered> <frames failed> <frames held>", and
// before "failed" "dialog <text>" with the words the page shows for a refused start (line breaks as
// " / "). Used by the recording tests as a child process, so that each run has its own microphone
// set-up, file size limit or SIGKILL.

#include "animatedwindow.h"
#include "app/iappstate.h"
#include "customui/components/itimerwidget.h"
#include "ffmpeg/iffmpegapi.h"
#include "service/iconfigureservice.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QTimer>
#include <QWindow>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>

namespace {
void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}
} // namespace

int main(int argc, char **argv)
{
    // The window is painted in software and the screen grabbed from the X server: no GL
    // stack to load (half a second of start-up per child).
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption dirOpt(QStringLiteral("dir"), QString(), QStringLiteral("dir"));
    const QCommandLineOption formatOpt(QStringLiteral("format"), QString(), QStringLiteral("f"),
                                       QStringLiteral("mp4"));
    const QCommandLineOption fpsOpt(QStringLiteral("fps"), QString(), QStringLiteral("n"),
                                    QStringLiteral("30"));
    const QCommandLineOption rectOpt(QStringLiteral("rect"), QString(), QStringLiteral("x,y,w,h"),
                                     QStringLiteral("100,100,320,240"));
    const QCommandLineOption secondsOpt(QStringLiteral("ms"), QString(), QStringLiteral("ms"),
                                        QStringLiteral("3000"));
    const QCommandLineOption pauseAtOpt(QStringLiteral("pause-at"), QString(), QStringLiteral("ms"),
                                        QStringLiteral("-1"));
    const QCommandLineOption pauseForOpt(QStringLiteral("pause-for"), QString(),
                                         QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption cameraOpt(QStringLiteral("camera"), QString(), QStringLiteral("name"));
    const QCommandLineOption limitOpt(QStringLiteral("fsize-limit"), QString(),
                                      QStringLiteral("bytes"), QStringLiteral("0"));
    parser.addOptions({ dirOpt, formatOpt, fpsOpt, rectOpt, secondsOpt, pauseAtOpt, pauseForOpt,
                        cameraOpt, limitOpt });
    parser.process(app);

    const QStringList r = parser.value(rectOpt).split(QLatin1Char(','));
    const QRect rect(r.value(0).toInt(), r.value(1).toInt(), r.value(2).toInt(),
                     r.value(3).toInt());
    const int totalMs = parser.value(secondsOpt).toInt();
    const int pauseAt = parser.value(pauseAtOpt).toInt();
    const int pauseFor = parser.value(pauseForOpt).toInt();
    const rlim_t limit = parser.value(limitOpt).toULongLong();
    if (limit > 0) {
        std::signal(SIGXFSZ, SIG_IGN); // writes past the limit fail with EFBIG instead
        const rlimit rl { limit, limit };
        setrlimit(RLIMIT_FSIZE, &rl);
    }

    appState().softwareName = QStringLiteral("Pallarix");
    IConfigureService::instance()->set(&ISettings::videoFormat, parser.value(formatOpt));
    IConfigureService::instance()->set(&ISettings::screenFrameRate, parser.value(fpsOpt).toInt());
    appState().camera.name = parser.value(cameraOpt);

    AnimatedWindow window(rect);
    window.show();
    IFFmpegApi *api = IFFmpegApi::instance();
    QElapsedTimer clock;
    qint64 pausedMs = 0;
    qint64 stoppedAt = 0;
    QElapsedTimer pauseClock;

    QObject::connect(api, &IFFmpegApi::sgRecordVideo, [&](const QString &path) {
        say(QStringLiteral("recorded %1 %2").arg(path).arg(stoppedAt - pausedMs));
        const auto s = api->lastRecordingStats();
        say(QStringLiteral("stats %1 %2 %3 %4 %5 %6 %7 %8")
                .arg(s.videoFrames)
                .arg(s.repeatsDropped)
                .arg(s.overflowDropped)
                .arg(s.silenceSamples)
                .arg(s.samplesCut)
                .arg(s.videoOffered)
                .arg(s.videoFailed)
                .arg(s.videoHeld));
        api->destoryRecord();
        app.quit();
    });
    QObject::connect(api, &IFFmpegApi::recordMessage, [&](int code) {
        say(QStringLiteral("message %1").arg(code));
        if (code == 4)
            return; // the end follows once the file is closed
        api->destoryRecord();
        app.quit();
    });
    QObject::connect(api, &IFFmpegApi::sgRecordFailed, [&](const QString &path) {
        say(QStringLiteral("stopped %1 %2 %3")
                .arg(path)
                .arg(int(api->lastResult()))
                .arg(api->lastError()));
        api->destoryRecord();
        app.quit();
    });

    // Starts once the window is on the screen.
    QTimer exposed;
    QTimer ticks;
    QObject::connect(&exposed, &QTimer::timeout, [&] {
        if (!window.windowHandle() || !window.windowHandle()->isExposed())
            return;
        exposed.stop();
        const RecordResult started = api->startRecordVideo(parser.value(dirOpt), rect);
        if (started != RecordResult::Done) {
            say(QStringLiteral("dialog ")
                + ITimerWidget::recordResultText(started, api->lastError())
                      .replace(QLatin1Char('\n'), QLatin1String(" / ")));
            say(QStringLiteral("failed"));
            app.exit(1);
            return;
        }
        clock.start();
        say(QStringLiteral("started %1").arg(api->recordVideoPath()));
        say(QStringLiteral("sound %1").arg(api->recordsSound() ? 1 : 0));
        if (pauseAt >= 0) {
            QTimer::singleShot(pauseAt, [&] {
                pauseClock.start();
                api->pauseRecordVideo(true);
            });
            QTimer::singleShot(pauseAt + pauseFor, [&] {
                api->pauseRecordVideo(false);
                pausedMs += pauseClock.elapsed();
            });
        }
        QTimer::singleShot(totalMs, [&] {
            stoppedAt = clock.elapsed();
            api->stopRecordVideo();
        });
        ticks.start(250);
    });
    QObject::connect(&ticks, &QTimer::timeout,
                     [&] { say(QStringLiteral("elapsed %1").arg(clock.elapsed())); });
    exposed.start(10);
    return app.exec();
}
