// Screen recordings in every container through recorder_helper children, with a private
// PulseAudio sine source as the microphone and without a sound server; every file checked with
// ffprobe (iffmpegapitest.h).

#include "iffmpegapitest.h"

using namespace iffmpegapitest;

class TestIFFmpegApiFormats : public RecordingTest
{
    Q_OBJECT
private slots:
    void initTestCase() { begin(); }
    void cleanupTestCase() { finish(); }

    // Every container at 20 and 30 fps, 3 s with a 1-s pause, with the sine microphone; and
    // one without a sound server: no sound stream, full-length video. All at once.
    void everyFormat()
    {
        struct Case
        {
            QString format;
            int fps;
            bool microphone;
        };
        // clang-format off
        const QVector<Case> cases = {
            {"mp4", 20, true}, {"flv", 20, true}, {"avi", 20, true}, {"mov", 20, true},
            {"mp4", 30, true}, {"flv", 30, true}, {"avi", 30, true}, {"mov", 30, true},
            {"mp4", 30, false},
        };
        // clang-format on
        // Three at a time: each child grabs, draws and encodes at the full rate.
        std::vector<std::unique_ptr<Recording>> runs;
        auto launch = [&](int i) {
            const Case &c = cases[i];
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            if (!c.microphone)
                env.insert(QStringLiteral("PULSE_SERVER"),
                           m_dir.filePath(QStringLiteral("nowhere")));
            const QRect r(20 + (i % 3) * 340, 20 + (i / 3) * 260, 320, 240);
            QStringList args = helperArgs(m_dir.filePath(QStringLiteral("case%1").arg(i)), c.format,
                                          c.fps, r, 3000);
            args << QStringLiteral("--camera") << QStringLiteral("Test camera");
            if (c.microphone)
                args << QStringLiteral("--pause-at") << QStringLiteral("1000")
                     << QStringLiteral("--pause-for") << QStringLiteral("1000");
            runs.push_back(std::make_unique<Recording>(args, env));
        };
        for (int i = 0; i < cases.size(); ++i) {
            if (i >= 3)
                QVERIFY(runs[size_t(i - 3)]->finish(kHangMs));
            launch(i);
        }
        // The shared sine daemon can miss one of eight concurrent clients on a loaded machine;
        // a broken microphone path loses them all.
        QStringList silent;
        int withMicrophone = 0;
        QStringList soundPaths; // files with a microphone, their sound read at the end
        QVector<ProbedStream> sounds; // their audio streams
        QStringList soundWhats; // and what they are
        for (int i = 0; i < cases.size(); ++i) {
            const Case &c = cases[i];
            Recording &run = *runs[i];
            const QString name = QStringLiteral("%1 at %2 fps%3")
                                     .arg(c.format)
                                     .arg(c.fps)
                                     .arg(c.microphone ? "" : " without microphone");
            QVERIFY2(run.finish(kHangMs), qPrintable(name));
            const QStringList recorded
                = run.value(QStringLiteral("recorded")).split(QLatin1Char(' '));
            QVERIFY2(recorded.size() == 2, qPrintable(name + QLatin1Char(' ') + run.output()));
            const QString path = recorded[0];
            const double seconds = recorded[1].toDouble() / 1000;
            QVERIFY2(path.endsWith(QLatin1Char('.') + c.format), qPrintable(path));

            const ProbedFile file = probeFile(path);
            QVERIFY2(file.readable, qPrintable(name + QLatin1Char(' ') + file.error));
            const ProbedStream *video = file.stream(QStringLiteral("video"));
            const ProbedStream *audio = file.stream(QStringLiteral("audio"));
            const QString what = name + QStringLiteral(": ") + describe(file)
                + QStringLiteral(" recorded %1 s, stats %2")
                      .arg(seconds)
                      .arg(run.value(QStringLiteral("stats")));
            QVERIFY2(video && video->codec == QLatin1String("h264"), qPrintable(what));
            QCOMPARE(QSize(video->width, video->height), QSize(320, 240));
            // The pause is left out and the file is not cut short by a second; how late the
            // first frame comes on a busy machine is a latency, not checked here.
            QVERIFY2(video->length() <= seconds + 0.3 && video->length() >= seconds - 1.0,
                     qPrintable(what));
            // Every picture the grabber offered is in the file or counted as dropped; how many
            // a busy machine lets the grabber take is a figure for bench_record.
            const QStringList stats = run.value(QStringLiteral("stats")).split(QLatin1Char(' '));
            QVERIFY2(stats.size() == 8, qPrintable(what));
            const qint64 encoded = stats[0].toLongLong();
            const qint64 dropped = stats[1].toLongLong() + stats[2].toLongLong();
            const qint64 offered = stats[5].toLongLong();
            // A last picture held to the stop is in the file once more.
            QVERIFY2(encoded > 0 && video->packets == encoded + stats[7].toLongLong(),
                     qPrintable(what));
            QVERIFY2(offered == encoded + dropped + stats[6].toLongLong(), qPrintable(what));
            QVERIFY2(stats[6].toLongLong() == 0, qPrintable(what));
            QVERIFY2(video->increasing, qPrintable(what));
            // The recorder knows whether the file gets sound (the page then says so).
            QCOMPARE(run.value(QStringLiteral("sound")), QString(c.microphone ? "1" : "0"));
            if (c.microphone) {
                QVERIFY2(file.streams.size() == 2 && audio && audio->codec == QLatin1String("aac"),
                         qPrintable(what));
                QVERIFY2(qAbs(audio->end - video->end) <= 0.2
                             && qAbs(audio->start - video->start) <= 0.2,
                         qPrintable(what));
                // The sound ends with the recording, however late its stop was carried out.
                QVERIFY2(audio->length() <= seconds + 0.2, qPrintable(what));
                ++withMicrophone;
                soundPaths << path;
                sounds << *audio;
                soundWhats << what;
            } else {
                QVERIFY2(file.streams.size() == 1, qPrintable(what));
            }
            keep(path,
                 QStringLiteral("screen-%1fps%2.%3")
                     .arg(c.fps)
                     .arg(c.microphone ? "" : "-no-microphone")
                     .arg(c.format));
        }
        // The sine reaches the files.
        const auto spans = silentSpans(soundPaths);
        for (int i = 0; i < soundPaths.size(); ++i) {
            const double sound = soundSeconds(sounds[i], spans.value(i));
            if (sound < 0.5)
                silent << soundWhats[i] + QStringLiteral(" sound %1 s").arg(sound);
        }
        if (!silent.isEmpty())
            qWarning().noquote() << "no sine in:" << silent.join(QLatin1String("; "));
        QVERIFY2(silent.size() <= 1 && withMicrophone == 8,
                 qPrintable(silent.join(QLatin1String("; "))));
    }
};

QTEST_MAIN(TestIFFmpegApiFormats)
#include "tst_iffmpegapi_formats.moc"
