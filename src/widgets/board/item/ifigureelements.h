/*
 * Gives the board its drawable figures: shapes spanned by a dragged rectangle, regular polygons
 * and a wave line, with static helpers that draw solids. Rectangle figures share m_rect and their
 * base's code, and a concrete class adds its type, paint() and create(). A class overrides bounds,
 * shape or copying where the common rectangle does not fit or where it holds more state. The
 * polygon and the wave sit directly on IFigureElement, work from points and keep their outline in
 * the inherited m_path. The wave's path has to be rebuilt after its points change and before it is
 * drawn.
 */
#pragma once

#include "board/item/ifigureelement.h"

#include <QVector>

// Figures kept as a geometry rectangle whose x, y are the item position and whose extents may
// be negative while dragged up or left.
class IRectFigureElement : public IFigureElement
{
public:
    using IFigureElement::IFigureElement;
    // Circle and ellipse override this, as they hold radii beside m_rect. Change the rectangle
    // through this setter: writing m_rect directly would bypass their versions.
    virtual void setRect(const QRectF &rect);
    QRectF rect() const { return m_rect; }
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void copyItemParameters(IElement *target) const override;
    IElement *deepCopy() const override;

protected:
    // (min(0, w), min(0, h), |w|, |h|), each truncated to int.
    QRect normalisedRect() const;
    // Both extents have to be 0. A flat drag of 40 x 0 is therefore not empty, and the solid
    // figures still draw it.
    bool isEmptyDrag() const { return m_rect.width() == 0 && m_rect.height() == 0; }
    // Supplies a parentless object of the concrete class in its default state; what the source
    // holds reaches it through copyItemParameters(). A class derived from a concrete figure must
    // override this again, or it would produce its parent's type.
    virtual IRectFigureElement *create() const = 0;
    // The signs of the extents tell the drag direction. In item coordinates the figure starts at
    // (min(0, w), min(0, h)), so a width of -30 covers x from -30 to 0.
    QRectF m_rect;
};

// Generates a figure that needs no state or bounds of its own. The second argument is an
// enumerator of ZK_IBOARD_ENUM without its scope. paint() is only declared here, so a new use of
// the macro also needs a definition of Name::paint() in a source file, or the program does not
// link.
#define I_FIGURE_CLASS(Name, FigureTypeValue)                                                      \
    class Name : public IRectFigureElement                                                         \
    {                                                                                              \
    public:                                                                                        \
        explicit Name(QGraphicsItem *parent = nullptr)                                             \
            : IRectFigureElement(parent)                                                           \
        {                                                                                          \
            m_figureType = ZK_IBOARD_ENUM::FigureTypeValue;                                        \
        }                                                                                          \
        void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,                      \
                   QWidget *widget) override;                                                      \
                                                                                                   \
    protected:                                                                                     \
        IRectFigureElement *create() const override { return new Name; }                           \
    };

I_FIGURE_CLASS(IParallelQuadrilateralFigureElement, FIGURE_PARALLELOGRAM)
I_FIGURE_CLASS(IIsoscelesTriangleFigureElement, FIGURE_ISOSCELES_TRIANGLE)
I_FIGURE_CLASS(ICubeFigureElement, FIGURE_CUBE)
I_FIGURE_CLASS(ICylinderFigureElement, FIGURE_CYLINDER)
I_FIGURE_CLASS(IDihedralFigureElement, FIGURE_DIHEDRAL)
I_FIGURE_CLASS(IHemisphereFigureElement, FIGURE_HEMISPHERE)

class IRectangleFigureElement : public IRectFigureElement
{
public:
    explicit IRectangleFigureElement(QGraphicsItem *parent = nullptr);
    bool hasInCircle() const { return false; }
    bool hasOutCircle() const { return false; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;

protected:
    IRectFigureElement *create() const override { return new IRectangleFigureElement; }
};

class IStarFigureElement : public IRectFigureElement
{
public:
    explicit IStarFigureElement(QGraphicsItem *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;
    // count points on the ellipse in (0, 0, w, h), stretched to span it exactly.
    static QVector<QPointF> getVertexPoints(double w, double h, int count);
    // Intersection of the lines through a, b and through c, d.
    static QPointF getIntersection(QPointF a, QPointF b, QPointF c, QPointF d);

protected:
    IRectFigureElement *create() const override { return new IStarFigureElement; }
};

class IConeFigureElement : public IRectFigureElement
{
public:
    explicit IConeFigureElement(QGraphicsItem *parent = nullptr);
    // Turns on the dash-dotted height and base lines that DrawCone() adds; they are off in a new
    // element.
    void setDrawFlagLine(bool on);
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;
    // Needed because create() returns a cone with the flag off; without this override a copy would
    // lose the lines.
    void copyItemParameters(IElement *target) const override;

protected:
    IRectFigureElement *create() const override { return new IConeFigureElement; }

private:
    bool m_flagLine = false;
};

// Not integer: drawn and bounded by the exact drag extent.
class ITriangularPyramidFigureElement : public IRectFigureElement
{
public:
    explicit ITriangularPyramidFigureElement(QGraphicsItem *parent = nullptr);
    // Bounds taken from normalisedRect() could fall almost a pixel short of a figure painted at
    // its exact extent: 30.9 becomes 30.
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;

protected:
    IRectFigureElement *create() const override { return new ITriangularPyramidFigureElement; }
};

// A sphere in the square of the larger extent, with its red brush.
class IBallFigureElement : public IRectFigureElement
{
public:
    explicit IBallFigureElement(QGraphicsItem *parent = nullptr);
    // Covers the square of the larger extent, which reaches past the dragged rectangle unless both
    // extents are equal in size.
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;

protected:
    IRectFigureElement *create() const override { return new IBallFigureElement; }
};

class ICircleFigureElement : public IRectFigureElement
{
public:
    explicit ICircleFigureElement(QGraphicsItem *parent = nullptr);
    void setRect(const QRectF &rect) override;
    void setRaidus(double radius);
    double radius() const { return m_radius; }
    // Takes pos() as the top-left corner of the circle's square: at (100, 50) with radius 20 the
    // centre is (120, 70).
    QPointF center() const { return pos() + QPointF(m_radius, m_radius); }
    QRectF circleRect() const;
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;
    void copyItemParameters(IElement *target) const override;

protected:
    IRectFigureElement *create() const override { return new ICircleFigureElement; }

private:
    QRectF paintRect() const;
    double m_radius = 0;
    bool m_negativeX = false;
    bool m_negativeY = false;
};

class IEllipseFigureElement : public IRectFigureElement
{
public:
    explicit IEllipseFigureElement(QGraphicsItem *parent = nullptr);
    void setRect(const QRectF &rect) override;
    void setRadiusX(double radius);
    void setRadiusY(double radius);
    double radiusX() const { return m_rx; }
    double radiusY() const { return m_ry; }
    QPointF center() const { return pos() + QPointF(m_rx, m_ry); }
    // In parent coordinates, since it starts at pos(). Radii 30 and 10 at (5, 5) give (5, 5, 60,
    // 20), with the centre at (35, 15).
    QRectF ellipseRect() const { return QRectF(pos(), QSizeF(2 * m_rx, 2 * m_ry)); }
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;
    void copyItemParameters(IElement *target) const override;

protected:
    IRectFigureElement *create() const override { return new IEllipseFigureElement; }

private:
    QRectF paintRect() const;
    double m_rx = 0;
    double m_ry = 0;
};

// A regular polygon of 3, 5, 6 or 8 vertices in the largest square between the start and the
// drag point, anchored at the start.
class IVerticsPolygonFigureElement : public IFigureElement
{
public:
    IVerticsPolygonFigureElement(int count, QPointF ignored = QPointF(),
                                 QGraphicsItem *parent = nullptr);
    void setStartPoint(const QPointF &point);
    void updatePath(const QPointF &point);
    virtual void addPoint(const QPointF &point);
    void setFigureType(int count);
    void createVerticsPolygonFigure();
    QPointF correctStartPoint() const;
    QPointF startPoint() const { return m_start; }
    QPointF lastPoint() const { return m_last; }
    QPointF centre() const { return m_centre; }
    double radius() const { return m_radius; }
    QPainterPath path() const { return m_path; }
    int vertexCount() const { return m_count; }

    QRectF boundingRect() const override;
    // The hit area is the interior of the outline itself, without the width of the pen.
    QPainterPath shape() const override { return m_path; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;
    void copyItemParameters(IElement *target) const override;
    IElement *deepCopy() const override;

private:
    int m_count;
    QVector<QPointF> m_unit;
    QPointF m_start;
    QPointF m_itemStart;
    QPointF m_centre;
    double m_radius = 0;
    QPointF m_last;
};

// A wave along the line from start to end (scene points); periods of four wave widths.
class IWaveLineFigureElement : public IFigureElement
{
public:
    explicit IWaveLineFigureElement(QGraphicsItem *parent = nullptr);
    void setLine(const QPointF &start, const QPointF &end);
    // Stores the point without rebuilding the path or announcing a geometry change. Call
    // setEndPoint() afterwards, which does both and builds from the two points.
    void setStartPoint(const QPointF &point) { m_start = point; }
    void setEndPoint(const QPointF &point);
    QPointF startPoint() const { return m_start; }
    QPointF endPoint() const { return m_end; }
    // Sets the wave width to the same value, so a different width chosen with setWaveWidth() must
    // be set again afterwards.
    void setThicness(double thickness) override;
    void setWaveWidth(double width);
    double waveWidth() const { return m_waveWidth; }
    void createWavePath();
    void drawWave(QPainter *painter);
    QPainterPath path() const { return m_path; }
    // These three sizes follow the wave width; at the default of 5 they are 10, 11.4 and 10.
    double getHDistance() const { return 2 * m_waveWidth; }
    double getVDistance() const { return 2.28 * m_waveWidth; }
    double getMinimumWidth() const { return 2 * m_waveWidth; }
    // Number of periods of the last build.
    int periodCount() const { return m_periods; }

    // The wave is defined by two points and a width rather than by a rectangle, so the four corner
    // handles are turned off.
    bool hasTopLeftHandle() override { return false; }
    bool hasTopRightHandle() override { return false; }
    bool hasBottomRightHandle() override { return false; }
    bool hasBottomLeftHandle() override { return false; }
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;
    void copyItemParameters(IElement *target) const override;
    IElement *deepCopy() const override;

private:
    // An end within 1e-12 of the origin counts as not set: no path is built and the bounds are
    // empty.
    QPointF m_start;
    QPointF m_end;
    // A quarter of a period: 5 gives periods of 20. Below 0.25 no path is built.
    double m_waveWidth = 5.0;
    // Stays 0 when the last build gave no path.
    int m_periods = 0;
};

// Drawing helpers of the solid figures.
class IFigure3DContext
{
public:
    // The helpers use the painter's current pen for solid edges and a dashed copy of it for hidden
    // ones, so the caller sets the style first.
    static void DrawCube(QPainter *painter, const QRectF &r);
    static void DrawCylinder(QPainter *painter, const QRectF &r);
    static void DrawCone(QPainter *painter, const QRectF &r, bool flagLine);
    static void DrawHemisphere(QPainter *painter, const QRectF &r);
    static void DrawRoundpillars(QPainter *painter, const QRectF &r);
};

class IFakePainter
{
public:
    using SweepDiretction = int; // 1 counter-clockwise, anything else clockwise
    // p is the leftmost point of the ellipse; s holds its full width but only half its height. The
    // arc starts at the rightmost point and runs for angle degrees.
    static void ArcTo(QPainter *painter, QPointF p, QSizeF s, double angle, SweepDiretction dir);
    static void ArcDashTo(QPainter *painter, QPointF p, QSizeF s, double angle,
                          SweepDiretction dir);
    static void DrawDashLine(QPainter *painter, QPointF a, QPointF b);
};
