// The recording's encoder and muxer fed with drawn frames and sound, and the capture clock;
// every file is checked with ffprobe and ffmpeg's silence detection.

#include "../../testpath.h"
#include "../testtime.h"
#include "ffmpeg/captureclock.h"
#include "ffmpeg/icavoutputstream.h"
#include "recordingprobe.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QPainter>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

constexpr int kRate = 8000;

// A 160x120 BGR0 picture with seeded noise and a moving bar, so the encoder has work.
av::FramePtr drawnFrame(int index)
{
    av::FramePtr frame = av::makeFrame();
    frame->format = AV_PIX_FMT_BGR0;
    frame->width = 160;
    frame->height = 120;
    av_frame_get_buffer(frame.get(), 0);
    QRandomGenerator rng(quint32(index + 1));
    for (int y = 0; y < 120; ++y) {
        auto *row = reinterpret_cast<quint32 *>(frame->data[0] + y * frame->linesize[0]);
        for (int x = 0; x < 160; ++x) {
            const quint32 g = quint32(60 + rng.bounded(40));
            row[x] = (x / 8 == index % 20) ? 0xffffffu : (g | g << 8 | g << 16);
        }
    }
    return frame;
}

// Mono S16 sine at 440 Hz, half scale; `samples` long.
av::FramePtr sineFrame(int samples, QVector<qint16> &storage)
{
    storage.resize(samples);
    for (int i = 0; i < samples; ++i)
        storage[i] = qint16(16000 * std::sin(2 * M_PI * 440 * i / kRate));
    av::FramePtr frame = av::makeFrame();
    frame->nb_samples = samples;
    frame->format = AV_SAMPLE_FMT_S16;
    frame->sample_rate = kRate;
    av_channel_layout_default(&frame->ch_layout, 1);
    avcodec_fill_audio_frame(frame.get(), 1, AV_SAMPLE_FMT_S16,
                             reinterpret_cast<const uint8_t *>(storage.constData()), samples * 2,
                             1);
    return frame;
}

// A sound block as a sound server hands it over: delivered once the video has reached
// `deliveredAt`, holding `length` µs captured from `capturedAt` (recording time).
struct SoundBlock
{
    qint64 deliveredAt;
    qint64 capturedAt;
    qint64 length;
};

// Queues a frame, waiting while the queue is full (the encode loop empties it).
bool queueFrame(ICAVOutputStream &out, AVFrame *frame, qint64 stamp)
{
    const QDeadlineTimer deadline(kHangMs);
    while (!out.write_video_frame(frame, stamp)) {
        if (deadline.hasExpired() || !out.isOpen())
            return false;
        QThread::yieldCurrentThread();
    }
    return true;
}

} // namespace

Q_DECLARE_METATYPE(QVector<SoundBlock>)

class TestICAVOutputStream : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_gallery = testPathString("TEST_GALLERY_DIR", "/recording");

    // Opens an output for 160x120 pictures at 30 fps, with sound when asked.
    void open(ICAVOutputStream &out, const QString &path, bool sound)
    {
        out.setVideoCodecProp(AV_CODEC_ID_H264, 30, 160 * 120, 100, 160, 120, AV_PIX_FMT_YUV420P);
        if (sound)
            out.setAudioCodecProp(AV_CODEC_ID_AAC, kRate, 1, 64000);
        QVERIFY2(out.openOutputStream(path), qPrintable(out.lastError()));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir().mkpath(m_gallery));
    }

    void captureClock_data()
    {
        QTest::addColumn<QVector<qint64>>("pauses"); // begin, end, begin, end (-1: open)
        QTest::addColumn<qint64>("stop"); // -1: none
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<QVector<qint64>>("expected"); // offset, length, time per piece
        QTest::addColumn<qint64>("recorded"); // recording time at `from`

        // clang-format off
        // Start at 1 000 000.
        QTest::newRow("no pause") << QVector<qint64>{} << qint64(-1) << qint64(1500000)
                                  << qint64(1000) << QVector<qint64>{0, 1000, 500000}
                                  << qint64(500000);
        QTest::newRow("before the start")
            << QVector<qint64>{} << qint64(-1) << qint64(999000) << qint64(2000)
            << QVector<qint64>{1000, 1000, 0} << qint64(0);
        QTest::newRow("after a 10-s pause: no gap")
            << QVector<qint64>{2000000, 12000000} << qint64(-1) << qint64(12000000) << qint64(1000)
            << QVector<qint64>{0, 1000, 1000000} << qint64(1000000);
        QTest::newRow("inside a pause")
            << QVector<qint64>{2000000, 3000000} << qint64(-1) << qint64(2500000) << qint64(1000)
            << QVector<qint64>{} << qint64(1000000);
        QTest::newRow("block across a pause")
            << QVector<qint64>{2000000, 3000000} << qint64(-1) << qint64(1900000)
            << qint64(1200000) << QVector<qint64>{0, 100000, 900000, 1100000, 100000, 1000000}
            << qint64(900000);
        QTest::newRow("open pause")
            << QVector<qint64>{2000000, -1} << qint64(-1) << qint64(1900000) << qint64(500000)
            << QVector<qint64>{0, 100000, 900000} << qint64(900000);
        QTest::newRow("two pauses")
            << QVector<qint64>{2000000, 3000000, 4000000, 6000000} << qint64(-1) << qint64(7000000)
            << qint64(10) << QVector<qint64>{0, 10, 3000000} << qint64(3000000);
        // Whatever is delivered after the stop, only what was captured before it counts.
        QTest::newRow("block across the stop")
            << QVector<qint64>{} << qint64(2500000) << qint64(2400000) << qint64(200000)
            << QVector<qint64>{0, 100000, 1400000} << qint64(1400000);
        QTest::newRow("after the stop")
            << QVector<qint64>{} << qint64(2500000) << qint64(2600000) << qint64(1000)
            << QVector<qint64>{} << qint64(1500000);
        QTest::newRow("stop inside a pause")
            << QVector<qint64>{2000000, -1} << qint64(2500000) << qint64(2600000) << qint64(1000)
            << QVector<qint64>{} << qint64(1000000);
        QTest::newRow("stop after a pause")
            << QVector<qint64>{2000000, 3000000} << qint64(3500000) << qint64(3400000)
            << qint64(200000) << QVector<qint64>{0, 100000, 1400000} << qint64(1400000);
        // clang-format on
    }

    void captureClock()
    {
        QFETCH(QVector<qint64>, pauses);
        QFETCH(qint64, stop);
        QFETCH(qint64, from);
        QFETCH(qint64, length);
        QFETCH(QVector<qint64>, expected);
        QFETCH(qint64, recorded);
        CaptureClock clock;
        clock.start(1000000);
        for (int i = 0; i < pauses.size(); i += 2) {
            clock.pause(pauses[i]);
            if (pauses[i + 1] >= 0)
                clock.resume(pauses[i + 1]);
        }
        if (stop >= 0) {
            clock.stop(stop);
            clock.stop(stop + 1000000); // a second stop moves nothing
        }
        QVector<qint64> got;
        for (const CaptureClock::Piece &p : clock.pieces(from, length))
            got << p.offset << p.length << p.time;
        QCOMPARE(got, expected);
        QCOMPARE(clock.recordedAt(from), recorded);
    }

    // Sound is placed by its capture time, whenever it arrives; a silent or stalled
    // microphone never holds the pictures back.
    void soundPlacement_data()
    {
        QTest::addColumn<qint64>("videoLength");
        QTest::addColumn<QVector<SoundBlock>>("blocks");
        QTest::addColumn<double>("soundFrom");
        QTest::addColumn<double>("soundTo");
        QTest::addColumn<qint64>("stop"); // when the recording stopped; -1: not said
        QTest::addColumn<int>("held"); // pictures put in at the stop

        // clang-format off
        QTest::newRow("first burst 1 s late")
            << qint64(3000000) << QVector<SoundBlock>{{2000000, 1000000, 1000000}} << 1.0 << 2.0
            << qint64(-1) << 0;
        QTest::newRow("captured before the first picture")
            << qint64(2000000) << QVector<SoundBlock>{{500000, -500000, 1000000}} << 0.0 << 0.5
            << qint64(-1) << 0;
        QTest::newRow("stalled after half a second")
            << qint64(5000000) << QVector<SoundBlock>{{500000, 0, 500000}} << 0.0 << 0.5
            << qint64(-1) << 0;
        QTest::newRow("bursts of 2 s")
            << qint64(4000000)
            << QVector<SoundBlock>{{1900000, -100000, 2000000}, {3900000, 1900000, 2000000}}
            << 0.0 << 3.9 << qint64(-1) << 0;
        // The grabber's last picture came 100 ms before the stop: the sound goes on to it, and
        // the last picture stands until it.
        QTest::newRow("stalled, then the stop")
            << qint64(3000000) << QVector<SoundBlock>{{500000, 0, 500000}} << 0.0 << 0.5
            << qint64(3100000) << 1;
        // A busy machine kept the grabber from the processor for its last second.
        QTest::newRow("no picture in the last second")
            << qint64(2000000) << QVector<SoundBlock>{{1000000, 0, 1000000}, {1900000, 1000000, 900000}}
            << 0.0 << 1.9 << qint64(3000000) << 1;
        // clang-format on
        // Blocks of 50 ms stamped 10 ms early each, as a busy machine delivers them: within
        // the jitter allowance each goes on where the last ended, up to 100 ms past its own
        // capture time, so the last ones lie past the stop.
        const qint64 stop = 1980000;
        QVector<SoundBlock> early;
        for (qint64 at = stop - 50000; at >= 0; at -= 40000)
            early.prepend({ at, at, 50000 });
        QTest::newRow("pushed on past the stop")
            << qint64(1966667) << early << 0.0 << 1.98 << stop << 0;
    }

    void soundPlacement()
    {
        QFETCH(qint64, videoLength);
        QFETCH(QVector<SoundBlock>, blocks);
        QFETCH(double, soundFrom);
        QFETCH(double, soundTo);
        QFETCH(qint64, stop);
        QFETCH(int, held);

        const QString path
            = QDir(m_gallery).filePath(QStringLiteral("sound-%1.mp4")
                                           .arg(QString::fromLatin1(QTest::currentDataTag())
                                                    .replace(QLatin1Char(' '), QLatin1Char('-'))));
        ICAVOutputStream out;
        open(out, path, true);
        std::unique_ptr<QThread> loop(QThread::create([&out] { out.startEncode(); }));
        loop->start();

        const int frames = int(videoLength * 30 / 1000000);
        QVector<qint16> samples;
        int next = 0;
        for (int i = 0; i < frames; ++i) {
            const qint64 stamp = qint64(i) * 1000000 / 30;
            av::FramePtr frame = drawnFrame(i);
            QVERIFY(queueFrame(out, frame.get(), stamp));
            while (next < blocks.size() && blocks[next].deliveredAt <= stamp) {
                const SoundBlock &b = blocks[next++];
                av::FramePtr sound = sineFrame(int(b.length * kRate / 1000000), samples);
                QCOMPARE(out.write_audio_frame(sound.get(), b.capturedAt), 1);
            }
        }
        out.stopEncode(stop);
        QVERIFY(loop->wait(kHangMs));

        const ProbedFile file = probeFile(path);
        QVERIFY2(file.readable, qPrintable(file.error));
        const ProbedStream *video = file.stream(QStringLiteral("video"));
        const ProbedStream *audio = file.stream(QStringLiteral("audio"));
        QVERIFY(video && audio);
        QCOMPARE(video->packets, frames + held); // nothing held back or lost
        QCOMPARE(out.stats().videoHeld, held);
        QVERIFY(video->increasing);
        QVERIFY2(
            qAbs(audio->end - video->end) <= 0.2,
            qPrintable(QStringLiteral("audio ends %1, video %2").arg(audio->end).arg(video->end)));
        // The AAC encoder's priming fills the first 1024 samples (0.128 s) of every file.
        const double priming = 1024.0 / kRate;
        // A stop ends the sound on the border of whole AAC frames nearest to it.
        if (stop >= 0)
            QVERIFY2(qAbs(audio->end - stop / 1e6) <= priming / 2 + 0.001,
                     qPrintable(QStringLiteral("audio ends %1").arg(audio->end)));
        soundFrom = qMax(soundFrom, priming);
        const auto silent = silentSpans(path);
        const double sound = soundSeconds(*audio, silent);
        QVERIFY2(qAbs(sound - (soundTo - soundFrom)) < 0.15,
                 qPrintable(QStringLiteral("%1 s of sound").arg(sound)));
        const double firstSound
            = !silent.isEmpty() && silent.first().first < 0.05 ? silent.first().second : 0.0;
        QVERIFY2(qAbs(firstSound - soundFrom) < 0.05,
                 qPrintable(QStringLiteral("sound begins at %1").arg(firstSound)));
    }

    // Grabs go to slots of 1/30 s with strictly increasing pts; jitter at the worst phase
    // loses nothing, grabs that repeat a picture are dropped and counted.
    void framePts_data()
    {
        QTest::addColumn<QVector<qint64>>("stamps");
        QTest::addColumn<int>("kept");

        const double T = 1000000.0 / 30;
        QVector<qint64> jitter, pairs, fast;
        QRandomGenerator rng(7);
        for (int k = 0; k < 60; ++k)
            jitter << qint64(k * T + T / 2 + rng.bounded(16000) - 8000);
        for (int k = 0; k < 60; ++k)
            pairs << qint64((k % 3 == 2 ? k - 1 : k)
                            * T); // every third grabbed with the one before
        for (int k = 0; k < 100; ++k)
            fast << qint64(k * T * 0.6); // a 50-fps grabber

        QTest::newRow("half-frame phase, 8 ms jitter") << jitter << 60;
        QTest::newRow("grabbed in pairs") << pairs << 40;
        QTest::newRow("50 fps into 30") << fast << 61;
    }

    void framePts()
    {
        QFETCH(QVector<qint64>, stamps);
        QFETCH(int, kept);
        const QString path = m_dir.filePath(
            QStringLiteral("pts-%1.flv").arg(qHash(QString::fromLatin1(QTest::currentDataTag()))));
        ICAVOutputStream out;
        open(out, path, false);
        std::unique_ptr<QThread> loop(QThread::create([&out] { out.startEncode(); }));
        loop->start();
        for (int i = 0; i < stamps.size(); ++i) {
            av::FramePtr frame = drawnFrame(i);
            QVERIFY(queueFrame(out, frame.get(), stamps[i]));
        }
        out.stopEncode();
        QVERIFY(loop->wait(kHangMs));
        const ICAVOutputStream::Stats stats = out.stats();
        QCOMPARE(stats.videoFrames, kept);
        QCOMPARE(stats.repeatsDropped, stamps.size() - kept);
        const ProbedFile file = probeFile(path);
        QVERIFY2(file.readable, qPrintable(file.error));
        const ProbedStream *video = file.stream(QStringLiteral("video"));
        QCOMPARE(video->packets, kept);
        QVERIFY(video->increasing);
        QVERIFY(!file.stream(QStringLiteral("audio")));
    }

    // The queue keeps at most 2 s of frames; the rest is counted and dropped.
    void queueOverflow()
    {
        const QString path = m_dir.filePath(QStringLiteral("overflow.mp4"));
        ICAVOutputStream out;
        open(out, path, false);
        for (int i = 0; i < 90; ++i) {
            av::FramePtr frame = drawnFrame(i);
            QCOMPARE(out.write_video_frame(frame.get(), qint64(i) * 1000000 / 30), i < 60 ? 1 : 0);
        }
        std::unique_ptr<QThread> loop(QThread::create([&out] { out.startEncode(); }));
        loop->start();
        out.stopEncode();
        QVERIFY(loop->wait(kHangMs));
        QCOMPARE(out.stats().overflowDropped, 30);
        QCOMPARE(probeFile(path).stream(QStringLiteral("video"))->packets, 60);
    }

    // A stop before the loop has begun is not lost; the loop closes the file at once.
    void stopBeforeLoop()
    {
        const QString path = m_dir.filePath(QStringLiteral("early-stop.mp4"));
        ICAVOutputStream out;
        open(out, path, true);
        QSignalSpy finished(&out, &ICAVOutputStream::sgEncodeFinished);
        out.stopEncode();
        out.startEncode();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toString(), path);
        QVERIFY(!out.isOpen());
    }
};

QTEST_MAIN(TestICAVOutputStream)
#include "tst_icavoutputstream.moc"
