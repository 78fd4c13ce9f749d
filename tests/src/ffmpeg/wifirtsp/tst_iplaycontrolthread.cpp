// Frame pacing: the interval table, the order of frames and the queue cap.

#include "../../testtime.h"
#include "ffmpeg/wifirtsp/iplaycontrolthread.h"

#include <QSignalSpy>
#include <QTest>

namespace {
// The frame number travels in the red channel, so n must stay within 0 to 255; tagOf reads it back
// from the first pixel.
QImage tagged(int n)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(QColor(n, 0, 0));
    return image;
}
int tagOf(const QImage &image)
{
    return qRed(image.pixel(0, 0));
}
} // namespace

class TestPlayControl : public QObject
{
    Q_OBJECT
private slots:
    void intervals_data()
    {
        QTest::addColumn<int>("queued");
        QTest::addColumn<int>("interval");
        // Rows sit on both sides of each step: 9 and 10, 19 and 20, 29 and 30.
        const int rows[][2] = { { 0, 40 },  { 9, 40 },  { 10, 33 }, { 19, 33 }, { 20, 28 },
                                { 24, 28 }, { 29, 28 }, { 30, 25 }, { 120, 25 } };
        for (const auto &r : rows)
            QTest::addRow("%d", r[0]) << r[0] << r[1];
    }
    void intervals()
    {
        QFETCH(int, queued);
        QFETCH(int, interval);
        QCOMPARE(IPlayControlThread::intervalFor(queued), interval);
    }

    void capDropsOldest()
    {
        IPlayControlThread player;
        // The thread is not started, so nothing leaves the queue and the count shows the cap
        // alone.
        for (int i = 0; i < 130; ++i)
            player.addFrame(tagged(i));
        QCOMPARE(player.queued(), IPlayControlThread::kMaxFrames);
    }

    void orderKeptAfterPreBuffering()
    {
        IPlayControlThread player;
        QSignalSpy spy(&player, &IPlayControlThread::sgCameraFrame);
        player.start();
        QTRY_VERIFY_WITH_TIMEOUT(player.isReady(), kHangMs);
        for (int i = 0; i < 9; ++i)
            player.addFrame(tagged(i));
        // Nine frames are not enough to start playing.
        QVERIFY(!spy.wait(100));
        // Frames 9 to 11 bring the count to twelve; playing then starts, and the nine held frames
        // must come out first, giving 0 to 11 in the order of adding.
        for (int i = 9; i < 12; ++i)
            player.addFrame(tagged(i));
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 12, kHangMs);
        for (int i = 0; i < 12; ++i)
            QCOMPARE(tagOf(spy.at(i).at(0).value<QImage>()), i);
    }
};

QTEST_MAIN(TestPlayControl)
#include "tst_iplaycontrolthread.moc"
