#pragma once

#include "board/item/ielement.h"

#include <QColor>
#include <QLineF>
#include <QPolygonF>

class IInkElement;
class IInkProxy;

// The filled outline of a stroke segment of the given width, with semicircular caps; a segment
// of zero length gives a disc of diameter width.
QPolygonF Q_LINE_TO_POLYGON(const QLineF &line, const double &width);

// One segment of polygon ink: its outline filled with the ink colour or an ink image.
class IPolygonInkElement : public IAbstractPolygonInkElement
{
public:
    enum { Type = UserType + 1 };

    explicit IPolygonInkElement(QGraphicsItem *parent = nullptr);
    IPolygonInkElement(const QPolygonF &polygon, QGraphicsItem *parent = nullptr);
    // The outline of line at width, without parent.
    IPolygonInkElement(const QLineF &line, double width);
    // As above, with both record flags and a new stroke holding only this segment.
    IPolygonInkElement(const QLineF &line, double width, bool translucent, bool recordFlag);
    ~IPolygonInkElement() override;

    int type() const override { return Type; }
    // Opaque colours fill without pen; translucent ones use a transparent pen.
    void setColor(const QColor &color);
    void setPixmap(const QPixmap &pixmap);
    QColor color() const { return m_color; }
    QLineF rawLine() const { return m_rawLine; }
    double rawWidth() const { return m_rawWidth; }
    bool isTranslucent() const { return m_translucent; }
    IElement *deepCopy() const override;
    // Onto another segment only: pen, flags, colour, raw line and width, a stroke of its own,
    // transform, layer, image and its texture.
    void copyItemParameters(IElement *target) const override;

    // Leaves the current stroke, then joins stroke (may be null).
    void setInkProxy(IInkProxy *stroke);
    // Leaves the stroke; a stroke left empty is deleted.
    void clearStroke();
    IInkProxy *inkProxy() const { return m_stroke; }
    IInkElement *inkElement() const { return m_inkElement; }
    void setInkElement(IInkElement *group) { m_inkElement = group; }
    QString getImagePath() const { return m_imagePath; }
    QString getImagePathID() const { return m_imageName; }
    void setImage(const QString &path, const QString &name)
    {
        m_imagePath = path;
        m_imageName = name;
    }
    bool recordFlag() const { return m_recordFlag; }
    void setRawWidth(double width) { m_rawWidth = width; }
    // Clears the record flag.
    void setPolygon(const QPolygonF &polygon);
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    // "x1,y1,x2,y2,translucent,record,width,#aarrggbb;", numbers at six significant digits.
    QString getContent() const;

private:
    IInkProxy *m_stroke = nullptr;
    IInkElement *m_inkElement = nullptr;
    bool m_translucent = false;
    bool m_recordFlag = false;
    QString m_imagePath;
    QString m_imageName;
    QLineF m_rawLine;
    double m_rawWidth = 0;
    QColor m_color;
};

// The segments of one stroke; owns none of them.
class IInkProxy
{
public:
    virtual ~IInkProxy() = default;
    // Listed once, last.
    void addPolygon(IPolygonInkElement *segment);
    void remove(IPolygonInkElement *segment) { m_segments.removeOne(segment); }
    QList<IPolygonInkElement *> polygons() const { return m_segments; }
    void clear() { m_segments.clear(); }
    bool hasAlpha() const;
    IInkProxy *deepCopy() const { return new IInkProxy; }

private:
    QList<IPolygonInkElement *> m_segments;
};

// Cuts each earlier outline out of segment where the bounding rectangles meet, so that the
// translucent segments of one stroke do not darken each other.
void subtractEarlierSegments(IPolygonInkElement *segment,
                             const QList<IPolygonInkElement *> &earlier);
