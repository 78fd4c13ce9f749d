// Screen recordings of animated windows on the X server through the recorder facade, with a
// private PulseAudio sine source as the microphone: a first recording, the sound's own time,
// killed and size-limited children, the grab's fallback, start and stop, a full disk and the
// microphone's state. Every file is checked with ffprobe (iffmpegapitest.h).

#include "iffmpegapitest.h"

using namespace iffmpegapitest;

class TestIFFmpegApi : public RecordingTest
{
    Q_OBJECT
private slots:
    void initTestCase() { begin(); }
    void cleanupTestCase() { finish(); }

    // A first recording from a fresh program: the file has its video.
    void firstRecording()
    {
        IFFmpegApi *api = IFFmpegApi::instance();
        QSignalSpy recorded(api, &IFFmpegApi::sgRecordVideo);
        QCOMPARE(api->startRecordVideo(m_dir.filePath(QStringLiteral("first")), m_rect),
                 RecordResult::Done);
        QVERIFY(api->stopRecordVideo());
        QVERIFY(recorded.wait(kHangMs));
        const ProbedFile f = probeFile(recorded.first().first().toString());
        QVERIFY2(f.readable && f.stream(QStringLiteral("video")), qPrintable(describe(f)));
    }

    // The sound keeps its own time: a microphone whose server delivers in 2-s bursts, the last
    // after the stop, gets no silence put in; its track runs with the video's to the end.
    void soundKeepsItsOwnTime()
    {
        PulseServer bursts;
        QVERIFY(bursts.start(false, false));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(bursts.socket()), kHangMs);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_SERVER"), bursts.address());
        QStringList args = helperArgs(m_dir.filePath(QStringLiteral("bursts")),
                                      QStringLiteral("mp4"), 30, { 20, 300, 320, 240 }, 6000);
        args << QStringLiteral("--camera") << QStringLiteral("Test camera");
        Recording run(args, env);
        QVERIFY(run.finish(kHangMs));
        QCOMPARE(run.value(QStringLiteral("sound")), QStringLiteral("1"));
        const QStringList recorded = run.value(QStringLiteral("recorded")).split(QLatin1Char(' '));
        QVERIFY2(recorded.size() == 2, qPrintable(run.output()));
        const QStringList stats = run.value(QStringLiteral("stats")).split(QLatin1Char(' '));
        QVERIFY2(stats.size() == 8, qPrintable(run.output()));
        const ProbedFile file = probeFile(recorded[0]);
        const ProbedStream *video = file.stream(QStringLiteral("video"));
        const ProbedStream *audio = file.stream(QStringLiteral("audio"));
        const QString what = describe(file) + QStringLiteral(" stats ") + stats.join(' ');
        QVERIFY2(video && audio, qPrintable(what));
        // Samples of silence put in (the encoder's rate, 8000 Hz here): none beyond a tenth of a
        // second, at the end included, where the last burst comes after the stop.
        QVERIFY2(stats[3].toLongLong() <= 800, qPrintable(what));
        QVERIFY2(qAbs(audio->length() - video->length()) <= 0.3, qPrintable(what));
        double silent = 0;
        for (const auto &span : silentSpans(recorded[0]))
            silent += span.second - span.first;
        // The encoder's first frame (0.128 s) is silent in every file.
        QVERIFY2(silent <= 0.25, qPrintable(what + QStringLiteral(" silent %1 s").arg(silent)));
        keep(recorded[0], QStringLiteral("screen-microphone-bursts.mp4"));
    }

    // A recording killed with SIGKILL after 4 s keeps the 2.5 s or more it had written by then
    // (on a loaded machine the encoder may lag the clock, so the kill waits for them to be on
    // disk); a file size limit (disk full) stops the recording with recordMessage(4), leaving a
    // readable file.
    void killedAndFull()
    {
        const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        QStringList killedArgs
            = helperArgs(m_dir.filePath(QStringLiteral("killed")), QStringLiteral("mp4"), 30,
                         { 20, 600, 320, 240 }, 20000);
        killedArgs << QStringLiteral("--camera") << QStringLiteral("Test camera");
        Recording killed(killedArgs, env);
        QStringList fullArgs = helperArgs(m_dir.filePath(QStringLiteral("full")),
                                          QStringLiteral("mov"), 30, { 400, 600, 640, 360 }, 20000);
        fullArgs << QStringLiteral("--camera") << QStringLiteral("Test camera")
                 << QStringLiteral("--fsize-limit") << QStringLiteral("120000");
        Recording full(fullArgs, env);

        QTRY_VERIFY_WITH_TIMEOUT(killed.lastElapsed() >= 4000, kHangMs);
        auto written = [&killed] {
            const ProbedFile file = probeFile(killed.value(QStringLiteral("started")));
            const ProbedStream *video = file.stream(QStringLiteral("video"));
            return video && video->length() >= 2.5;
        };
        QTRY_VERIFY_WITH_TIMEOUT(written(), kHangMs);
        ::kill(pid_t(killed.process().processId()), SIGKILL);
        QVERIFY(killed.finish(kHangMs));
        const QString killedPath = killed.value(QStringLiteral("started"));
        const ProbedFile killedFile = probeFile(killedPath);
        QVERIFY2(killedFile.readable, qPrintable(killedFile.error));
        const ProbedStream *video = killedFile.stream(QStringLiteral("video"));
        QVERIFY2(video && video->length() >= 2.5, qPrintable(describe(killedFile)));
        keep(killedPath, QStringLiteral("screen-killed-at-4s.mp4"));

        QVERIFY2(
            full.finish(kHangMs),
            qPrintable(full.output().replace(QLatin1Char('\n'), QLatin1Char(';'))
                       + QString::number(QFileInfo(full.value(QStringLiteral("started"))).size())));
        QCOMPARE(full.value(QStringLiteral("message")), QStringLiteral("4"));
        QCOMPARE(full.process().exitCode(), 0);
        const QString fullPath = full.value(QStringLiteral("started"));
        // The end comes once the file is closed, with the code and FFmpeg's reason.
        const QStringList stopped = full.value(QStringLiteral("stopped")).split(QLatin1Char(' '));
        QCOMPARE(stopped.value(0), fullPath);
        QCOMPARE(stopped.value(1).toInt(), int(RecordResult::WriteFailed));
        QVERIFY2(stopped.size() > 2, qPrintable(full.output()));
        QVERIFY(QFileInfo(fullPath).size() <= 120000);
        const ProbedFile fullFile = probeFile(fullPath);
        QVERIFY2(fullFile.readable, qPrintable(fullFile.error));
        QVERIFY2(fullFile.stream(QStringLiteral("video"))
                     && fullFile.stream(QStringLiteral("video"))->packets > 0,
                 qPrintable(describe(fullFile)));
        keep(fullPath, QStringLiteral("screen-file-size-limit.mov"));
    }

    // After a read error the screen is grabbed with QScreen in the GUI thread, at the
    // recorded size; a 399-pixel-wide rectangle is recorded 400 wide.
    void grabFallback()
    {
        ICAVInputStream input;
        input.SetVideoCaptureDevice(QString::fromLocal8Bit(qgetenv("DISPLAY")));
        input.SetScreenRecordingFrameRate(30);
        QThread *gui = QThread::currentThread();
        int fromGui = 0;
        QSize size;
        qint64 lastStamp = -1;
        bool increasing = true;
        connect(
            &input, &ICAVInputStream::sgWriteVideoFrame, this,
            [&](AVFrame *frame, qlonglong stamp) {
                if (QThread::currentThread() != gui)
                    return; // the grabber's reader thread
                ++fromGui;
                size = QSize(frame->width, frame->height);
                increasing = increasing && stamp > lastStamp;
                lastStamp = stamp;
            },
            Qt::DirectConnection);
        QVERIFY(input.OpenInputStream(m_rect.adjusted(0, 0, -1, 0)));
        QVERIFY(input.StartCapture());
        input.slStartGrabFallback();
        QTRY_VERIFY_WITH_TIMEOUT(fromGui >= 5, kHangMs);
        input.CloseInputStream();
        QCOMPARE(size, QSize(400, 300));
        QVERIFY(increasing);
    }

    // In this process: a folder that can't exist, a start while recording, two starts in one
    // second, and the end signal in the GUI thread with the file complete.
    void startAndStop()
    {
        IFFmpegApi *api = IFFmpegApi::instance();
        QSignalSpy recorded(api, &IFFmpegApi::sgRecordVideo);
        const QString before = api->recordVideoPath();

        QFile blocker(m_dir.filePath(QStringLiteral("plain-file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        {
            // A code and the reason; the words are the page's (no box from the recorder).
            ModalCloser closer;
            QCOMPARE(api->startRecordVideo(blocker.fileName() + QStringLiteral("/videos"), m_rect),
                     RecordResult::OutputFailed);
            QVERIFY(!api->lastError().isEmpty());
            QCoreApplication::processEvents();
            QCOMPARE(closer.closed(), 0);
            QVERIFY(ITimerWidget::recordResultText(api->lastResult(), api->lastError())
                        .startsWith(QStringLiteral("Initialization output failed\n")));
        }
        QCOMPARE(api->recordVideoPath(), before);

        const QString dir = m_dir.filePath(QStringLiteral("inprocess"));
        QVERIFY(api->stopRecordVideo()); // idle: nothing
        QCOMPARE(api->startRecordVideo(dir, m_rect), RecordResult::Done);
        QCOMPARE(api->lastError(), QString());
        const QString first = api->recordVideoPath();
        QVERIFY(first.startsWith(dir + QLatin1Char('/')));
        QCOMPARE(api->startRecordVideo(dir, m_rect), RecordResult::Busy); // nothing changes
        QCOMPARE(api->recordVideoPath(), first);

        QString closedAt;
        QThread *signalThread = nullptr;
        // Captures locals: disconnected before they go.
        const QMetaObject::Connection probeOnEnd = connect(
            api, &IFFmpegApi::sgRecordVideo, this,
            [&](const QString &path) {
                signalThread = QThread::currentThread();
                const ProbedFile f = probeFile(path);
                closedAt = f.readable ? path : QString();
            },
            Qt::DirectConnection);
        auto unhook = qScopeGuard([&] { disconnect(probeOnEnd); });
        QVERIFY(api->stopRecordVideo());
        QVERIFY(recorded.wait(kHangMs));
        QCOMPARE(recorded.first().first().toString(), first);
        QCOMPARE(signalThread, QThread::currentThread());
        disconnect(probeOnEnd);
        QCOMPARE(closedAt, first);

        QCOMPARE(api->startRecordVideo(dir, m_rect), RecordResult::Done); // same second: "_1"
        const QString second = api->recordVideoPath();
        QVERIFY(second != first);
        api->destoryRecord(); // waits for the file and its signal
        QCOMPARE(recorded.count(), 2);
        QCOMPARE(recorded.last().first().toString(), second);
        QVERIFY(QFile::exists(first) && QFile::exists(second));
        const ProbedFile f = probeFile(second);
        QVERIFY2(f.readable && f.stream(QStringLiteral("video")), qPrintable(describe(f)));
        QVERIFY2(f.stream(QStringLiteral("audio")), qPrintable(describe(f)));

        // After destoryRecord the microphone starts again on the next recording.
        QCOMPARE(api->startRecordVideo(dir, m_rect), RecordResult::Done);
        api->stopRecordVideo();
        QVERIFY(recorded.wait(kHangMs));
        const ProbedFile again = probeFile(recorded.last().first().toString());
        QVERIFY2(again.stream(QStringLiteral("audio")), qPrintable(describe(again)));
    }

    // A recording onto a small full disk through the timer panel with the real recorder: the
    // recording ends on its own (no more counting, the panel gone), the result says why and
    // where the saved part is, the page's dialog shows those words, and the part plays.
    void fullDiskEndsTheRecording()
    {
        const QString dir = m_dir.filePath(QStringLiteral("fulldisk"));
        QVERIFY(QDir().mkpath(dir));
        std::unique_ptr<FullDisk> full = std::make_unique<FullDisk>(dir, 160 * 1024);
        struct Recorder : ITimerWidget::Driver
        {
            QString dir;
            QRect area;
            RecordResult startRecordVideo(const QRect &) override
            {
                return IFFmpegApi::instance()->startRecordVideo(dir, area);
            }
            void stopRecordVideo() override { IFFmpegApi::instance()->stopRecordVideo(); }
            void pauseRecordVideo(bool) override { }
            RecordResult startTimelapseVideo(const QSize &, int) override
            {
                return RecordResult::Done;
            }
            void stopTimelapseVideo(int &) override { }
            RecordResult recordResult() override { return IFFmpegApi::instance()->lastResult(); }
            QString recordError() override { return IFFmpegApi::instance()->lastError(); }
            void setAutoScannerFlag(bool) override { }
            void captureImage(int) override { }
            QSize timelapseSize() override { return QSize(); }
            QRect recordArea() override { return area; }
        };
        auto driver = std::make_unique<Recorder>();
        driver->dir = dir;
        driver->area = m_rect;
        ITimerWidget panel(nullptr);
        panel.setDriver(std::move(driver));
        QSignalSpy results(&panel, &ITimerWidget::sgResultInfo);
        QVERIFY(panel.startRecordVideo());
        const QString path = IFFmpegApi::instance()->recordVideoPath();
        QTRY_VERIFY_WITH_TIMEOUT(!results.isEmpty(), kHangMs);
        QCOMPARE(results.size(), 1);
        QCOMPARE(results.first().first().toInt(), 4);
        QVERIFY(panel.isHidden() && !panel.isActive());
        QCOMPARE(IFFmpegApi::instance()->lastResult(), RecordResult::WriteFailed);
        const QString failure = panel.failureText();
        QVERIFY2(failure.contains(QStringLiteral("could not be written"))
                     && failure.contains(QDir::toNativeSeparators(path)),
                 qPrintable(failure));
        panel.stop(); // nothing left to stop
        QCOMPARE(results.size(), 1);

        ModalCloser closer;
        IRecordVideoFrame dialog(nullptr);
        dialog.setFailedVisible(results.first().at(1).toString(), failure);
        QCOMPARE(closer.closed(), 1);
        QVERIFY2(closer.texts().join(QLatin1Char('\n')).contains(failure),
                 qPrintable(closer.texts().join(QLatin1Char('\n'))));

        const ProbedFile file = probeFile(path);
        QVERIFY2(file.readable, qPrintable(file.error));
        const ProbedStream *video = file.stream(QStringLiteral("video"));
        QVERIFY2(video && video->packets > 0 && video->length() > 0, qPrintable(describe(file)));
        const QString kept = m_dir.filePath(QStringLiteral("fulldisk-part.mp4"));
        QVERIFY(QFile::copy(path, kept));
        full.reset();
        keep(kept, QStringLiteral("screen-full-disk.mp4"));
    }

    // The microphone runs exactly while a recording does; deviceDropped answers whether the
    // recording's audio device is still listed, and false when idle.
    void microphoneState()
    {
        IFFmpegApi *api = IFFmpegApi::instance();
        IAudioInputFromQt *mic = IAudioInputFromQt::instance();
        QSignalSpy recorded(api, &IFFmpegApi::sgRecordVideo);
        QVERIFY(!api->deviceDropped());
        QVERIFY(mic->isStop());

        QCOMPARE(api->startRecordVideo(m_dir.filePath(QStringLiteral("microphone")), m_rect),
                 RecordResult::Done);
        QVERIFY(!mic->isStop());
        // The audio device is the camera's name, which no input bears.
        QCOMPARE(appState().camera.audioDevice, appState().camera.name);
        QVERIFY(api->deviceDropped());
        const QString listed = QAudioDeviceInfo::defaultInputDevice().deviceName();
        QVERIFY(!listed.isEmpty());
        appState().camera.audioDevice = listed;
        QVERIFY(!api->deviceDropped());

        api->stopRecordVideo();
        QVERIFY(recorded.wait(kHangMs));
        QVERIFY(mic->isStop());
        QVERIFY(!api->deviceDropped());
        appState().camera.audioDevice = appState().camera.name;
    }
};

QTEST_MAIN(TestIFFmpegApi)
#include "tst_iffmpegapi.moc"
