#pragma once

#include "board/model/imodebase.h"

#include <QColor>
#include <QMap>
#include <QSet>

class IInkProxy;
class QGraphicsItem;

// Polygon-ink pencil: each device draws a chain of segments, gathered into one ink group on
// the slide at its release. Owned by the mode manager; GUI thread.
class IPencilMode : public IInkBaseMode
{
public:
    explicit IPencilMode(IBoard *board);
    ~IPencilMode() override;

    void switchOn() override;
    void switchOff() override;
    void deviceDown(IDeviceEventArgs *args) override;
    void deviceMove(IDeviceEventArgs *args) override;
    void deviceUp(IDeviceEventArgs *args) override;

    void moveTo(const QPointF &point, int id);
    void drawLineTo(const QPointF &point, double width, QColor color, bool replace, int id);
    QList<int> drawingDevices() const { return m_drawing; }

private:
    struct Stroke
    {
        IInkProxy *stroke = nullptr;
        QList<IPolygonInkElement *> segments;
        QSet<QGraphicsItem *> drawn;
        QSet<QGraphicsItem *> second;
        QList<QPointF> points;
        QPointF lastPoint;
        double lastWidth = -1.0;
    };

    double segmentWidth() const;
    void recolourCursor(const QColor &color);

    QMap<int, Stroke *> m_strokes;
    QList<int> m_drawing;
    QColor m_cursorColor;
};
