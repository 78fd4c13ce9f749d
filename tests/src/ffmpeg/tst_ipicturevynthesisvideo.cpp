// The time-lapse writer and the facade's time-lapse: frames, size, length and colours checked
// with ffprobe and pictures decoded by ffmpeg.

#include "../../testpath.h"
#include "../testtime.h"
#include "app/iappstate.h"
#include "customui/components/itimerwidget.h"
#include "ffmpeg/iffmpegapi.h"
#include "ffmpeg/ipicturevynthesisvideo.h"
#include "modalcloser.h"
#include "recordingprobe.h"
#include "service/iconfigureservice.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// Writes time-lapse videos from solid-colour pictures and checks the finished files by probing
// their streams and decoding a picture. The table-driven test drives the writer directly:
// configure, open, start its thread, add pictures from a timer, stop, then wait for the thread
// before reading the file. The facade test covers the same work one level up, where starting a new
// time-lapse closes the previous file. Both rest on one picture becoming one frame, so lengths
// follow from the count of pictures and not from the clock.
Q_DECLARE_METATYPE(QImage::Format)

class TestIPictureVynthesisVideo : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Files here outlive the run, unlike those in m_dir, which go with the temporary directory.
    QString m_gallery = testPathString("TEST_GALLERY_DIR", "/recording");

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir().mkpath(m_gallery));
        appState().softwareName = QStringLiteral("Pallarix");
    }

    void timeLapse_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<QSize>("pictureSize");

        // clang-format off
        QTest::newRow("RGB32") << QImage::Format_RGB32 << QSize(320, 240);
        QTest::newRow("ARGB32") << QImage::Format_ARGB32 << QSize(320, 240);
        QTest::newRow("RGB888") << QImage::Format_RGB888 << QSize(320, 240);
        QTest::newRow("Grayscale8") << QImage::Format_Grayscale8 << QSize(320, 240);
        QTest::newRow("Indexed8") << QImage::Format_Indexed8 << QSize(320, 240);
        // A square in a 4:3 frame: 300x300 scales to 240x240, which leaves a 40-pixel bar on the
        // left and on the right.
        QTest::newRow("wrong size") << QImage::Format_RGB32 << QSize(300, 300);
        // clang-format on
    }

    // A picture every 20 ms for 300 ms: one frame each, at the configured size, in colour
    // order, a wrong size fitted with black bars.
    void timeLapse()
    {
        QFETCH(QImage::Format, format);
        QFETCH(QSize, pictureSize);
        const QColor colour(230, 120, 40);
        QImage picture(pictureSize, QImage::Format_RGB32);
        picture.fill(colour);
        // Filled as RGB32 first and converted afterwards, so every row starts from the same colour
        // and a swapped channel order shows up in the decoded picture.
        picture = picture.convertToFormat(format);

        const QString path
            = QDir(m_gallery).filePath(QStringLiteral("timelapse-%1.mp4")
                                           .arg(QString::fromLatin1(QTest::currentDataTag())
                                                    .replace(QLatin1Char(' '), QLatin1Char('-'))));
        // The gallery keeps files between runs; without this an old file could pass the checks
        // below.
        QFile::remove(path);
        IPictureVynthesisVideo writer;
        writer.setConfigures(path, 320, 240, 30);
        QVERIFY2(writer.openOutputStream(path), qPrintable(writer.lastError()));
        writer.start();

        QTimer every;
        int added = 0;
        connect(&every, &QTimer::timeout, [&] {
            writer.addPicture(picture);
            ++added;
        });
        // 300 ms at one picture per 20 ms: 15 pictures (counted, as a loaded machine fires
        // timers late).
        every.start(20);
        // Waiting runs the event loop, which the timer needs to fire. The count may pass 15, so
        // later checks use added and not a fixed number.
        QTRY_VERIFY_WITH_TIMEOUT(added >= 15, kHangMs);
        every.stop();
        int seconds = -1;
        QCOMPARE(writer.stop(seconds), path);
        // Whole seconds, rounded down: 15 pictures at 30 fps report 0, though the file lasts 0.5
        // s.
        QCOMPARE(seconds, added / 30);
        QVERIFY(writer.wait(kHangMs)); // the queue drained and the file closed

        const ProbedFile file = probeFile(path);
        QVERIFY2(file.readable, qPrintable(file.error));
        const ProbedStream *video = file.stream(QStringLiteral("video"));
        QVERIFY(video);
        QCOMPARE(video->codec, QStringLiteral("h264"));
        QCOMPARE(QSize(video->width, video->height), QSize(320, 240));
        QCOMPARE(video->packets, added);
        // The tolerance is under a third of a frame (1/30 s), so one frame too many or too few
        // fails.
        QVERIFY(qAbs(video->length() - added / 30.0) < 0.01);

        const QImage decoded = decodedPicture(path, 0);
        QCOMPARE(decoded.size(), QSize(320, 240));
        // Grey input can only come back grey: qGray of (230, 120, 40) is 145, expected in all
        // three channels.
        const QColor expected = format == QImage::Format_Grayscale8
            ? QColor::fromRgb(qGray(colour.rgb()), qGray(colour.rgb()), qGray(colour.rgb()))
            : colour;
        const QColor centre = decoded.pixelColor(160, 120);
        QVERIFY2(qAbs(centre.red() - expected.red()) < 12
                     && qAbs(centre.green() - expected.green()) < 12
                     && qAbs(centre.blue() - expected.blue()) < 12,
                 qPrintable(centre.name()));
        // x = 10 lies inside the 40-pixel bar of the square picture, and inside the picture itself
        // for the 320x240 rows.
        const QColor side = decoded.pixelColor(10, 120);
        if (pictureSize.width() * 240 != pictureSize.height() * 320) // bars left and right
            QVERIFY2(side.red() < 20 && side.green() < 20 && side.blue() < 20,
                     qPrintable(side.name()));
        else
            QCOMPARE(side.red() / 12, centre.red() / 12);
    }

    // The facade: 100 pictures at 30 fps report 3 s and give 100 frames; a new time-lapse
    // finishes the old one first; a folder that can't exist gives false and the message.
    void facadeTimeLapse()
    {
        // The facade is given only a folder, so the container is set here rather than left to
        // whatever the settings hold.
        IConfigureService::instance()->set(&ISettings::videoFormat, QStringLiteral("mp4"));
        IFFmpegApi *api = IFFmpegApi::instance();
        // A value no recording could report: it must survive a stop with nothing running, which
        // shows that the argument is left alone.
        int seconds = -7;
        QCOMPARE(api->stopPictureSynthesisVideo(seconds), QString());
        QCOMPARE(seconds, -7);
        QCOMPARE(api->synthesisVideoPath(), QString());
        api->addPicture(QImage(8, 8, QImage::Format_RGB32)); // no writer: nothing

        const QString dir = m_dir.filePath(QStringLiteral("lapse"));
        QCOMPARE(api->startPictureSynthesisVideo(dir, QSize(160, 120), 30), RecordResult::Done);
        const QString first = api->synthesisVideoPath();
        QVERIFY(first.startsWith(dir + QLatin1Char('/')));
        QImage picture(160, 120, QImage::Format_RGB32);
        for (int i = 0; i < 100; ++i) {
            // Hue runs from 0 to 297, within the 0 to 359 that fromHsv accepts.
            picture.fill(QColor::fromHsv(i * 3, 200, 200));
            api->addPicture(picture);
        }
        QCOMPARE(api->stopPictureSynthesisVideo(seconds), first);
        // 100 / 30 rounded down; the file itself lasts about 3.33 s, as checked below.
        QCOMPARE(seconds, 3);

        QCOMPARE(api->startPictureSynthesisVideo(dir, QSize(160, 120), 30), RecordResult::Done);
        const QString second = api->synthesisVideoPath();
        QVERIFY(second != first); // same second: "_1"
        // Probed only after the second start, which has to finish the first file; no separate wait
        // is needed.
        const ProbedFile file = probeFile(first);
        QVERIFY2(file.readable, qPrintable(file.error));
        QCOMPARE(file.stream(QStringLiteral("video"))->packets, 100);
        QVERIFY(qAbs(file.stream(QStringLiteral("video"))->length() - 100 / 30.0) < 0.01);
        api->stopPictureSynthesisVideo(seconds);
        // No picture was added to the second time-lapse.
        QCOMPARE(seconds, 0);

        // A plain file can't hold a subfolder, so creating the output folder fails whatever the
        // user's permissions.
        QFile blocker(m_dir.filePath(QStringLiteral("plain-file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // A code and the reason; the words are the page's (no box from the recorder).
        ModalCloser closer;
        QCOMPARE(api->startPictureSynthesisVideo(blocker.fileName() + QStringLiteral("/videos"),
                                                 QSize(160, 120), 30),
                 RecordResult::OutputFailed);
        // Gives a box queued for the event loop its chance to open before the count is read.
        QCoreApplication::processEvents();
        QCOMPARE(closer.closed(), 0);
        QVERIFY(ITimerWidget::recordResultText(api->lastResult(), api->lastError())
                    .startsWith(QStringLiteral("Initialization output failed\n")));
        QCOMPARE(api->synthesisVideoPath(), QString());
    }
};

QTEST_MAIN(TestIPictureVynthesisVideo)
#include "tst_ipicturevynthesisvideo.moc"
