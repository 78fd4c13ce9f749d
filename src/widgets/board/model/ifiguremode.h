#pragma once

#include "board/iboardenum.h"
#include "board/model/imodebase.h"

#include <QRectF>

class IFigureElement;
class QGraphicsItem;

// Draws one figure element per press, drag and release on the current slide; figure types
// without a class draw nothing. Owned by the mode manager; GUI thread.
class IFigureMode : public IMode
{
public:
    explicit IFigureMode(IBoard *board);

    void setFigureType(ZK_IBOARD_ENUM::FigureType type);
    ZK_IBOARD_ENUM::FigureType figureType() const { return m_figureType; }
    int vertexCount() const { return m_vertexCount; }
    IFigureElement *currentFigure() const { return m_figure; }

    void switchOn() override;
    void switchOff() override;
    void deviceDown(IDeviceEventArgs *args) override;
    void deviceMove(IDeviceEventArgs *args) override;
    void deviceUp(IDeviceEventArgs *args) override;

    // The figure of the current type (null when the type has none), made current.
    IFigureElement *createGeometry();
    // Negative extents turned positive; a zero extent leaves the rectangle as it is.
    static QRectF reverseRect(const QRectF &rect);
    // The cursor picture of type, empty when the cursor stays.
    static QString cursorOf(ZK_IBOARD_ENUM::FigureType type);

private:
    QPointF scenePoint(IDeviceEventArgs *args) const;

    IFigureElement *m_figure = nullptr;
    bool m_pressed = false;
    bool m_moved = false;
    ZK_IBOARD_ENUM::FigureType m_figureType = ZK_IBOARD_ENUM::FigureType(16);
    int m_vertexCount = 3;
};

// Mirrors item in place about its scene bounding rectangle's centre.
void flip(QGraphicsItem *item, Qt::Orientation orientation);
