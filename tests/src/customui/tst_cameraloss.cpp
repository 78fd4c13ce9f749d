// The three capture pages on a camera that is lost, silent or cannot be opened: no picture is
// taken of it, a lasting notice says why with capture off until the camera runs again, a
// running series stops, and toasts keep clear of the other labels.

#include "../testtime.h"
#include "app/iappstate.h"
#include "pagetest.h"
#include "service/iconfigureservice.h"

#include "board/iboard.h"
#include "camera/icamera.h"
#include "camera/synthetic/isyntheticcamera.h"
#include "customui/components/itimerwidget.h"
#include "customui/components/iviewimglist.h"
#include "customui/doccamera/idoccamera.h"
#include "customui/scanner/iscanner.h"
#include "customui/scanner/iscannerbars.h"
#include "customui/visualizer/ivisualizer.h"
#include "customui/visualizer/ivisualizerleftbar.h"
#include "kit/iitoolbutton.h"
#include "kit/itimemsgbox.h"
#include "shell/mainframe.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace {

// A camera every capture page opens (the Scanner page only opens scanners), in one small mode:
// what these tests check depends on frame counts and clocks, not on the picture size.
const QString kRow = QStringLiteral("name=Camera\nscanner=true\nmodes=MJPG 1280x720@15\n");

struct Page
{
    IBaseFrame *widget = nullptr;
    IViewImglist *strip = nullptr;
    int take = -1; // Take Pictures
};

Page pageOf(int token)
{
    MainFrame *frame = pagetest::frame();
    switch (token) {
    case IBaseFrame::SCANNER:
        return { frame->scanner(), frame->scanner()->imgList, 1 };
    case IBaseFrame::VISUALIZER:
        return { frame->visualizer(), frame->visualizer()->imgList, 1 };
    default:
        return { frame->doccamera(), frame->doccamera()->viewImglist, 4 };
    }
}

QLabel *notice(const Page &page)
{
    return page.widget->findChild<QLabel *>(QStringLiteral("cameraNotice"));
}

bool noticeShows(const Page &page, const QString &text)
{
    const QLabel *label = notice(page);
    return label && label->isVisible() && label->text().contains(text);
}

using pagetest::filesIn;

QString useFolder(const QString &scenario)
{
    const QString folder = pagetest::scenarioFolder(QStringLiteral("cameraloss"), scenario);
    IConfigureService::instance()->set(&ISettings::photoPath, folder + QLatin1Char('/'));
    IConfigureService::instance()->set(&ISettings::createFolderByDate, false);
    return folder;
}

// Shows token on a camera of keys; the first result of the camera's open.
int openOn(int token, const QString &keys)
{
    pagetest::switchPage(IBaseFrame::DOCUMENT);
    pagetest::setCameras({ { QStringLiteral("a"), keys } });
    QSignalSpy result(ICamera::instance(), &ICamera::sgResult);
    pagetest::switchPage(IBaseFrame::ITOKEN(token));
    if (result.isEmpty() && !result.wait(testWait(kHangMs)))
        return -1;
    return result.first().first().value<IResult>().code;
}

// A loss after a count of frames comes late on a loaded machine, where large frames are slow.
// earlier: results seen before the wait, which count too.
bool waitForCode(int code, int timeoutMs, const QSignalSpy *earlier = nullptr)
{
    if (earlier) {
        for (const QList<QVariant> &args : *earlier) {
            if (args.first().value<IResult>().code == code)
                return true;
        }
    }
    QSignalSpy result(ICamera::instance(), &ICamera::sgResult);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < testWait(timeoutMs)) {
        for (const QList<QVariant> &args : result) {
            if (args.first().value<IResult>().code == code)
                return true;
        }
        result.wait(200);
    }
    return false;
}

// Lets every capture asked for so far end: the camera answers a frame request of this test's
// after those made before it, then the pipeline finishes its capture jobs. A capture that
// wrongly took a picture has written its file then.
bool settled()
{
    QObject context;
    bool answered = false;
    ICamera::instance()->requestRecentFrame(&context, [&](const QImage &) { answered = true; });
    const bool done = QTest::qWaitFor(
        [&] { return answered && pagetest::frame()->imageThread()->pendingCaptureJobs() == 0; },
        testWait(kHangMs));
    QCoreApplication::processEvents(); // the pipeline's queued answers
    return done;
}

// Visible toasts and notices of the main window, in global coordinates.
QList<QRect> shownLabels()
{
    QList<QRect> out;
    const QList<QWidget *> widgets = pagetest::frame()->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (w->isVisible()
            && (qobject_cast<ITimeMsgBox *>(w) || w->property("pallarixNotice").toBool()))
            out << QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    }
    return out;
}

bool stalled()
{
    const QStringList journal = SyntheticCameras::journal();
    return std::any_of(journal.begin(), journal.end(), [](const QString &line) {
        return line.endsWith(QLatin1String(" stalled"));
    });
}

// The watchdog restarted a stream that stalled: the camera is silent, its loss not reported
// yet (that takes another watchdog period).
bool restartedAfterStall(int &eventsAtStall)
{
    const QList<SyntheticCameras::StreamEvent> events = SyntheticCameras::streamEvents();
    if (eventsAtStall < 0) {
        if (stalled())
            eventsAtStall = events.size();
        return false;
    }
    for (int i = eventsAtStall; i < events.size(); ++i) {
        if (events[i].kind == SyntheticCameras::StreamEvent::Stop)
            return true;
    }
    return false;
}

// The pictures of the files in folder, decoded: no two alike (a frame saved twice is a
// frozen frame; every frame of the synthetic camera carries its own number).
bool allPicturesDiffer(const QString &folder)
{
    QSet<QByteArray> seen;
    for (const QString &name : filesIn(folder)) {
        QImage picture(folder + QLatin1Char('/') + name);
        if (picture.isNull())
            continue;
        picture = picture.convertToFormat(QImage::Format_RGB32);
        const QByteArray hash = QCryptographicHash::hash(
            QByteArray::fromRawData(reinterpret_cast<const char *>(picture.constBits()),
                                    int(picture.sizeInBytes())),
            QCryptographicHash::Sha256);
        if (seen.contains(hash))
            return false;
        seen.insert(hash);
    }
    return true;
}

// Counts the times a widget is shown.
class ShowCount : public QObject
{
public:
    explicit ShowCount(QWidget *widget) { widget->installEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        shown += event->type() == QEvent::Show;
        return false;
    }
};

void doCapture(int token, bool timed)
{
    MainFrame *frame = pagetest::frame();
    if (token == IBaseFrame::VISUALIZER)
        frame->visualizer()->doCaptureImage(timed);
    else if (token == IBaseFrame::SCANNER)
        frame->scanner()->doCaptureImage(timed);
    else
        frame->doccamera()->doCaptureImage(timed);
}

void startContinuous(int token)
{
    pagetest::answerSettings(500, 1);
    if (token == IBaseFrame::VISUALIZER) {
        IVisualizer *page = pagetest::frame()->visualizer();
        page->slButtonClick(true, 2);
        page->popupBar->setCaptureMode(IVisualizerPopupbar::ContinuousCapture);
        page->button(1)->click();
        page->popupBar->setCaptureMode(IVisualizerPopupbar::Default);
    } else if (token == IBaseFrame::SCANNER) {
        IScanner *page = pagetest::frame()->scanner();
        page->leftBar->button(SCANNER_MODE_ORIGINAL)->click();
        IConfigureService::instance()->set(&ISettings::scannerType, SCANNER_TYPE_CONTINUOUS);
        page->button(1)->click();
        IConfigureService::instance()->set(&ISettings::scannerType, SCANNER_TYPE_MANUAL);
    } else {
        pagetest::frame()->doccamera()->button(6)->click();
    }
}

// Each page on a camera that is unplugged and on one that stalls (stops sending without an
// error: the loss is reported only after a stream restart).
void pagesAndFailures()
{
    QTest::addColumn<int>("token");
    QTest::addColumn<QString>("fail");
    const std::pair<const char *, int> list[] = { { "visualizer", IBaseFrame::VISUALIZER },
                                                  { "scanner", IBaseFrame::SCANNER },
                                                  { "doccamera", IBaseFrame::DOCCAMERA } };
    for (const auto &page : list) {
        for (const char *fail : { "unplug", "stall" })
            QTest::newRow(qPrintable(QString("%1 %2").arg(page.first, fail)))
                << page.second << QString(fail);
    }
}

} // namespace

class TestCameraLoss : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        pagetest::dropAnswers();
        pagetest::switchPage(IBaseFrame::DOCUMENT);
        pagetest::setCameras({ { QStringLiteral("a"), kRow } });
    }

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

    // A laser book scan on a camera gone silent: no frame comes after the lamp, so the camera
    // is never armed (its laser stays off) and the scan fails: said, no file. (An armed
    // capture whose frames stop is the camera tests' time-out.)
    void armedCaptureOnSilentCamera()
    {
        const QString folder = useFolder(QStringLiteral("armed"));
        SyntheticCameras::clearJournal();
        QCOMPARE(openOn(IBaseFrame::SCANNER, kRow + "laser=true\nfail=stall:60\n"), 0);
        IScanner *page = pagetest::frame()->scanner();
        page->leftBar->button(SCANNER_MODE_BOOK)->click();
        IConfigureService::instance()->set(&ISettings::scannerType, SCANNER_TYPE_MANUAL);
        QTRY_VERIFY_WITH_TIMEOUT(stalled(), testWait(kHangMs)); // silent from here on
        pagetest::clearToast();
        QSignalSpy scans(ICamera::instance(), &ICamera::sgScan);
        page->button(1)->click();
        QTRY_COMPARE_WITH_TIMEOUT(pagetest::toast(), QString("The scan failed..."),
                                  testWait(kHangMs));
        QVERIFY(settled());
        QCOMPARE(scans.count(), 1);
        QCOMPARE(int(scans.first().first().value<ScanCapture>().outcome),
                 int(ScanCapture::LampTimedOut));
        QVERIFY(SyntheticCameras::journal().filter(" laser on").isEmpty());
        QCOMPARE(filesIn(folder), QStringList());
        page->leftBar->button(SCANNER_MODE_ORIGINAL)->click();
    }

    // A capture page shown at any point of the Scanner page's retry on a busy scanner, the
    // retry's close included (that close delivers the old camera's last frames first), opens
    // its own camera once the scanner's has gone.
    void pageShownDuringRetryOpensItsCamera_data()
    {
        QTest::addColumn<int>("token");
        QTest::addColumn<QString>("point");
        // clang-format off
        const char *points[] = { "before the retry", "close at 0 ms", "close at 60 ms",
                                 "close at 150 ms", "copy request", "after the reopen",
                                 "after its result" };
        // clang-format on
        for (const auto &page : { std::make_pair("visualizer", int(IBaseFrame::VISUALIZER)),
                                  std::make_pair("doccamera", int(IBaseFrame::DOCCAMERA)) }) {
            for (const char *point : points)
                QTest::newRow(qPrintable(QString("%1 %2").arg(page.first, point)))
                    << page.second << QString(point);
        }
    }
    void pageShownDuringRetryOpensItsCamera()
    {
        QFETCH(int, token);
        QFETCH(QString, point);
        const QString camera = QStringLiteral("name=Camera\nmodes=MJPG 1280x720@15\n");
        const QString busyScanner = QStringLiteral(
            "name=Scanner\npid=0002\nscanner=true\nmodes=MJPG 1280x720@15\nfail=busy\n");
        pagetest::switchPage(IBaseFrame::DOCUMENT);
        pagetest::setCameras(
            { { QStringLiteral("a"), camera }, { QStringLiteral("b"), busyScanner } });
        QSignalSpy results(ICamera::instance(), &ICamera::sgResult);
        pagetest::switchPage(IBaseFrame::SCANNER);
        QTRY_VERIFY_WITH_TIMEOUT(!results.isEmpty(), testWait(kHangMs));
        QCOMPARE(results.first().first().value<IResult>().code, 1);
        QCOMPARE(appState().camera.deviceId, QStringLiteral("0002:ffff"));

        IScanner *scanner = pagetest::frame()->scanner();
        bool switched = false;
        const auto show = [&] {
            if (!switched) {
                switched = true;
                pagetest::switchPage(IBaseFrame::ITOKEN(token));
            }
        };
        // The page's retry is its openCamera, called here instead of waiting 3 s for it.
        if (point == QLatin1String("before the retry")) {
            show();
        } else if (point.startsWith(QLatin1String("close at"))) {
            QTimer::singleShot(point.section(' ', 2, 2).toInt(), pagetest::frame(), show);
            scanner->openCamera();
        } else if (point == QLatin1String("copy request")) {
            const QMetaObject::Connection c
                = connect(ICamera::instance(), &ICamera::sgRunCopyImage, pagetest::frame(), show,
                          Qt::DirectConnection);
            scanner->openCamera();
            disconnect(c);
        } else if (point == QLatin1String("after the reopen")) {
            scanner->openCamera();
            show();
        } else {
            results.clear();
            scanner->openCamera();
            QTRY_VERIFY_WITH_TIMEOUT(!results.isEmpty(), testWait(kHangMs));
            QCOMPARE(results.first().first().value<IResult>().code, 1);
            show();
        }
        if (!switched) // a close quicker than the timer
            show();
        QCOMPARE(appState().pageToken.load(), token);

        const Page page = pageOf(token);
        QTRY_VERIFY_WITH_TIMEOUT(appState().camera.deviceId == QLatin1String("0001:ffff")
                                     && page.widget->isEnable(page.take),
                                 testWait(kHangMs));
        QVERIFY(pagetest::waitForFrames(2));
        QVERIFY(!notice(page)->isVisible());
        QVERIFY(page.widget->isEnabled());
    }

    // An open that fails says which failure it is and that it is tried again, with capture off;
    // the camera opens by itself once it is free. Toasts keep clear of the notice and of the
    // zoom readout.
    void openFailureSaysWhich_data()
    {
        QTest::addColumn<int>("token");
        QTest::addColumn<QString>("fail");
        QTest::addColumn<QString>("says");
        QTest::newRow("visualizer open") << int(IBaseFrame::VISUALIZER) << "open"
                                         << "could not be opened";
        QTest::newRow("scanner busy") << int(IBaseFrame::SCANNER) << "busy"
                                      << "in use by another program";
        QTest::newRow("doccamera busy") << int(IBaseFrame::DOCCAMERA) << "busy"
                                        << "in use by another program";
    }
    void openFailureSaysWhich()
    {
        QFETCH(int, token);
        QFETCH(QString, fail);
        QFETCH(QString, says);
        const Page page = pageOf(token);
        IBoard *board = page.widget->findChild<IBoard *>();
        QVERIFY(board);
        const ShowCount readouts(board->toastBox());
        QCOMPARE(openOn(token, kRow + "fail=" + fail + "\n"), 1);
        QTRY_VERIFY_WITH_TIMEOUT(noticeShows(page, says), testWait(kHangMs));
        QVERIFY(noticeShows(page, "Trying again"));
        QVERIFY(page.widget->isEnabled());
        QVERIFY(!page.widget->isEnable(page.take));
        // The view reset of the open shows no zoom readout over the empty page.
        QCOMPARE(readouts.shown, 0);
        QVERIFY(!board->hasPicture());

        // With a picture (given by hand here) a zoom shows its readout.
        board->setVideoImage(QImage(QSize(1280, 720), QImage::Format_RGB32));
        board->scalex(1.1, true);
        QVERIFY(board->toastBox()->isVisible());
        ITimeMsgBox::instance()->showMessageBox(QStringLiteral("A toast"), 1000,
                                                QPoint(-1000, -1000));
        const QList<QRect> labels = shownLabels();
        QVERIFY(labels.size() >= 3);
        for (int i = 0; i < labels.size(); ++i)
            for (int j = i + 1; j < labels.size(); ++j)
                QVERIFY2(!labels[i].intersects(labels[j]),
                         qPrintable(QString("%1 %2").arg(i).arg(j)));
        board->resetScalex();

        // The retry is under way: another attempt within its 3 s, with no readout (its close
        // takes the picture away), then the freed camera opens and its first picture brings
        // the readout of the open's view reset.
        const int before = readouts.shown;
        QVERIFY(waitForCode(1, kHangMs));
        QCOMPARE(readouts.shown, before);
        QVERIFY(!board->hasPicture());
        const QImage retry = page.widget->window()->grab().toImage();
        QVERIFY(pagetest::savePng(
            retry,
            pagetest::scenarioFolder(
                "cameraloss", QString("retry-%1").arg(QTest::currentDataTag()).replace(' ', '-'))
                + "/window.png"));
        pagetest::setCameras({ { QStringLiteral("a"), kRow } });
        QVERIFY(waitForCode(0, kHangMs));
        QTRY_VERIFY_WITH_TIMEOUT(page.widget->isEnable(page.take), testWait(kHangMs));
        QVERIFY(!notice(page)->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(readouts.shown > before, testWait(kHangMs));
        QVERIFY(board->hasPicture());
    }
};

PAGETEST_MAIN(TestCameraLoss)

#include "tst_cameraloss.moc"
