// The three capture pages on a camera that is lost or stalls while streaming: no picture is
// taken of it, and a lasting notice says why with capture off until the camera runs again.

#include "cameralosstest.h"

using namespace cameraloss;

class TestCameraLossLost : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { cameraloss::cleanup(); }

    // A camera lost while streaming: the notice, capture off (button, hotkey, timed shot) and no
    // frozen picture saved; a page switch with the camera back brings capture back.
    // A stalled camera, clicked inside the stall (its last frame seconds old, its loss not
    // yet reported), takes no picture either and says so.
    void lostCameraTakesNoPictures_data() { pagesAndFailures(); }
    void lostCameraTakesNoPictures()
    {
        QFETCH(int, token);
        QFETCH(QString, fail);
        const QString folder = useFolder(QStringLiteral("lost-%1-%2").arg(token).arg(fail));
        SyntheticCameras::clearJournal();
        QCOMPARE(openOn(token, kRow + "fail=" + fail + ":45\n"), 0);
        const Page page = pageOf(token);
        // The loss may come while the captures below wait for a frame.
        const QSignalSpy results(ICamera::instance(), &ICamera::sgResult);
        if (fail == QLatin1String("stall")) {
            int eventsAtStall = -1;
            QTRY_VERIFY_WITH_TIMEOUT(restartedAfterStall(eventsAtStall), testWait(kHangMs));
            QVERIFY(page.widget->isEnable(page.take)); // not reported lost yet
            for (bool timed : { false, true }) { // the hotkey, a timed shot
                pagetest::clearToast();
                doCapture(token, timed);
                // The Scanner takes stills, which wait for a new frame; the loss's notice ends
                // them. The others wait for a frame without holding the window: the call has
                // returned with the busy cursor and the notice, the answer comes later.
                if (token == IBaseFrame::SCANNER) {
                    const QLabel *progress
                        = page.widget->findChild<QLabel *>(QStringLiteral("captureProgress"));
                    QVERIFY(progress && progress->isVisible());
                    QCOMPARE(progress->text(),
                             QString("Waiting for the camera to send a picture..."));
                    continue;
                }
                QVERIFY(QApplication::overrideCursor());
                QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
                QCOMPARE(pagetest::toast(), QString("Waiting for the camera's picture..."));
                QTRY_VERIFY_WITH_TIMEOUT(pagetest::toast().startsWith("The camera sent no picture"),
                                         testWait(kHangMs));
                QVERIFY(!QApplication::overrideCursor());
            }
            QCOMPARE(filesIn(folder), QStringList());
        }
        QVERIFY(waitForCode(3, kHangMs, &results));
        QTRY_VERIFY_WITH_TIMEOUT(noticeShows(page, "stopped sending pictures"), testWait(kHangMs));
        QVERIFY(!page.widget->isEnable(page.take));
        QVERIFY(ICamera::instance()->captureImage(false).isNull());
        for (bool timed : { false, true }) // the hotkey, a timed shot
            doCapture(token, timed);
        QVERIFY(settled());
        QCOMPARE(filesIn(folder), QStringList());
        QVERIFY(!page.widget->isEnable(page.take));

        QCOMPARE(openOn(token, kRow), 0);
        QTRY_VERIFY_WITH_TIMEOUT(page.widget->isEnable(page.take), testWait(kHangMs));
        QVERIFY(!notice(page)->isVisible());
    }
};

PAGETEST_MAIN(TestCameraLossLost)

#include "tst_cameraloss_lost.moc"
