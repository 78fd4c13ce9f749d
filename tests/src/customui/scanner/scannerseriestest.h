#pragma once

// Helpers of the Scanner series tests: the title's mode, the buttons shown, PDF pages, the
// hand-over landed; the fixture.

#include "../../testtime.h"
#include "app/iappstate.h"
#include "scannertest.h"

#include "customui/components/icontinuouscameraframe.h"
#include "customui/components/idoccameralist.h"
#include "customui/components/iedittitle.h"
#include "customui/components/iimglist.h"
#include "customui/components/iviewimglist.h"
#include "customui/document/idocument.h"
#include "customui/scanner/iscannerbars.h"
#include "kit/iitoolbutton.h"
#include "service/iconfigureservice.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QStackedWidget>

namespace scannerseriestest {

using namespace scannertest;

inline int titleMode()
{
    return pagetest::frame()->title()->modeStack()->currentIndex();
}

// Buttons shown: Scan Mode, Take Pictures, Pause, Resume, Stop.
inline QList<bool> shownButtons()
{
    QList<bool> shown;
    for (int id : { 2, 1, 3, 4, 5 })
        shown << page()->button(id)->isVisibleTo(page());
    return shown;
}

// The scene's page turns for 20 frames, then lies still for 70: the camera's trigger takes 30
// still frames, the rest leaves the scan time to finish before the next turn.
constexpr int kTurnCycle = 90;
const QString kTurningPage = QStringLiteral("motion=turn:20:70\n");

inline int pdfPages(const QString &path)
{
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), { QStringLiteral("--show-npages"), path });
    if (!qpdf.waitForFinished(kHangMs) || qpdf.exitCode() != 0)
        return -1;
    return qpdf.readAllStandardOutput().trimmed().toInt();
}

// A page's hand-over reaches the Document list from the pipeline's thread, which ends once it
// has sent every entry: true when it has ended and all it sent is listed.
inline bool handOverLanded()
{
    const bool ended = QTest::qWaitFor([] { return !pipeline()->isRunning(); }, testWait(kHangMs));
    QCoreApplication::sendPostedEvents();
    return ended;
}

// Stop or Pause while a scan is under way: that scan is the last one until Resume; the
// camera is not re-armed by its result, so later page turns take nothing.
// The columns of its rows.
inline void autoScanEndsWhenToldColumns()
{
    QTest::addColumn<int>("mode"); // scan mode on the left bar
    QTest::addColumn<int>("button"); // 5 Stop, 3 Pause
    QTest::addColumn<int>("files"); // written once the scan under way is done
}

inline void autoScanEndsWhenTold()
{
    QFETCH(int, mode);
    QFETCH(int, button);
    QFETCH(int, files);
    const QString folder = useScenario(QStringLiteral("auto-ends"));
    IConfigureService::instance()->setScannerCertificatesMerge(2);
    QVERIFY(openScanner(kTurningPage, 30));
    QTest::mouseClick(page()->leftBar->button(mode), Qt::LeftButton);
    IConfigureService::instance()->set(&ISettings::scannerType, SCANNER_TYPE_AUTOMATIC);
    QTest::mouseClick(page()->button(1), Qt::LeftButton);
    QSignalSpy turns(ICamera::instance(), &ICamera::sgAutoScanner);
    QSignalSpy scans(ICamera::instance(), &ICamera::sgScan);
    ScanWatch watch;
    QVERIFY(turns.wait(testWait(kHangMs)));
    // The page has asked for its scan; the answer comes after the click.
    QTest::mouseClick(page()->button(button), Qt::LeftButton);
    QVERIFY(watch.wait(kHangMs));
    QCOMPARE(scans.size(), 1);
    const QStringList written = filesIn(folder);
    QCOMPARE(written.size(), files);
    // Two turns of the scene without a trigger or a still.
    QVERIFY(pagetest::waitForFrames(2 * kTurnCycle, 180000));
    QCOMPARE(turns.size(), 1);
    QCOMPARE(scans.size(), 1);
    QCOMPARE(filesIn(folder), written);
    if (button == 3) {
        QTest::mouseClick(page()->button(4), Qt::LeftButton);
        QVERIFY(turns.wait(testWait(kHangMs)));
        ScanWatch resumed;
        QVERIFY(resumed.wait(kHangMs));
        QCOMPARE(filesIn(folder).size(), files + 1);
        QTest::mouseClick(page()->button(5), Qt::LeftButton);
    }
    QVERIFY(!page()->imgList->isAutoScanner());
    IConfigureService::instance()->setScannerCertificatesMerge(0);
    QTest::mouseClick(page()->leftBar->button(8), Qt::LeftButton);
}

inline void initTestCase()
{
    IConfigureService::instance()->set(&ISettings::scannerCaptureSize, QSize(1600, 1200));
    IConfigureService::instance()->setScannerAutoPreview(false);
    IConfigureService::instance()->setScannerLeftRightPage(true);
    IConfigureService::instance()->setScannerRemoveWhitePage(false);
}

inline void cleanup()
{
    IConfigureService::instance()->set(&ISettings::scannerType, SCANNER_TYPE_MANUAL);
    appState().takePhoto = TakePhotoData();
    pipeline()->setBookFunctions(IImageTansformThread::BookFunctions::library());
    pagetest::switchPage(IBaseFrame::DOCUMENT);
    // The next function starts from a Document list nothing is still on its way to.
    QVERIFY(handOverLanded());
}

} // namespace scannerseriestest
