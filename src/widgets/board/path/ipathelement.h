#pragma once

#include "board/item/ielement.h"

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPen>
#include <QRegion>
#include <QVector>

// Base of every vector annotation (pencil strokes, path figures, text outlines). Painted
// clipped to its source region minus its erase region, so erasing never rebuilds the path.
// Item coordinates equal scene coordinates. Owned by its slide's scene; GUI thread.
//
// Raster paints blit a picture of the element kept at item resolution (what Qt's item
// coordinate cache would keep), drawn once with the painter's pen and brush. Erasing clears
// the erased pixels in that picture instead of drawing the element again, so an erase step
// across many strokes costs a blit per stroke.
class IPathElement : public IAbstractPathElement
{
public:
    enum { Type = UserType + 15 };

    explicit IPathElement(QGraphicsItem *parent = nullptr);
    IPathElement(const QPainterPath &path, QGraphicsItem *parent = nullptr);
    ~IPathElement() override;

    // On by default; off, every paint draws the path.
    void setPictureCacheEnabled(bool enabled);
    bool isPictureCacheEnabled() const { return m_cacheEnabled; }
    // Whether a picture is kept now (for tests).
    bool hasCachedPicture() const { return !m_cache.isNull(); }

    virtual int pathKind() const { return m_pathKind; }
    virtual void setPathKind(int kind) { m_pathKind = kind; }
    virtual void setElementPen(const QPen &pen) { m_elementPen = pen; }
    virtual QPen elementPen() const { return m_elementPen; }
    virtual void setLineStyle(int style) { m_lineStyle = style; }
    virtual int lineStyle() const { return m_lineStyle; }
    virtual void setElementBrush(const QBrush &brush) { m_elementBrush = brush; }
    virtual QBrush elementBrush() const { return m_elementBrush; }
    virtual void setColor(const QColor &color) { m_color = color; }
    virtual QColor color() const { return m_color; }
    virtual void setBackgroundColor(const QColor &color) { m_backgroundColor = color; }
    virtual QColor backgroundColor() const { return m_backgroundColor; }
    virtual void setThickness(int thickness);
    virtual int thickness() const { return m_thickness; }
    virtual void setAlpha(int alpha) { m_alpha = alpha; }
    virtual int alpha() const { return m_alpha; }
    virtual void addErasePoint(const QPointF &p) { m_erasePoints.append(p); }
    virtual void addErasePoints(const QVector<QPointF> &points) { m_erasePoints = points; }
    virtual QVector<QPointF> erasePoints() const { return m_erasePoints; }
    // Adds region to the erased area; true when the source region is wholly erased (the
    // caller then removes the element).
    virtual bool addEraseRegion(const QRegion &region);
    virtual void setEraseRegion(const QRegion &region);
    virtual QRegion eraseRegion() const { return m_eraseRegion; }
    virtual void setSourceRegion(const QRegion &region);
    // The bounding rectangle's region once, when no maker set one.
    virtual QRegion sourceRegion();
    virtual IElement *deepCopy() const override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    int type() const override { return Type; }
    void copyItemParameters(IElement *other) const override;

protected:
    // Selectable as an element, yet never selected: the Move tool treats path elements as empty
    // board, and the scene's own click selection must not pick them either.
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    // Clips to the visible region and draws path (the element's path or a part of it).
    // exposed (item coordinates) limits the clip to the part being repainted.
    void drawClipped(QPainter *painter, const QPainterPath &path, const QRectF &exposed);
    // Blits the kept picture of the element (drawn first when the painter's pen, brush, the
    // path, the bounds or the regions changed) limited to exposed; false when the painter or
    // the size allows no picture and the caller draws.
    bool drawFromCache(QPainter *painter, const QRectF &exposed);
    // The source region less the erased one, cut to exposed (item coordinates) when given.
    QRegion visibleRegion(const QRectF &exposed);
    // The colour with its alpha replaced by alpha() (above 255 counts as 255).
    QColor paintColor() const;
    void ensureSourceRegion();
    // A new id, selectable, not movable: what every maker of a path element does.
    void initialiseMade(int kind);

private:
    void construct();
    void releaseCache();

    QPen m_elementPen;
    QBrush m_elementBrush = Qt::NoBrush;
    int m_alpha = 255;
    QColor m_color;
    QColor m_backgroundColor;
    int m_thickness = 0;
    int m_lineStyle = Qt::SolidLine;
    int m_pathKind = 0;
    QRegion m_sourceRegion;
    QRegion m_eraseRegion;
    QVector<QPointF> m_erasePoints;

    bool m_cacheEnabled = true;
    QImage m_cache;
    // Item rectangle of the picture's pixels; what it was drawn with.
    QRect m_cacheRect;
    QPen m_cachePen;
    QBrush m_cacheBrush;
    QPainterPath m_cachePath;
    QRegion m_cacheSource;
    bool m_cacheAntialiased = true;
};
