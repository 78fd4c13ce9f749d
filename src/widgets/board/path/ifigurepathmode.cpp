/*
 * Turns a press, a drag and a release into one path figure on the current slide. The press builds
 * an element of the chosen type with the board's ink settings and hands it to the slide at zero
 * size, moves drag its far end, and the release finishes it: empty lines are dropped, negative
 * rectangles normalised and circles cut to the camera area. The handlers share the pressed flag,
 * the current element and the figure type, and they cast the element by that type, so the type has
 * to stay the same from press to release.
 */
#include "board/path/ifigurepathmode.h"

#include "board/iboard.h"
#include "board/iboardstate.h"
#include "board/islide.h"
#include "board/path/ifigurepathelements.h"

using namespace ZK_IBOARD_ENUM;

namespace {

// The cursor picture of a figure type, empty when the type has none.
QString figureCursor(int type)
{
    // Lists more types than deviceDown can draw, so a cursor here does not mean the tool makes
    // that figure. A type not listed, such as the initial 16, gives an empty string and switchOn
    // leaves the board's cursor alone.
    switch (type) {
    case 1:
    case 6:
    case 8:
    case 10:
    case 32:
        return QStringLiteral(":/cursors/cursors/fe_line_line.png");
    case 5:
    case 9:
        return QStringLiteral(":/cursors/cursors/fe_line_startarrowline.png");
    case 13:
    case 14:
        return QStringLiteral(":/cursors/cursors/fe_2d_circl.png");
    case 15:
        return QStringLiteral(":/cursors/cursors/fe_2d_rectangle.png");
    case 18:
        return QStringLiteral(":/cursors/cursors/fe_2d_tri.png");
    case 2:
    case 3:
    case 4:
        return QStringLiteral(":/cursors/cursors/fe_line_dashline.png");
    case 7:
        return QStringLiteral(":/cursors/cursors/fe_line_doublearrowline.png");
    case 17:
        return QStringLiteral(":/cursors/cursors/fe_2d_parallelquadrilateral.png");
    case 20:
        return QStringLiteral(":/cursors/cursors/fe_2d_pentagon.png");
    case 21:
        return QStringLiteral(":/cursors/cursors/fe_2d_hexagon.png");
    case 22:
        return QStringLiteral(":/cursors/cursors/fe_2d_octagon.png");
    case 23:
        return QStringLiteral(":/cursors/cursors/fe_2d_star.png");
    case 24:
        return QStringLiteral(":/cursors/cursors/fe_3d_cube.png");
    case 25:
        return QStringLiteral(":/cursors/cursors/fe_3d_cone.png");
    case 26:
        return QStringLiteral(":/cursors/cursors/fe_3d_cylinder.png");
    case 28:
        return QStringLiteral(":/cursors/cursors/fe_3d_dihedral.png");
    case 29:
        return QStringLiteral(":/cursors/cursors/fe_3d_hemispheres.png");
    case 30:
        return QStringLiteral(":/cursors/cursors/fe_3d_triangularpyramid.png");
    case 31:
        return QStringLiteral(":/cursors/cursors/fe_3d_ball.png");
    default:
        return QString();
    }
}

} // namespace

IFigurePathMode::IFigurePathMode(IBoard *board)
    : IMode(board)
{
}

QPointF IFigurePathMode::scenePoint(IDeviceEventArgs *args) const
{
    // The device point is rounded to whole pixels before mapping, so 10.6 counts as 11.
    return m_board->mapToScene(args->point().toPoint());
}

bool IFigurePathMode::isLineType() const
{
    // Must agree with createGeometry: the handlers cast a type accepted here to ILinePathElement,
    // and one accepted by isRectType to IRectPathElement.
    return m_figureType == FIGURE_LINE || m_figureType == FIGURE_END_ARROW_LINE;
}

bool IFigurePathMode::isRectType() const
{
    return m_figureType == FIGURE_CIRCLE || m_figureType == FIGURE_ELLIPSE
        || m_figureType == FIGURE_RECTANGLE || m_figureType == FIGURE_ISOSCELES_TRIANGLE;
}

IPathElement *IFigurePathMode::createGeometry()
{
    IPathElement *element = nullptr;
    switch (m_figureType) {
    case FIGURE_END_ARROW_LINE:
        element = new IEndArrowPathElement;
        break;
    case FIGURE_CIRCLE:
        element = new ICirclePathElement;
        break;
    case FIGURE_ELLIPSE:
        element = new IEllipsePathElement;
        break;
    case FIGURE_RECTANGLE:
        element = new IRectanglePathElement;
        break;
    case FIGURE_ISOSCELES_TRIANGLE:
        element = new IIsoscelesTrianglePathElement;
        break;
    // FIGURE_LINE has no case of its own and is built here.
    default:
        element = new ILinePathElement;
        break;
    }
    m_current = element;
    const IBoardState *state = m_board->boardState();
    element->setColor(state->inkColor());
    element->setAlpha(state->inkOpacity());
    // The fraction is dropped: an ink thickness of 2.7 becomes 2.
    element->setThickness(int(state->inkThickness()));
    element->setBackgroundColor(state->inkColor());
    element->setLineStyle(state->inkLineStyle());
    return element;
}

void IFigurePathMode::deviceDown(IDeviceEventArgs *args)
{
    m_pressed = true;
    const QPointF p = scenePoint(args);
    IPathElement *element = nullptr;
    if (isLineType()) {
        element = createGeometry();
        static_cast<ILinePathElement *>(element)->setLine(p, p);
    } else if (isRectType()) {
        element = createGeometry();
        static_cast<IRectPathElement *>(element)->setRect(p, p);
    } else {
        // m_current keeps the last figure after a release, so it is cleared here; otherwise the
        // move and release of this press would change that older figure.
        m_current = nullptr;
        return;
    }
    if (ISlide *slide = currentSlide())
        slide->add(element, true);
    element->setVisible(true);
}

void IFigurePathMode::deviceMove(IDeviceEventArgs *args)
{
    if (!m_pressed || !m_current)
        return;
    const QPointF p = scenePoint(args);
    if (isLineType())
        static_cast<ILinePathElement *>(m_current)->setStopPos(p);
    else if (isRectType())
        static_cast<IRectPathElement *>(m_current)->setBottomRightPos(p);
}

void IFigurePathMode::discardCurrent()
{
    IPathElement *element = m_current;
    m_current = nullptr;
    ISlide *slide = currentSlide();
    if (slide && slide->contains(element)) {
        slide->remove(element, false);
        // If the slide still holds the element after remove, it stays the slide's and must not be
        // deleted here.
        if (slide->contains(element))
            return;
    }
    // A scene destroys its own items, so deleting is left to it while the element is in one.
    if (!element->scene())
        delete element;
}

void IFigurePathMode::deviceUp(IDeviceEventArgs *)
{
    if (!m_pressed)
        return;
    m_pressed = false;
    if (!m_current)
        return;
    if (isLineType()) {
        auto *line = static_cast<ILinePathElement *>(m_current);
        // A click without a drag leaves both ends equal, and such a line is taken off again.
        if (line->startPos() == line->stopPos())
            discardCurrent();
        return;
    }
    // A triangle keeps its signed rectangle, so the direction of the drag is not lost.
    if (!isRectType() || m_figureType == FIGURE_ISOSCELES_TRIANGLE)
        return;
    auto *figure = static_cast<IRectPathElement *>(m_current);
    const QRectF r = reverseRect(figure->rect());
    figure->setRect(r);
    if (m_figureType != FIGURE_CIRCLE)
        return;
    // The circle is cut to the camera picture; one wholly outside it leaves the board.
    const double t = figure->thickness();
    // Grown by the thickness on each side, as the element's bounding rectangle is, so the stroke's
    // outer edge counts too. With thickness 4, a circle from x 100 to 150 spans 96 to 154; a
    // camera area ending at 120 leaves 120 to 154 in d to be erased. With no overlap c is empty, d
    // is the whole source region and addEraseRegion returns true.
    const QRectF grown = r.adjusted(-t, -t, t, t);
    const QRectF c = grown.intersected(m_board->videoEleBoundingRect());
    const QRegion d = figure->sourceRegion() - QRegion(c.toRect());
    if (!d.isEmpty()) {
        if (figure->addEraseRegion(d))
            discardCurrent();
        else
            figure->update();
    }
}

QRectF IFigurePathMode::reverseRect(const QRectF &r)
{
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    // A drag up or left gives negative sizes, so the origin moves to the true top left: (50, 40,
    // -20, -10) becomes (30, 30, 20, 10).
    if (w < 0 && h < 0)
        return QRectF(x + w, y + h, -w, -h);
    if (w > 0 && h < 0)
        return QRectF(x, y + h, w, -h);
    if (w < 0 && h > 0)
        return QRectF(x + w, y, -w, h);
    return r;
}

void IFigurePathMode::switchOn()
{
    IMode::switchOn();
    // The cursor is picked only here, so a later setFigureType does not change it until the next
    // switch-on.
    const QString cursor = figureCursor(m_figureType);
    if (!cursor.isEmpty())
        m_board->setCursor(cursor);
}

void IFigurePathMode::switchOff()
{
    IMode::switchOff();
}
