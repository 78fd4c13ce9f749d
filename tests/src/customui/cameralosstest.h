#pragma once

// Helpers of the tests of the capture pages on a camera that is lost, silent or cannot be
// opened: the pages, their notices, the synthetic camera's failures and the files taken.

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

namespace cameraloss {

// A camera every capture page opens (the Scanner page only opens scanners), in one small mode:
// what these tests check depends on frame counts and clocks, not on the picture size.
const QString kRow = QStringLiteral("name=Camera\nscanner=true\nmodes=MJPG 1280x720@15\n");

struct Page
{
    IBaseFrame *widget = nullptr;
    IViewImglist *strip = nullptr;
    int take = -1; // Take Pictures
};

// After each test: no answer left waiting for a dialog, the File Processing page shown and
// the one camera of kRow plugged in.
inline void cleanup()
{
    pagetest::dropAnswers();
    pagetest::switchPage(IBaseFrame::DOCUMENT);
    pagetest::setCameras({ { QStringLiteral("a"), kRow } });
}

inline Page pageOf(int token)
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

inline QLabel *notice(const Page &page)
{
    return page.widget->findChild<QLabel *>(QStringLiteral("cameraNotice"));
}

inline bool noticeShows(const Page &page, const QString &text)
{
    const QLabel *label = notice(page);
    return label && label->isVisible() && label->text().contains(text);
}

using pagetest::filesIn;

inline QString useFolder(const QString &scenario)
{
    const QString folder = pagetest::scenarioFolder(QStringLiteral("cameraloss"), scenario);
    IConfigureService::instance()->set(&ISettings::photoPath, folder + QLatin1Char('/'));
    IConfigureService::instance()->set(&ISettings::createFolderByDate, false);
    return folder;
}

// Shows token on a camera of keys; the first result of the camera's open.
inline int openOn(int token, const QString &keys)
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
inline bool waitForCode(int code, int timeoutMs, const QSignalSpy *earlier = nullptr)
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
inline bool settled()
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
inline QList<QRect> shownLabels()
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

inline bool stalled()
{
    const QStringList journal = SyntheticCameras::journal();
    return std::any_of(journal.begin(), journal.end(), [](const QString &line) {
        return line.endsWith(QLatin1String(" stalled"));
    });
}

// The watchdog restarted a stream that stalled: the camera is silent, its loss not reported
// yet (that takes another watchdog period).
inline bool restartedAfterStall(int &eventsAtStall)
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
inline bool allPicturesDiffer(const QString &folder)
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

inline void doCapture(int token, bool timed)
{
    MainFrame *frame = pagetest::frame();
    if (token == IBaseFrame::VISUALIZER)
        frame->visualizer()->doCaptureImage(timed);
    else if (token == IBaseFrame::SCANNER)
        frame->scanner()->doCaptureImage(timed);
    else
        frame->doccamera()->doCaptureImage(timed);
}

inline void startContinuous(int token)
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
inline void pagesAndFailures()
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

} // namespace cameraloss
