#pragma once

// Pieces of the whiteboard periphery tests: device events for a mode at view points, and the
// scene as a picture.

#include "board/iboard.h"
#include "board/model/imodebase.h"

#include <QGraphicsScene>
#include <QMouseEvent>
#include <QPainter>

enum class Step { Down, Move, Up };

// Sends one mouse step of device id to mode at the view point p.
inline void send(IModeBase &mode, Step step, const QPointF &p, int id = 175,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QEvent::Type type = step == Step::Down ? QEvent::MouseButtonPress
        : step == Step::Move                     ? QEvent::MouseMove
                                                 : QEvent::MouseButtonRelease;
    QMouseEvent event(type, p, Qt::LeftButton, Qt::LeftButton, modifiers);
    IDeviceEventArgs args(ISlidePoint(p.x(), p.y()), &event, id);
    if (step == Step::Down)
        mode.deviceDown(&args);
    else if (step == Step::Move)
        mode.deviceMove(&args);
    else
        mode.deviceUp(&args);
}

// A press at from, moves along the way to to (steps of at most 4 units), release at to.
inline void drag(IModeBase &mode, const QPointF &from, const QPointF &to, int id = 175)
{
    send(mode, Step::Down, from, id);
    const int n = qMax(1, int(QLineF(from, to).length() / 4));
    for (int i = 1; i <= n; ++i)
        send(mode, Step::Move, from + (to - from) * (double(i) / n), id);
    send(mode, Step::Up, to, id);
}

// The view point of a scene point (the board's view transform inverted).
inline QPointF viewOf(IBoard *board, const QPointF &scenePoint)
{
    return board->viewportTransform().map(scenePoint);
}

// Renders rect of scene onto a white ARGB picture of the same size (one pixel per unit).
inline QImage renderScene(QGraphicsScene *scene, const QRectF &rect,
                          const QColor &background = Qt::white)
{
    QImage img(rect.size().toSize(), QImage::Format_ARGB32);
    img.fill(background);
    QPainter p(&img);
    scene->render(&p, QRectF(QPointF(0, 0), rect.size()), rect);
    return img;
}
