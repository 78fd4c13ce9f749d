#pragma once

// Helpers of the Scanner capture tests: the book spreads under the scanner (canned, real text,
// under the lasers), boxes dragged on the view, the file counter; the fixture.

#include "../../pipeline/gatedbook.h"
#include "../../testtime.h"
#include "scannertest.h"

#include "bookscene.h"
#include "laserscene.h"

#include "board/iboard.h"
#include "board/item/ipixmapitem.h"
#include "camera/synthetic/isyntheticcamera.h"
#include "customui/components/iautopreviewframe.h"
#include "customui/components/iviewimglist.h"
#include "customui/scanner/iscannerbars.h"
#include "kit/iitoolbutton.h"
#include "service/iconfigureservice.h"

#include <QImageReader>
#include <QLabel>
#include <QScopeGuard>

#include <algorithm>
#include <memory>

namespace scannercapturetest {

using namespace scannertest;

// The spread under the book scanner, drawn once: 1600x1200, a turned book on a dark desk,
// its foot clear of the camera's band along the bottom (a book a little larger runs on under
// the band, which hides the edge its pages are flattened by: it is refused).
inline QString spreadFolder()
{
    static QString folder;
    if (folder.isEmpty()) {
        folder = pagetest::home() + QStringLiteral("/spread");
        bookscene::Options o;
        o.photo = cv::Size(1600, 1200);
        o.rotation = 1.5;
        o.seed = 7;
        o.pageSize = 0.98;
        writeScene(folder, bookscene::make(o).photo, QStringLiteral("spread.jpg"));
    }
    return folder;
}

inline QString bookRow(const QString &extra = QString())
{
    return QStringLiteral("scene=folder\nfolder=%1\n").arg(spreadFolder()) + extra;
}

// A spread of real text under the lasers of machine type 0, drawn once: the photo (lasers
// off, 3264 columns), and beside it the view with the four laser lines lit (the machine's
// working size), which the camera shows while its laser is on ("<name>.laser.jpg").
inline QString laserSpreadFolder()
{
    static QString folder;
    if (folder.isEmpty()) {
        folder = pagetest::home() + QStringLiteral("/laser-spread");
        laserscene::Options o;
        o.machineType = 0;
        o.seed = 500;
        o.tiltDegrees = 0.0f;
        o.printByArc = true;
        o.realText = true;
        // Lines as wide as a real laser's on the page: the page's 1600x1200 frames keep them.
        o.stripeSigma = 3.2;
        o.photoScale = laserscene::photoScaleFor(0, 3264);
        const laserscene::Scene scene = laserscene::render(o);
        // As the camera sees them before its lamp brightens them by a fifth.
        cv::Mat photo;
        cv::Mat laser;
        scene.photo.convertTo(photo, -1, 1.0 / 1.2);
        scene.laser.convertTo(laser, -1, 1.0 / 1.2);
        writeScene(folder, photo, QStringLiteral("spread.jpg"));
        writeScene(folder, laser, QStringLiteral("spread.laser.jpg"));
    }
    return folder;
}

// Canned book results: both halves of the still (the left one empty when asked), the
// blank-page verdicts given.
IImageTansformThread::BookFunctions inline canned(int leftBlank, int rightBlank,
                                                  QList<cv::Mat> *laserInputs = nullptr,
                                                  bool emptyLeft = false)
{
    IImageTansformThread::BookFunctions f;
    auto pages = [leftBlank, rightBlank, emptyLeft](cv::Mat still, cv::Mat &whole, cv::Mat &left,
                                                    cv::Mat &right, int *info) {
        whole = still.clone();
        if (!emptyLeft)
            left = still(cv::Rect(0, 0, still.cols / 2, still.rows)).clone();
        right = still(cv::Rect(still.cols / 2, 0, still.cols / 2, still.rows)).clone();
        info[0] = leftBlank;
        info[1] = rightBlank;
        return 0;
    };
    f.noLaser
        = [pages](cv::Mat still, cv::Mat &whole, cv::Mat &left, cv::Mat &right, int, int *info, int,
                  int, int) { return pages(still, whole, left, right, info); };
    f.withLaser
        = [pages, laserInputs](cv::Mat still, cv::Mat plain, cv::Mat laser, cv::Mat &whole,
                               cv::Mat &left, cv::Mat &right, int, int *info, int, int, int) {
              if (laserInputs)
                  *laserInputs = { plain.clone(), laser.clone() };
              return pages(still, whole, left, right, info);
          };
    return f;
}

// Share of strongly red pixels above the synthetic camera's band at the bottom.
inline double redShare(const cv::Mat &frame)
{
    const cv::Mat bgr = frame(cv::Rect(0, 0, frame.cols, frame.rows * 4 / 5));
    std::vector<cv::Mat> c;
    cv::split(bgr, c);
    cv::Mat red = (c[2] > 150) & (c[1] < 90) & (c[0] < 90);
    return double(cv::countNonZero(red)) / double(bgr.total());
}

inline void dragBox(QWidget *view, const QRect &r)
{
    auto send
        = [view](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
              QMouseEvent event(type, at, view->mapToGlobal(at), button, held, Qt::NoModifier);
              QApplication::sendEvent(view, &event);
          };
    send(QEvent::MouseButtonPress, r.topLeft(), Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, r.center(), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, r.bottomRight() + QPoint(1, 1), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, r.bottomRight() + QPoint(1, 1), Qt::LeftButton, Qt::NoButton);
}

inline int counter()
{
    return IConfigureService::instance()->fileCurrentNum();
}

inline void initTestCase()
{
    IConfigureService::instance()->set(&ISettings::scannerCaptureSize, QSize(1600, 1200));
    IConfigureService::instance()->set(&ISettings::scannerType, SCANNER_TYPE_MANUAL);
    IConfigureService::instance()->setScannerAutoPreview(false);
    IConfigureService::instance()->setScannerColorMode(IColorMode(0));
}

inline void init()
{
    pagetest::clearToast();
    IConfigureService::instance()->set(&ISettings::scannerCaptureSize, QSize(1600, 1200));
}

inline void cleanup()
{
    pipeline()->setBookFunctions(IImageTansformThread::BookFunctions::library());
    pagetest::switchPage(IBaseFrame::DOCUMENT);
}

} // namespace scannercapturetest
