#pragma once

#include <QGraphicsRectItem>
#include <QImage>
#include <QPointF>
#include <QRegion>

class IBoard;
class IDeviceEventArgs;

// The live ink layer: a transparent raster over the whole board into which the stroke in
// progress is painted segment by segment, so that drawing costs the same however long the
// stroke grows. Image pixels and scene units coincide. Belongs to the slide's scene from its
// first show; GUI thread.
class IPathRenderWidget : public QGraphicsRectItem
{
public:
    IPathRenderWidget(IBoard *board, QGraphicsItem *parent = nullptr);
    ~IPathRenderWidget() override;
    // slot is set to null when the layer goes with its scene before its user.
    void setOwnerSlot(IPathRenderWidget **slot) { m_ownerSlot = slot; }

    // Showing takes the board's size at that moment, empties the drawn region and takes the
    // pen's opacity; hiding empties the image.
    virtual void setFrameVisible(const bool &visible);
    virtual void addMousePressed(const IDeviceEventArgs *args);
    virtual void addMouseMove(const IDeviceEventArgs *args);
    virtual void addMouseRelease(const IDeviceEventArgs *args);
    virtual QRegion drawnRegion() const { return m_drawnRegion; }
    // Paints the capsule from..to in the ink colour and repaints only its rectangle.
    virtual void drawPolygon(QPointF from, QPointF to);

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    const QImage &image() const { return m_image; }

private:
    QPointF scenePoint(const IDeviceEventArgs *args) const;

    bool m_firstShow = true;
    IBoard *m_board;
    IPathRenderWidget **m_ownerSlot = nullptr;
    QPointF m_lastPoint;
    QImage m_image;
    QRegion m_drawnRegion;
};
