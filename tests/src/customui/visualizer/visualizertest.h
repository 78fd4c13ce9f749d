#pragma once

// Helpers of the Visualizer page tests: the page, its board, strokes and picture checks.

#include "../../testtime.h"
#include "../pagetest.h"

#include "app/iappstate.h"
#include "board/iboard.h"
#include "board/iboardservice.h"
#include "camera/icamera.h"
#include "customui/components/itimerwidget.h"
#include "customui/components/iviewimglist.h"
#include "customui/visualizer/ivisualizer.h"
#include "customui/visualizer/ivisualizerleftbar.h"
#include "kit/iitoolbutton.h"
#include "pipeline/iimagetansformthread.h"
#include "platform/ideviceevents.h"
#include "shell/mainframe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QPolygonF>
#include <QSignalSpy>
#include <QTest>
#include <QtMath>

#include <cmath>
#include <cstdint>

namespace vtest {

inline IVisualizer *page()
{
    return pagetest::frame()->visualizer();
}

// Shows the page with the default camera and waits for its pictures on the board.
inline bool openPage()
{
    if (appState().pageToken != IBaseFrame::VISUALIZER)
        pagetest::switchPage(IBaseFrame::VISUALIZER);
    page()->imgList->timerWidget()->setTickInterval(50);
    // A loaded machine can take a while for the first frames.
    if (!pagetest::waitForFrames(3, kHangMs))
        return false;
    QElapsedTimer clock;
    clock.start();
    while (page()->board->videoImageSize().width() <= 0 && clock.elapsed() < kHangMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return page()->board->videoImageSize().width() > 0;
}

inline void leavePage()
{
    pagetest::switchPage(IBaseFrame::DOCUMENT);
}

inline bool isGreen(QRgb c)
{
    return qGreen(c) > 120 && qGreen(c) > qRed(c) + 60 && qGreen(c) > qBlue(c) + 60;
}

// Sends a left-button drag through the board's viewport, in steps.
inline void drag(IBoard *board, QPoint from, QPoint to)
{
    QWidget *view = board->viewport();
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
    const int steps = 12;
    for (int i = 1; i <= steps; ++i) {
        const QPoint p = from + (to - from) * i / steps;
        QMouseEvent move(QEvent::MouseMove, p, view->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view, &move);
    }
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, to);
}

// Where the view point v lands in the saved picture of a frame of size frame, rotated by
// rotation as the capture does.
inline QPoint pictureAt(IBoard *board, QPoint v, QSize frame, int rotation)
{
    const QRectF rect = board->videoEleBoundingRect();
    const QPointF s = board->mapToScene(v);
    const double fx = (s.x() - rect.left()) * frame.width() / rect.width();
    const double fy = (s.y() - rect.top()) * frame.height() / rect.height();
    const int x = int(fx), y = int(fy), w = frame.width(), h = frame.height();
    switch (rotation) {
    case 90:
        return QPoint(h - 1 - y, x);
    case 180:
        return QPoint(w - 1 - x, h - 1 - y);
    case 270:
        return QPoint(y, w - 1 - x);
    default:
        return QPoint(x, y);
    }
}

// A complete JPEG: FF D8 at the start, FF D9 at the end.
inline bool isCompleteJpeg(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    return bytes.size() > 4 && bytes.startsWith("\xFF\xD8") && bytes.endsWith("\xFF\xD9");
}

// The frame number the synthetic camera writes in its band: 16 cells, most significant first,
// from 70 % of the width, across the middle of the bottom 12 %.
inline std::int64_t frameNumber(const QImage &f)
{
    const int y = int(f.height() * 0.88) + (f.height() - int(f.height() * 0.88)) / 2;
    const int left = f.width() * 7 / 10, cell = (f.width() - left) / 16;
    std::int64_t n = 0;
    for (int i = 0; i < 16; ++i)
        n = n * 2 + (qGray(f.pixel(left + i * cell + cell / 2, y)) > 128 ? 1 : 0);
    return n;
}

// The orange of the camera's detection outline.
inline bool isOutline(QRgb c)
{
    return qRed(c) > 190 && qGreen(c) > 90 && qGreen(c) < 175 && qBlue(c) < 70;
}

// Corners (top left, top right, bottom left, bottom right) in a 1920x1080 view of an A4 sheet
// (210 x 297 mm) 650 mm before a camera of focal length 1400 px whose axis meets the view's
// centre, its top tilted away by tilt degrees and turned by turn degrees on the desk.
inline QPolygonF a4InView(double tilt, double turn)
{
    const double f = 1400.0, distance = 650.0, up = -45.0; // page centre above the axis, mm
    const double t = qDegreesToRadians(tilt), r = qDegreesToRadians(turn);
    QPolygonF quad;
    for (const QPointF p : { QPointF(-105, -148.5), QPointF(105, -148.5), QPointF(-105, 148.5),
                             QPointF(105, 148.5) }) {
        const double x = p.x() * std::cos(r) - p.y() * std::sin(r);
        const double y = p.x() * std::sin(r) + p.y() * std::cos(r);
        const double z = distance - y * std::sin(t);
        quad << QPointF(960.0 + f * x / z, 540.0 + f * (up + y * std::cos(t)) / z);
    }
    return quad;
}

} // namespace vtest
