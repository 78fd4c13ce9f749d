#pragma once

// Helpers of the Visualizer page tests: the page, its board, strokes and picture checks.

#include "../pagetest.h"

#include "board/iboard.h"
#include "camera/icamera.h"
#include "customui/kit/iitoolbutton.h"
#include "customui/utils/itimerwidget.h"
#include "customui/utils/iviewimglist.h"
#include "customui/visualizer/ivisualizer.h"
#include "customui/visualizer/ivisualizerleftbar.h"
#include "iglobals.h"
#include "iimagetansformthread.h"
#include "mainframe.h"
#include "platform/ideviceevents.h"
#include "service/iboardservice.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>

namespace vtest {

inline IVisualizer *page()
{
    return pagetest::frame()->visualizer();
}

// Shows the page with the default camera and waits for its pictures on the board.
inline bool openPage()
{
    if (g_page_token != IBaseFrame::VISUALIZER)
        pagetest::switchPage(IBaseFrame::VISUALIZER);
    page()->imgList->timerWidget()->setTickInterval(50);
    // A loaded machine can take a while for the first frames.
    if (!pagetest::waitForFrames(3, 20000))
        return false;
    QElapsedTimer clock;
    clock.start();
    while (page()->board->videoImageSize().width() <= 0 && clock.elapsed() < 5000)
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
    case 90: return QPoint(h - 1 - y, x);
    case 180: return QPoint(w - 1 - x, h - 1 - y);
    case 270: return QPoint(y, w - 1 - x);
    default: return QPoint(x, y);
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

} // namespace vtest
