// A series of pictures on a capture page stops when its camera is lost, and saves no frame
// twice when the camera stalls.

#include "cameralosstest.h"

using namespace cameraloss;

class TestCameraLossSeries : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { cameraloss::cleanup(); }

    // A series running when the camera is lost stops (its end dialog, when it took pictures,
    // is answered) and takes no more pictures.
    // A series running into a stall saves no frame twice.
    void seriesStopsOnLoss_data() { pagesAndFailures(); }
    void seriesStopsOnLoss()
    {
        QFETCH(int, token);
        QFETCH(QString, fail);
        const QString folder = useFolder(QStringLiteral("series-%1-%2").arg(token).arg(fail));
        QCOMPARE(openOn(token, kRow + "fail=" + fail + ":75\n"), 0);
        const Page page = pageOf(token);
        // Fast shots on the unplugged camera; on the stalling one a shot a second, slower than
        // the camera's frames, so two alike pictures can only be one frame saved twice.
        pagetest::frame()->visualizer()->imgList->timerWidget()->setTickInterval(
            fail == QLatin1String("unplug") ? 50 : 1000);
        startContinuous(token);
        QVERIFY(page.strip->isTimerTakephoto());
        pagetest::answerModal([](QWidget *dialog) { static_cast<QDialog *>(dialog)->accept(); },
                              kHangMs);
        QVERIFY(waitForCode(3, kHangMs));
        QTRY_VERIFY_WITH_TIMEOUT(!page.strip->isTimerTakephoto(), testWait(kHangMs));
        QTRY_VERIFY_WITH_TIMEOUT(!pagetest::modalDialog(), testWait(kHangMs));
        QVERIFY(noticeShows(page, "stopped sending pictures"));
        // The series' timer is off and the camera lost: once the shots under way are stored,
        // no more come.
        QVERIFY(settled());
        const int taken = filesIn(folder).size();
        QVERIFY(settled());
        QCOMPARE(filesIn(folder).size(), taken);
        if (fail == QLatin1String("stall")) // shots slower than frames: none alike
            QVERIFY2(allPicturesDiffer(folder), qPrintable(filesIn(folder).join(' ')));
    }
};

PAGETEST_MAIN(TestCameraLossSeries)

#include "tst_cameraloss_series.moc"
