#pragma once

// Zoom helpers of the picture views that zoom and move by their view transform (the Document
// canvas, the Visualizer's comparison pane). GUI thread.

#include <QGraphicsView>
#include <QTransform>

#include <cmath>

// The zoom held by a view transform: |m11| when it scales, |m12| when it turns, else 1.
inline double viewZoom(const QTransform &t)
{
    switch (t.type()) {
    case QTransform::TxScale:
        return std::abs(t.m11());
    case QTransform::TxRotate:
        return std::abs(t.m12());
    default:
        return 1.0;
    }
}

// Scales the view's transform by factor so that the scene point under the view point at
// (viewport coordinates) stays under it.
inline void zoomViewAbout(QGraphicsView *view, QPoint at, double factor)
{
    const QPointF p0 = view->mapToScene(at);
    view->setTransform(view->transform().scale(factor, factor));
    const QPointF p1 = view->mapToScene(at);
    view->setTransform(view->transform().translate(p1.x() - p0.x(), p1.y() - p0.y()));
}
