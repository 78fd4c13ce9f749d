/*
 * Turns one press, drag and release into a figure on the current slide. deviceDown has
 * createGeometry build the figure into m_figure and adds it to the slide, deviceMove stretches it
 * towards the pointer, and deviceUp lets go of it, straightens negative extents and either
 * announces or destroys it. The steps branch on the number in m_figureType and cast m_figure
 * accordingly, so the type has to stay the same from press to release.
 */
#include "board/model/ifiguremode.h"

#include "board/iboard.h"
#include "board/iboardstate.h"
#include "board/islide.h"
#include "board/item/ifigureelements.h"
#include "board/model/iremoveelement.h"

#include <cmath>

using namespace ZK_IBOARD_ENUM;

namespace {

bool isLineType(int t)
{
    // The bounds match the ten rows of lineLookOf; a wider range would read past that table.
    return t >= 1 && t <= 10;
}

bool isRectType(int t)
{
    // Types handled through IRectFigureElement. Type 15 is handled that way too but tested
    // separately, as deviceDown cuts its corner to whole numbers.
    return t == 17 || t == 18 || t == 23 || (t >= 24 && t <= 26) || (t >= 28 && t <= 31);
}

bool isPolygonType(int t)
{
    return t >= 19 && t <= 22;
}

// Line style, start arrow and end arrow of the line types 1 to 10.
struct LineLook
{
    IFigureElement::LineStyle style;
    ILineFigureElement::ArrowType start;
    ILineFigureElement::ArrowType end;
};

// Needs t from 1 to 10 and does not check it; createGeometry tests isLineType first. Type 7 reads
// looks[6]: a solid line with triangle arrows at both ends.
LineLook lineLookOf(int t)
{
    using L = ILineFigureElement;
    // clang-format off
    static const LineLook looks[] = {
        { L::SolidLine, L::NoArrow, L::NoArrow },             // 1
        { L::DashLine, L::NoArrow, L::NoArrow },              // 2
        { L::DotLine, L::NoArrow, L::NoArrow },               // 3
        { L::DashDotDotLine, L::NoArrow, L::NoArrow },        // 4
        { L::SolidLine, L::NoArrow, L::TriangleArrow },       // 5
        { L::SolidLine, L::NoArrow, L::DotArrow },            // 6
        { L::SolidLine, L::TriangleArrow, L::TriangleArrow }, // 7
        { L::SolidLine, L::DotArrow, L::DotArrow },           // 8
        { L::SolidLine, L::TriangleArrow, L::NoArrow },       // 9
        { L::SolidLine, L::DotArrow, L::NoArrow },            // 10
    };
    // clang-format on
    return looks[t - 1];
}

} // namespace

IFigureMode::IFigureMode(IBoard *board)
    : IMode(board)
{
}

void IFigureMode::setFigureType(FigureType type)
{
    m_figureType = type;
    if (isPolygonType(type)) {
        static const int counts[] = { 3, 5, 6, 8 };
        // Type 21 picks counts[2], six vertices. For types outside 19 to 22 the old count stays.
        m_vertexCount = counts[type - 19];
    }
}

QString IFigureMode::cursorOf(FigureType type)
{
    const char *name = nullptr;
    switch (int(type)) {
    case 1:
    case 6:
    case 8:
    case 10:
    case 32:
        name = "fe_line_line";
        break;
    case 2:
    case 3:
    case 4:
        name = "fe_line_dashline";
        break;
    case 5:
    case 9:
        name = "fe_line_startarrowline";
        break;
    case 7:
        name = "fe_line_doublearrowline";
        break;
    case 13:
    case 14:
        name = "fe_2d_circl";
        break;
    case 15:
        name = "fe_2d_rectangle";
        break;
    case 17:
        name = "fe_2d_parallelquadrilateral";
        break;
    case 18:
        name = "fe_2d_tri";
        break;
    case 20:
        name = "fe_2d_pentagon";
        break;
    case 21:
        name = "fe_2d_hexagon";
        break;
    case 22:
        name = "fe_2d_octagon";
        break;
    case 23:
        name = "fe_2d_star";
        break;
    case 24:
        name = "fe_3d_cube";
        break;
    case 25:
        name = "fe_3d_cone";
        break;
    case 26:
        name = "fe_3d_cylinder";
        break;
    case 28:
        name = "fe_3d_dihedral";
        break;
    case 29:
        name = "fe_3d_hemispheres";
        break;
    case 30:
        name = "fe_3d_triangularpyramid";
        break;
    case 31:
        name = "fe_3d_ball";
        break;
    default:
        // Types without a picture, such as 16 or 19, end here, and switchOn then leaves the
        // board's cursor alone.
        return QString();
    }
    return QStringLiteral(":/cursors/cursors/%1.png").arg(QLatin1String(name));
}

void IFigureMode::switchOn()
{
    IMode::switchOn();
    const QString cursor = cursorOf(m_figureType);
    if (!cursor.isEmpty() && m_board)
        m_board->setCursor(cursor);
}

void IFigureMode::switchOff()
{
    IMode::switchOff();
}

QPointF IFigureMode::scenePoint(IDeviceEventArgs *args) const
{
    return m_board->convertToScenePointFromSlidePoint(args->point());
}

IFigureElement *IFigureMode::createGeometry()
{
    const int t = m_figureType;
    IFigureElement *figure = nullptr;
    // The class built here must match the type tests in deviceDown, deviceMove and deviceUp: they
    // static_cast by number alone, so a wrong pairing would be undefined behaviour.
    if (isLineType(t))
        figure = new ILineFigureElement;
    else if (isPolygonType(t))
        figure = new IVerticsPolygonFigureElement(m_vertexCount);
    else {
        switch (t) {
        case 13:
            figure = new ICircleFigureElement;
            break;
        case 14:
            figure = new IEllipseFigureElement;
            break;
        case 15:
            figure = new IRectangleFigureElement;
            break;
        case 17:
            figure = new IParallelQuadrilateralFigureElement;
            break;
        case 18:
            figure = new IIsoscelesTriangleFigureElement;
            break;
        case 23:
            figure = new IStarFigureElement;
            break;
        case 24:
            figure = new ICubeFigureElement;
            break;
        case 25:
            figure = new IConeFigureElement;
            break;
        case 26:
            figure = new ICylinderFigureElement;
            break;
        case 28:
            figure = new IDihedralFigureElement;
            break;
        case 29:
            figure = new IHemisphereFigureElement;
            break;
        case 30:
            figure = new ITriangularPyramidFigureElement;
            break;
        case 31:
            figure = new IBallFigureElement;
            break;
        case 32:
            figure = new IWaveLineFigureElement;
            break;
        default:
            break;
        }
    }
    // Stored even when null, so a type without a class also clears the previous figure. The new
    // one is on no slide yet; deviceDown adds it.
    m_figure = figure;
    if (!figure)
        return nullptr;
    IBoardState *s = state();
    if (t == 32 && s)
        static_cast<IWaveLineFigureElement *>(figure)->setThicness(s->figureThickness());
    if (s) {
        // The pen takes the ink colour the user chose, not the figure foreground.
        figure->setForeground(s->inkColor());
        figure->setThicness(s->figureThickness());
        figure->setBackground(s->figureBackground());
    }
    if (isLineType(t)) {
        const LineLook look = lineLookOf(t);
        auto *line = static_cast<ILineFigureElement *>(figure);
        line->setLineStyle(look.style);
        line->setStartArrow(look.start);
        line->setEndArrow(look.end);
    }
    return figure;
}

void IFigureMode::deviceDown(IDeviceEventArgs *args)
{
    ISlide *slide = currentSlide();
    // Tested before the base call: a press without a slide neither registers the device nor sets
    // m_pressed, so it starts no figure.
    if (!m_board || !slide)
        return;
    IMode::deviceDown(args);
    if (state())
        state()->setTouchingBoard(true);
    // Set for types without a class too, so that deviceUp still clears the touching flag.
    m_pressed = true;
    m_moved = false;
    const QPointF p = scenePoint(args);
    // In each branch the type test guarantees that createGeometry returns a figure, so the result
    // is used without a null check.
    const int t = m_figureType;
    if (isLineType(t)) {
        auto *line = static_cast<ILineFigureElement *>(createGeometry());
        line->setLine(p, p);
        slide->add(line, true);
        line->setVisible(true);
    } else if (t == 13 || t == 14) {
        createGeometry()->setPos(p);
        slide->add(m_figure, true);
    } else if (t == 15) {
        // Cut toward zero: a press at (10.7, 20.9) starts the rectangle at (10, 20).
        static_cast<IRectFigureElement *>(createGeometry())
            ->setRect(QRectF(QPointF(int(p.x()), int(p.y())), QSizeF(0, 0)));
        slide->add(m_figure, true);
    } else if (isRectType(t)) {
        static_cast<IRectFigureElement *>(createGeometry())->setRect(QRectF(p, QSizeF(0, 0)));
        slide->add(m_figure, true);
    } else if (isPolygonType(t)) {
        static_cast<IVerticsPolygonFigureElement *>(createGeometry())->setStartPoint(p);
        slide->add(m_figure, true);
    } else if (t == 32) {
        static_cast<IWaveLineFigureElement *>(createGeometry())->setStartPoint(p);
        slide->add(m_figure, true);
    }
}

void IFigureMode::deviceMove(IDeviceEventArgs *args)
{
    if (!m_pressed || !m_board)
        return;
    IMode::deviceMove(args);
    if (state())
        state()->setTouchingBoard(true);
    m_moved = true;
    if (!m_figure)
        return;
    const QPointF p = scenePoint(args);
    // Extents are pointer minus pos() and may be negative while dragging: from (100, 100) to (60,
    // 130) gives -40 by 30. deviceUp straightens them.
    const QPointF pos = m_figure->pos();
    const int t = m_figureType;
    if (isLineType(t))
        static_cast<ILineFigureElement *>(m_figure)->setEndPoint(p);
    else if (t == 13)
        static_cast<ICircleFigureElement *>(m_figure)->setRect(
            QRectF(pos, QSizeF(p.x() - pos.x(), p.y() - pos.y())));
    else if (t == 14) {
        auto *ellipse = static_cast<IEllipseFigureElement *>(m_figure);
        // Each radius is half the drag: 80 across and 40 down give 40 and 20.
        ellipse->setRadiusX((p.x() - pos.x()) / 2);
        ellipse->setRadiusY((p.y() - pos.y()) / 2);
    } else if (t == 15 || isRectType(t))
        static_cast<IRectFigureElement *>(m_figure)->setRect(
            QRectF(pos, QSizeF(p.x() - pos.x(), p.y() - pos.y())));
    else if (isPolygonType(t))
        static_cast<IVerticsPolygonFigureElement *>(m_figure)->updatePath(p);
    else if (t == 32) {
        auto *wave = static_cast<IWaveLineFigureElement *>(m_figure);
        wave->setLine(wave->startPoint(), p);
    }
}

void IFigureMode::deviceUp(IDeviceEventArgs *args)
{
    if (!m_pressed || !m_board)
        return;
    IMode::deviceUp(args);
    if (state())
        state()->setTouchingBoard(false);
    m_pressed = false;
    ISlide *slide = currentSlide();
    IFigureElement *figure = m_figure;
    // Cleared before the signals go out, so a slot that asks for currentFigure() no longer gets
    // the finished one.
    m_figure = nullptr;
    if (!figure || !slide)
        return;
    const int t = m_figureType;
    // Runs only for figures that are kept, after their last change of shape, so listeners get the
    // final geometry.
    auto announce = [&] {
        emit slide->sgElementsAddedEvent(slide->id(), { figure });
        emit slide->sgSlideChangedEvent();
    };
    // What a release discards is destroyed once here: the slide does not own removed figures.
    if (auto *line = dynamic_cast<ILineFigureElement *>(figure)) {
        // A line dragged out and back to its start has m_moved set, yet its ends coincide, so it
        // is discarded as well.
        if (line->startPoint() == line->endPoint() || !m_moved) {
            removeAndDestroy(slide, figure);
            return;
        }
        announce();
        return;
    }
    if (!m_moved) {
        removeAndDestroy(slide, figure);
        return;
    }
    if (t == 13) {
        auto *circle = static_cast<ICircleFigureElement *>(figure);
        circle->setRect(reverseRect(circle->circleRect()));
    } else if (t == 14) {
        auto *ellipse = static_cast<IEllipseFigureElement *>(figure);
        ellipse->setRect(reverseRect(ellipse->ellipseRect()));
    } else if (t == 17 || t == 18) {
        auto *shape = static_cast<IRectFigureElement *>(figure);
        // Straightening alone would lose the drag direction, so these shapes are mirrored as well.
        // A rectangle of (100, 100, -40, 30) becomes (60, 100, 40, 30) and is flipped horizontally
        // once; a drag up and left flips both ways.
        const QRectF r = shape->rect();
        const QRectF n = r.normalized();
        shape->setRect(n);
        if (n != r) {
            if (r.width() < 0)
                flip(shape, Qt::Horizontal);
            if (r.height() < 0)
                flip(shape, Qt::Vertical);
        }
    } else if (t == 15 || isRectType(t)) {
        auto *shape = static_cast<IRectFigureElement *>(figure);
        shape->setRect(reverseRect(shape->rect()));
    } else if (isPolygonType(t)) {
        auto *polygon = static_cast<IVerticsPolygonFigureElement *>(figure);
        // The width is last minus start: from x = 100 to x = 60 it is -40, and the polygon is
        // mirrored. An upward drag alone flips nothing.
        const QRectF r(polygon->startPoint(), polygon->lastPoint());
        if (r.normalized() != r && r.width() < 0)
            flip(polygon, Qt::Horizontal);
    }
    announce();
}

QRectF IFigureMode::reverseRect(const QRectF &r)
{
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    // The corner moves by the negative extent: (100, 100, -40, -30) becomes (60, 70, 40, 30).
    if (w < 0 && h < 0)
        return QRectF(x + w, y + h, -w, -h);
    if (w > 0 && h < 0)
        return QRectF(x, y + h, w, -h);
    if (w < 0 && h > 0)
        return QRectF(x + w, y, -w, h);
    return r;
}

void flip(QGraphicsItem *item, Qt::Orientation orientation)
{
    // Noted before the transform changes, as moveBy at the end puts the item back to this scene
    // corner.
    const QPointF corner = item->sceneBoundingRect().topLeft();
    const QPointF b = item->boundingRect().topLeft();
    const QTransform scene = item->sceneTransform();
    // The item's rotation in the scene: for a plain rotation QTransform keeps cos in m11 and -sin
    // in m21, so a quarter turn has 0 and -1 and gives pi / 2.
    const double a = std::atan2(-scene.m21(), scene.m11());
    item->setTransformOriginPoint(item->sceneBoundingRect().center());
    QTransform t;
    // QTransform applies the last call first. A point is moved so that the bounding corner is the
    // origin, turned by a into scene alignment, mirrored, turned back and moved back. Left and
    // right are thus swapped as seen in the scene even when the item is rotated.
    t.translate(b.x(), b.y());
    t.rotateRadians(-a);
    if (orientation == Qt::Horizontal)
        t.scale(-1, 1);
    else
        t.scale(1, -1);
    t.rotateRadians(a);
    t.translate(-b.x(), -b.y());
    item->setTransform(item->transform() * t);
    // Mirroring about the corner shifts the item: an unrotated one 40 wide with its left edge at
    // 100 lands at 60, so it is moved by 40.
    item->moveBy(corner.x() - item->sceneBoundingRect().left(),
                 corner.y() - item->sceneBoundingRect().top());
}
