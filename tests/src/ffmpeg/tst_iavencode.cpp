// The combined capture encoder: pictures from the test, sound from a private PulseAudio's
// sine source through FFmpeg's pulse input; every file is read back with ffprobe.

#include "../../testpath.h"
#include "../testtime.h"
#include "ffmpeg/iavencode.h"
#include "pulseserver.h"
#include "recordingprobe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

constexpr int kFps = 30;
constexpr int kFrames = 3 * kFps;
// preset superfast, tune zerolatency, profile main
constexpr int kGoodOptions = 1 << 16 | 7 << 8 | 1;

// Picture n of a moving scene, as a BGRA frame of the given size.
av::FramePtr scene(int n, QSize size)
{
    // On little-endian machines RGB32 lies in memory as B, G, R and a filler byte, the order of
    // AV_PIX_FMT_BGRA, so rows are copied unconverted.
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(235, 232, 220));
    QPainter p(&image);
    p.setBrush(QColor(40, 90, 160));
    // The disc moves 6 pixels a picture and wraps: at width 640, n = 89 gives 20 + 534 % 600 =
    // 554. A width of 40 would divide by zero.
    p.drawEllipse(QPoint(20 + n * 6 % (size.width() - 40), size.height() / 2), 30, 30);
    p.drawText(10, 20, QString::number(n));
    p.end();
    av::FramePtr frame = av::makeFrame();
    frame->format = AV_PIX_FMT_BGRA;
    frame->width = size.width();
    frame->height = size.height();
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    // Row by row, since linesize may be padded beyond width * 4.
    for (int y = 0; y < size.height(); ++y)
        memcpy(frame->data[0] + y * frame->linesize[0], image.constScanLine(y),
               size_t(size.width()) * 4);
    return frame;
}

} // namespace

// The tests share the one encoder from IAVEncode::instance(), so each has to leave it closed for
// the next.
class TestIAVEncode : public QObject
{
    Q_OBJECT

    PulseServer m_pulse;
    QString m_gallery = testPathString("TEST_GALLERY_DIR", "/recording");

private slots:
    void initTestCase()
    {
        QVERIFY(m_pulse.start());
        // Clients connect through the socket, so its file must exist before a test records sound.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_pulse.socket()), kHangMs);
        QVERIFY(QDir().mkpath(m_gallery));
    }

    void x264Names()
    {
        const IAVEncode::X264Names good = IAVEncode::x264Names(kGoodOptions);
        QCOMPARE(good.preset, "superfast");
        QCOMPARE(good.tune, "zerolatency");
        QCOMPARE(good.profile, "main");
        // The highest index with a name in each list: preset 9 from bit 16 up, tune 7 from bit 8,
        // profile 5 in the low byte. One more in each gives null names below.
        const IAVEncode::X264Names last = IAVEncode::x264Names(9 << 16 | 7 << 8 | 5);
        QCOMPARE(last.profile, "high444");
        QCOMPARE(last.preset, "placebo");
        const IAVEncode::X264Names past = IAVEncode::x264Names(10 << 16 | 8 << 8 | 6);
        QVERIFY(!past.preset && !past.tune && !past.profile);
    }

    void record_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<int>("options");
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QString>("soundCodec"); // empty: no sound stream
        const QSize size(640, 360);
        // clang-format off
        QTest::newRow("mp4, no sound") << "mp4" << false << kGoodOptions << size << QString();
        QTest::newRow("mp4, other picture size") << "mp4" << false << kGoodOptions << QSize(800, 450) << QString();
        // Indices beyond all the name lists must not stop the recording.
        QTest::newRow("mp4, bad x264 indices") << "mp4" << false << (200 << 16 | 99 << 8 | 42) << size << QString();
        QTest::newRow("mp4, sound") << "mp4" << true << kGoodOptions << size << "aac";
        QTest::newRow("avi, sound") << "avi" << true << kGoodOptions << size << "mp2";
        // clang-format on
    }

    // 3 s of pictures (in real time when sound is recorded) give every picture, at the
    // file's size, and the sound stream.
    void record()
    {
        QFETCH(QString, format);
        QFETCH(bool, sound);
        QFETCH(int, options);
        QFETCH(QSize, source);
        QFETCH(QString, soundCodec);
        const QSize size(640, 360);
        // The tag "mp4, no sound" becomes iavencode_mp4_no_sound.mp4. A file of that name is
        // removed first, so that the probe can't read an earlier run's result.
        const QString path = QDir(m_gallery).filePath(
            QStringLiteral("iavencode_%1.%2")
                .arg(QString::fromLatin1(QTest::currentDataTag())
                         .replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")),
                                  QStringLiteral("_")),
                     format));
        QFile::remove(path);
        IAVEncode *encoder = IAVEncode::instance();
        QByteArray file = QFile::encodeName(path);
        QCOMPARE(encoder->OpenOutputFile(file.data(), kFps, size.width(), size.height(), options,
                                         800, sound, 44100, 1, 16, 0),
                 0);

        // StartAvEncode keeps its thread busy until StopAvEncode, so it runs beside the thread
        // that feeds the pictures.
        std::unique_ptr<QThread> loop(QThread::create([encoder] { encoder->StartAvEncode(true); }));
        std::atomic<bool> capturing { true };
        std::unique_ptr<QThread> microphone(QThread::create([&] {
            while (capturing)
                encoder->Add_audio_frame(nullptr, 0);
        }));
        loop->start();
        if (sound)
            microphone->start();
        QElapsedTimer clock;
        clock.start();
        for (int n = 0; n < kFrames; ++n) {
            // Picture n is due at n * 1000 / 30 ms, so picture 31 waits for 1033 ms. Without sound
            // the pictures go in as fast as they are drawn, and still all 90 have to be kept.
            if (sound) // the microphone runs in real time: so do the pictures
                QTRY_VERIFY_WITH_TIMEOUT(clock.elapsed() >= n * 1000 / kFps, kHangMs);
            av::FramePtr frame = scene(n, source);
            QVERIFY(frame);
            QCOMPARE(encoder->Add_video_frame(frame.get(), clock.elapsed() * 1000), 0);
        }
        // The microphone ends first, so that none of its calls runs while the file is being
        // finished. wait() returns true at once for a thread never started, which covers the rows
        // without sound.
        capturing = false;
        QVERIFY(microphone->wait(kHangMs));
        encoder->StopAvEncode();
        // The loop has to end before the probe, which could otherwise read an unfinished file.
        QVERIFY(loop->wait(kHangMs));
        QVERIFY(!encoder->isOpened());
        QCOMPARE(encoder->encodedVideoFrames(), qint64(kFrames));

        const ProbedFile probed = probeFile(path);
        QVERIFY2(probed.readable, qPrintable(probed.error));
        const ProbedStream *video = probed.stream(QStringLiteral("video"));
        QVERIFY(video);
        QCOMPARE(video->codec, QStringLiteral("h264"));
        QCOMPARE(QSize(video->width, video->height), size);
        QCOMPARE(video->packets, kFrames);
        QVERIFY(video->increasing);
        const ProbedStream *audio = probed.stream(QStringLiteral("audio"));
        // Without sound the video must be the one stream; with it, both the packets in the file
        // and the encoder's own count must show sound.
        if (soundCodec.isEmpty()) {
            QCOMPARE(probed.streams.size(), 1);
        } else {
            QVERIFY(audio);
            QCOMPARE(audio->codec, soundCodec);
            QVERIFY(audio->packets > 0);
            QVERIFY(encoder->encodedAudioSamples() > 0);
        }
    }

    void refused()
    {
        IAVEncode *encoder = IAVEncode::instance();
        QTemporaryDir dir;
        QByteArray missing = QFile::encodeName(dir.filePath(QStringLiteral("no/such/a.mp4")));
        QCOMPARE(encoder->OpenOutputFile(missing.data(), kFps, 320, 240, kGoodOptions, 500, false,
                                         44100, 1, 16, 0),
                 1);
        QVERIFY(!encoder->isOpened());
        // A real picture, so that the refusal is due to no file being open.
        av::FramePtr frame = scene(0, QSize(320, 240));
        QCOMPARE(encoder->Add_video_frame(frame.get(), 0), 1);
        QCOMPARE(encoder->Add_audio_frame(nullptr, 0), 1);
        // mp2 has no 8-kHz mode: the file isn't opened.
        QByteArray avi = QFile::encodeName(dir.filePath(QStringLiteral("a.avi")));
        QCOMPARE(encoder->OpenOutputFile(avi.data(), kFps, 320, 240, kGoodOptions, 500, true, 8000,
                                         1, 16, 0),
                 1);
        // With no file open the loop must return at once: it runs on the test's own thread here,
        // so blocking would hang the test.
        QCOMPARE(encoder->StartAvEncode(true), 0);
    }
};

// drawText in scene() needs a GUI application object, which this macro creates when the test is
// built with Qt GUI.
QTEST_MAIN(TestIAVEncode)
#include "tst_iavencode.moc"
