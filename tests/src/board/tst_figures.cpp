// Figure elements, the figure mode and the grid item, with the figure gallery.

#include "../../testpath.h"
#include "periphery.h"

#include "board/iboardstate.h"
#include "board/islide.h"
#include "board/item/ifigureelements.h"
#include "board/item/igriditem.h"
#include "board/item/iinkelement.h"
#include "board/model/ifiguremode.h"
#include "board/model/imodemanage.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QtMath>

#include <cmath>
#include <memory>

using namespace ZK_IBOARD_ENUM;

namespace {

// Every figure type with an element class.
const QList<int> kFigureTypes = { 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 13, 14, 15, 17,
                                  18, 19, 20, 21, 22, 23, 24, 25, 26, 28, 29, 30, 31, 32 };

// An 800 x 600 page board in a host widget that is shown, with its current slide. The slide is
// looked up once, so the pointer holds as long as a test stays on that slide. The drag helper
// takes scene points and converts them to view points.
struct Board
{
    QWidget host;
    IBoard *board;
    ISlide *slide;
    Board()
    {
        host.resize(800, 600);
        board = IBoard::createPageBoard(SCENE_VISUALIZER, &host);
        board->setGeometry(0, 0, 800, 600);
        host.show();
        slide = board->currentSlide();
    }
    // A figure-mode drag in scene coordinates.
    void drag(IFigureMode &mode, const QPointF &from, const QPointF &to)
    {
        ::drag(mode, viewOf(board, from), viewOf(board, to));
    }
    // Picks the figures out of all items on the slide. The order is that of items(), not of
    // drawing, so a test with several figures must find them by pointer or type. With value(0) an
    // empty list gives null, which the callers check.
    QList<IFigureElement *> figures() const
    {
        QList<IFigureElement *> list;
        for (QGraphicsItem *item : slide->items()) {
            if (auto *f = dynamic_cast<IFigureElement *>(item))
                list << f;
        }
        return list;
    }
};

// A figure whose bounding rectangle is given, to look at the painter set-up alone.
class BoxFigure : public IFigureElement
{
public:
    QRectF box;
    QRectF boundingRect() const override { return box; }
    IElement *deepCopy() const override { return nullptr; }
};

// Paints one item in a scene of its own and gives it back to the caller.
QImage renderItem(QGraphicsItem *item, const QRectF &rect)
{
    QGraphicsScene scene;
    scene.addItem(item);
    const QImage img = renderScene(&scene, rect);
    // A scene deletes the items it still holds. Taking the item out first leaves it alive for the
    // caller, who has to delete it.
    scene.removeItem(item);
    return img;
}

} // namespace

// Board tests build a new Board each time, so figures and state settings never carry over. Element
// geometry, base style and grid are checked on items without any board.
class TestFigures : public QObject
{
    Q_OBJECT

private slots:
    void clickLeavesNothing_data();
    void clickLeavesNothing();
    void rectangleNormalised();
    void mirroring();
    void penFromInkColour();
    void arrowsAndSnapping();
    void baseStyleAndKeys();
    void elementGeometry();
    void deepCopyRendersIdentically_data();
    void deepCopyRendersIdentically();
    void grid();
    void gallery();
};

// Adds 16 and 27, for which there is no element class, so that the mode is also tried with types
// it cannot draw.
void TestFigures::clickLeavesNothing_data()
{
    QTest::addColumn<int>("type");
    for (int t : kFigureTypes + QList<int> { 16, 27 })
        QTest::addRow("type %d", t) << t;
}

// A press and release at one point must leave no figure, no signal and no current figure. The drag
// that follows uses the same mode, which shows that the click has not left it in a bad state.
void TestFigures::clickLeavesNothing()
{
    QFETCH(int, type);
    Board b;
    IFigureMode mode(b.board);
    mode.setFigureType(FigureType(type));
    QSignalSpy added(b.slide, &ISlide::sgElementsAddedEvent);
    const QPointF at = viewOf(b.board, QPointF(100, 100));
    send(mode, Step::Down, at);
    send(mode, Step::Up, at);
    QVERIFY(b.figures().isEmpty());
    QCOMPARE(added.count(), 0);
    QVERIFY(!mode.currentFigure());

    // A drag leaves one figure, announced once (types without a class: none).
    b.drag(mode, QPointF(100, 100), QPointF(160, 150));
    // Types without a class give neither a figure nor a signal, so the same number serves both
    // checks.
    const int expected = kFigureTypes.contains(type) ? 1 : 0;
    QCOMPARE(b.figures().size(), expected);
    QCOMPARE(added.count(), expected);
}

// A drag up and to the left, from (100, 100) to (40, 70), has width -60 and height -30; it must be
// stored as (40, 70) with 60 x 30.
void TestFigures::rectangleNormalised()
{
    Board b;
    IFigureMode mode(b.board);
    mode.setFigureType(FIGURE_RECTANGLE);
    b.drag(mode, QPointF(100, 100), QPointF(40, 70));
    auto *rect = dynamic_cast<IRectangleFigureElement *>(b.figures().value(0));
    QVERIFY(rect);
    QCOMPARE(rect->rect(), QRectF(40, 70, 60, 30));

    // Straight up: the width is 0, and a rectangle with a zero side is not turned round. It keeps
    // its start point and the height of -60.
    b.drag(mode, QPointF(300, 100), QPointF(300, 40));
    QCOMPARE(b.figures().size(), 2);
    // The first rectangle is skipped by pointer, because the order of the list does not tell which
    // one is new.
    for (IFigureElement *f : b.figures()) {
        if (f != rect)
            QCOMPARE(static_cast<IRectangleFigureElement *>(f)->rect(), QRectF(300, 100, 0, -60));
    }

    // The scene point of a view press is whole-pixel; the rectangle starts at its integer part.
    send(mode, Step::Down, viewOf(b.board, QPointF(10.7, 20.9)));
    const QPointF p = b.board->convertToScenePointFromSlidePoint(ISlidePoint(
        viewOf(b.board, QPointF(10.7, 20.9)).x(), viewOf(b.board, QPointF(10.7, 20.9)).y()));
    // Read between press and release, the only time the mode has a figure in progress here.
    auto *started = static_cast<IRectangleFigureElement *>(mode.currentFigure());
    QCOMPARE(started->rect().topLeft(), QPointF(int(p.x()), int(p.y())));
    // Cut off, not rounded: 10.7 gives 10 and 20.9 gives 20.
    QCOMPARE(QPoint(int(p.x()), int(p.y())), QPoint(10, 20));
    send(mode, Step::Up, viewOf(b.board, QPointF(10.7, 20.9)));

    // The rule behind both drags, on its own: a zero side returns the rectangle unchanged, while a
    // height of -4 from y = 10 becomes y = 6 with height 4.
    QCOMPARE(IFigureMode::reverseRect(QRectF(10, 10, -5, 0)), QRectF(10, 10, -5, 0));
    QCOMPARE(IFigureMode::reverseRect(QRectF(10, 10, 5, -4)), QRectF(10, 6, 5, 4));
}

// Directed figures are mirrored by their transform instead of by changed points: -1 in m11 for a
// drag to the left, -1 in m22 for one upwards.
void TestFigures::mirroring()
{
    Board b;
    b.board->boardState()->setFigureThickness(2);
    IFigureMode mode(b.board);

    mode.setFigureType(FIGURE_ISOSCELES_TRIANGLE);
    b.drag(mode, QPointF(200, 200), QPointF(100, 140));
    IFigureElement *tri = b.figures().value(0);
    QVERIFY(tri);
    QCOMPARE(tri->transform().m11(), -1.0);
    QCOMPARE(tri->transform().m22(), -1.0);
    // The mirrored triangle must still fill the dragged box and not land beside it. The 2 units of
    // slack are for the pen.
    QVERIFY(QRectF(100, 140, 100, 60).adjusted(-2, -2, 2, 2).contains(tri->sceneBoundingRect()));
    // Mirrored both ways, the apex points down: the bottom middle is covered.
    const QImage img = renderScene(b.slide, QRectF(100, 140, 100, 60));
    QVERIFY(qRed(img.pixel(50, 58)) < 128 || qBlue(img.pixel(50, 58)) < 128);

    mode.setFigureType(FIGURE_HEXAGON);
    // Left and down, so the hexagon is mirrored horizontally. The next drag goes right and up and
    // must leave the transform alone: unlike the triangle, a hexagon is not mirrored vertically.
    b.drag(mode, QPointF(500, 200), QPointF(420, 280));
    b.drag(mode, QPointF(600, 200), QPointF(680, 120));
    int flipped = 0, plain = 0;
    // Counts by transform, since the list's order is not that of the drags. A hexagon with any
    // other transform is counted in neither number and so fails the test.
    for (IFigureElement *f : b.figures()) {
        if (f->figureType() != FIGURE_HEXAGON)
            continue;
        if (f->transform().m11() == -1.0 && f->transform().m22() == 1.0)
            ++flipped;
        else if (f->transform().isIdentity())
            ++plain;
    }
    QCOMPARE(flipped, 1);
    QCOMPARE(plain, 1);
}

// Ink and figure foreground get different colours to show which one the pen takes: the ink's. A
// thickness of 1 comes out as a pen of 2, and the cube keeps its transparent white background
// although red is set.
void TestFigures::penFromInkColour()
{
    Board b;
    b.board->boardState()->setInkColor(Qt::red);
    b.board->boardState()->setFigureForegroundColor(Qt::black);
    b.board->boardState()->setFigureThickness(1);
    IFigureMode mode(b.board);
    mode.setFigureType(FIGURE_CUBE);
    b.board->boardState()->setFigureBackgroundColor(Qt::red);
    // Builds the figure without putting it on the slide, so it belongs to the test and is freed
    // here.
    std::unique_ptr<IFigureElement> cube(mode.createGeometry());
    QCOMPARE(cube->pen().color(), QColor(Qt::red));
    QCOMPARE(cube->pen().widthF(), 2.0);
    QCOMPARE(cube->backgroundColor(), QColor(255, 255, 255, 0));
}

// Covers three things about lines: which arrows each line type gets, how the end point snaps to an
// angle, and the shape of the arrow head.
void TestFigures::arrowsAndSnapping()
{
    Board b;
    IFigureMode mode(b.board);
    // clang-format off
    const struct { int type; int start; int end; } arrows[] = {
        { 5, 0, 2 }, { 7, 2, 2 }, { 9, 2, 0 }, { 6, 0, 1 }, { 1, 0, 0 },
    };
    // clang-format on
    for (const auto &a : arrows) {
        // The cast is unchecked, so the table may hold only types for which the mode builds a line
        // figure.
        mode.setFigureType(FigureType(a.type));
        std::unique_ptr<ILineFigureElement> line(
            static_cast<ILineFigureElement *>(mode.createGeometry()));
        QCOMPARE(int(line->startArrowType()), a.start);
        QCOMPARE(int(line->endArrowType()), a.end);
    }

    ILineFigureElement line;
    line.setLine(QPointF(0, 0), QPointF(0, 0));
    const double r = 100;
    // Drops the end point at an angle on a circle of 100 and returns the angle the line ends up
    // with. The sine is negated because y grows downwards in the scene while QLineF::angle()
    // counts anticlockwise.
    auto dropAt = [&](double degrees) {
        const double rad = qDegreesToRadians(degrees);
        // Back to a level line, so that no drop starts from the result of the one before.
        line.setLine(QPointF(0, 0), QPointF(1, 0));
        line.setEndPoint(QPointF(r * std::cos(rad), -r * std::sin(rad)));
        return QLineF(line.startPoint(), line.endPoint()).angle();
    };
    QVERIFY(qAbs(dropAt(44.5) - 45) < 1e-6);
    // The snapping range is not symmetric: 46.5 is 1.5 above 45 and snaps, while 43.5 is 1.5 below
    // and stays.
    QVERIFY(qAbs(dropAt(46.5) - 45) < 1e-6);
    QVERIFY(qAbs(dropAt(43.5) - 43.5) < 1e-6);

    // A pen of width 5: the end triangle through (0, -8), (16, 0), (0, 8).
    ILineFigureElement arrow;
    arrow.setThicness(5);
    arrow.setLine(QPointF(0, 0), QPointF(100, 0));
    arrow.setEndArrow(ILineFigureElement::TriangleArrow);
    arrow.drawArrow();
    QVERIFY(arrow.endArrowItem());
    // The box of that triangle: x from 0 to 16 and y from -8 to 8, so 16 x 16.
    QCOMPARE(arrow.endArrowItem()->path().boundingRect(), QRectF(0, -8, 16, 16));
    QCOMPARE(arrow.boundingRect(), QRectF(-2, -10, 120, 20));
    ILineFigureElement bare;
    bare.drawArrow();
    // With no arrow type set, drawArrow() must not create an item.
    QVERIFY(!bare.endArrowItem());
}

// Style rules shared by the figures: smallest pen width, gradient set-up, property keys and fills,
// and the rounding helper at the end.
void TestFigures::baseStyleAndKeys()
{
    // clang-format off
    const struct { double in; double out; } widths[] = { { 1.0, 2.0 }, { 0.3, 2.0 }, { 1.01, 1.01 } };
    // clang-format on
    for (const auto &w : widths) {
        IRectangleFigureElement f;
        f.setThicness(w.in);
        // Widths up to and including 1 become 2; anything above, even 1.01, is kept.
        QCOMPARE(f.pen().widthF(), w.out);
    }

    BoxFigure box;
    box.box = QRectF(0.6, 0.6, 10.8, 5.0);
    box.setGradientBackground(Qt::red, Qt::blue, Qt::HorPattern);
    // Never filled, because only the painter's brush is looked at, not the pixels.
    QImage canvas(20, 20, QImage::Format_ARGB32);
    QPainter painter(&canvas);
    box.setStyle(&painter);
    const auto *g = static_cast<const QLinearGradient *>(painter.brush().gradient());
    QVERIFY(g);
    // The gradient runs along whole numbers cut from the box: left 0.6 gives 0, right 0.6 + 10.8 =
    // 11.4 gives 11, and the middle height 0.6 + 2.5 = 3.1 gives 3.
    QCOMPARE(g->start(), QPointF(0, 3));
    QCOMPARE(g->finalStop(), QPointF(11, 3));
    box.setGradientBackground(Qt::red, Qt::blue, Qt::CrossPattern);
    // A marker colour: a pattern without a gradient must leave the painter's brush as it was, so
    // green has to survive setStyle().
    painter.setBrush(Qt::green);
    box.setStyle(&painter);
    QCOMPARE(painter.brush().color(), QColor(Qt::green));
    painter.end();

    IRectangleFigureElement f;
    f.setPos(10, 20);
    f.setElementProperty(ELEMENT_X, 50);
    // Setting x must keep y at 20, and the colour key set next must not move the figure at all.
    QCOMPARE(f.pos(), QPointF(50, 20));
    f.setElementProperty(ELEMENT_PEN_COLOR, QStringLiteral("#ff0000"));
    QCOMPARE(f.pos(), QPointF(50, 20));
    QCOMPARE(f.getElementProperty(ELEMENT_PEN_COLOR).toString(), QStringLiteral("#ff0000"));
    QCOMPARE(f.getElementProperty(ELEMENT_PEN_OPACITY).toDouble(), 1.0);
    QCOMPARE(f.getElementProperty(ELEMENT_TYPE).toInt(), 65540);

    // A solid fill shows on a rectangle, never on a solid.
    auto *rect = new IRectangleFigureElement;
    rect->setThicness(2);
    rect->setRect(QRectF(0, 0, 40, 40));
    rect->setBackground(Qt::red);
    QCOMPARE(QColor(renderItem(rect, QRectF(0, 0, 50, 50)).pixel(20, 20)), QColor(Qt::red));
    delete rect;
    auto *cube = new ICubeFigureElement;
    cube->setRect(QRectF(0, 0, 40, 40));
    cube->setBackground(Qt::red);
    // The setter has no effect on a cube, so the fill stays transparent and the pixel below shows
    // no red.
    QCOMPARE(cube->backgroundColor(), QColor(255, 255, 255, 0));
    QCOMPARE(QColor(renderItem(cube, QRectF(0, 0, 50, 50)).pixel(20, 34)), QColor(Qt::white));
    delete cube;

    // Goes to a multiple of the step: 10 lies midway between 8 and 12 and goes up, 12 is one
    // already. A step of 0 or less returns the value unchanged, which also avoids dividing by
    // zero.
    QCOMPARE(getNear(10, 4), 12);
    QCOMPARE(getNear(12, 4), 12);
    QCOMPARE(getNear(7, 0), 7);
    QCOMPARE(getNear(7, -3), 7);
}

// The circle takes half the longer side of its rectangle, so 30 x 80 gives radius 40 and an 80 x
// 80 square that reaches beyond the rectangle's width.
void TestFigures::elementGeometry()
{
    ICircleFigureElement circle;
    circle.setRect(QRectF(0, 0, 30, 80));
    QCOMPARE(circle.radius(), 40.0);
    QCOMPARE(circle.circleRect().size(), QSizeF(80, 80));

    IVerticsPolygonFigureElement hexagon(6);
    QCOMPARE(hexagon.figureType(), FIGURE_HEXAGON);
    hexagon.setStartPoint(QPointF(0, 0));
    hexagon.updatePath(QPointF(100, 40));
    // Here the shorter side decides: a drag of 100 x 40 gives radius 20, and the centre lies one
    // radius from the start on both axes.
    QCOMPARE(hexagon.centre(), QPointF(20, 20));
    QCOMPARE(hexagon.radius(), 20.0);
    int horizontal = 0;
    const QPolygonF outline = hexagon.path().toFillPolygon();
    for (int i = 0; i + 1 < outline.size(); ++i)
        horizontal += qAbs(outline[i].y() - outline[i + 1].y()) < 1e-9;
    // Two level edges mean that the hexagon stands on a flat side, not on a corner.
    QCOMPARE(horizontal, 2);

    // clang-format off
    const struct { double length; int periods; } waves[] = { { 100, 5 }, { 101, 6 } };
    // clang-format on
    for (const auto &w : waves) {
        IWaveLineFigureElement wave;
        wave.setLine(QPointF(10, 50), QPointF(10 + w.length, 50));
        // A begun period counts as a whole one. With 20 units to a period, 100 gives 5, and 101
        // gives 5.05 and so 6.
        QCOMPARE(wave.periodCount(), w.periods);
        QVERIFY(!wave.path().isEmpty());
        // The extra period must not run past the end of the line: for a length of 101 the path may
        // reach x = 111 at most.
        QVERIFY(wave.path().boundingRect().right() <= 10 + w.length + 1e-9);
    }
    // Widths under 0.25 give no period: an empty path instead of a division by zero.
    IWaveLineFigureElement thin;
    thin.setWaveWidth(0.2);
    thin.setLine(QPointF(10, 50), QPointF(110, 50));
    QVERIFY(thin.path().isEmpty());
    QVERIFY(!thin.hasTopLeftHandle());
}

void TestFigures::deepCopyRendersIdentically_data()
{
    QTest::addColumn<int>("type");
    for (int t : kFigureTypes)
        QTest::addRow("type %d", t) << t;
}

// Draws a figure with a thick pen and a fill, copies it and compares the two pictures, so a style
// or shape value lost in the copy shows up as a different pixel.
void TestFigures::deepCopyRendersIdentically()
{
    QFETCH(int, type);
    Board b;
    b.board->boardState()->setFigureThickness(3);
    b.board->boardState()->setFigureBackgroundColor(QColor(250, 220, 60));
    IFigureMode mode(b.board);
    mode.setFigureType(FigureType(type));
    b.drag(mode, QPointF(40, 40), QPointF(140, 110));
    IFigureElement *figure = b.figures().value(0);
    QVERIFY(figure);
    std::unique_ptr<IElement> copy(figure->deepCopy());
    auto *item = dynamic_cast<IFigureElement *>(copy.get());
    // The copy must not be in a scene yet; placing it is up to the caller.
    QVERIFY(item && !item->scene());
    QCOMPARE(item->figureType(), figure->figureType());
    const QRectF area(0, 0, 200, 160);
    QGraphicsScene a, c;
    // Leaves the slide before it joins the other scene, which then owns it and deletes it at the
    // end.
    b.slide->removeItem(figure);
    a.addItem(figure);
    c.addItem(item);
    const QImage left = renderScene(&a, area);
    const QImage right = renderScene(&c, area);
    // Must come before the comparison, which returns from the test when it fails. If the copy were
    // still in the scene, both the scene and the unique_ptr would delete it.
    c.removeItem(item);
    QCOMPARE(left, right);
    QVERIFY(left != QImage(left.size(), left.format()));
}

// Finds the grid lines by scanning one pixel row and one pixel column. A 60 x 30 grid has lines at
// 0, 30 and 60 across and at 0 and 30 down, which the shift of 5 turns into 5, 35, 65 and 5, 35.
void TestFigures::grid()
{
    IGridItem grid(QSize(60, 30));
    QCOMPARE(grid.boundingRect(), QRectF(0, 0, 60, 30));
    QImage img(80, 50, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // The extra half pixel puts the lines on pixel centres, so that each falls on one column or
    // row and is not split between two.
    p.translate(5.5, 5.5);
    grid.paint(&p, nullptr, nullptr);
    p.end();
    // Accepts grey 200 with a tolerance of 11 per channel, which keeps the white background of 255
    // well out.
    auto isGrid = [&](int x, int y) {
        const QColor c(img.pixel(x, y));
        return qAbs(c.red() - 200) < 12 && qAbs(c.green() - 200) < 12 && qAbs(c.blue() - 200) < 12;
    };
    // Row 20 and column 20 lie between grid lines, so the scans meet just the lines that cross
    // them.
    QList<int> columns, rows;
    for (int x = 0; x < img.width(); ++x) {
        if (isGrid(x, 20))
            columns << x;
    }
    for (int y = 0; y < img.height(); ++y) {
        if (isGrid(20, y))
            rows << y;
    }
    QCOMPARE(columns, (QList<int> { 5, 35, 65 }));
    QCOMPARE(rows, (QList<int> { 5, 35 }));
}

// Saves pictures for looking at. What is checked is that each type gives one figure and that both
// files can be written.
void TestFigures::gallery()
{
    const QString dir = testPathString("TEST_GALLERY_DIR");
    QVERIFY(QDir().mkpath(dir));
    Board b;
    b.board->boardState()->setInkColor(QColor(30, 60, 160));
    b.board->boardState()->setFigureThickness(3);
    b.board->boardState()->setFigureBackgroundColor(QColor(250, 220, 60));
    IFigureMode mode(b.board);
    const int cell = 110;
    // Seven figures to a row, so the 28 types fill four rows. Index 9 is column 2, row 1 and
    // starts at (240, 130). Cells of 110 leave 30 units between figures 80 wide.
    for (int i = 0; i < kFigureTypes.size(); ++i) {
        const QPointF origin(20 + (i % 7) * cell, 20 + (i / 7) * cell);
        mode.setFigureType(FigureType(kFigureTypes[i]));
        b.drag(mode, origin, origin + QPointF(80, 70));
    }
    QCOMPARE(b.figures().size(), kFigureTypes.size());
    // Arrow heads are built at a line's first paint and show from the next one.
    renderScene(b.slide, QRectF(0, 0, 7 * cell + 20, 4 * cell + 20));
    const QImage shapes = renderScene(b.slide, QRectF(0, 0, 7 * cell + 20, 4 * cell + 20));
    QVERIFY(shapes.save(dir + "/board-figures-shapes.png"));

    // A polygon-ink stroke: translucent and opaque, crossing themselves.
    QGraphicsScene scene(0, 0, 300, 200);
    auto *ink = new IInkElement;
    QString record;
    QPointF last(30, 100);
    // Each segment starts where the one before it ended, so the 40 records form one unbroken sine
    // wave from x = 30 to 270. Gaps would show in the translucent stroke.
    for (int i = 1; i <= 40; ++i) {
        const QPointF next(30 + i * 6, 100 + 60 * std::sin(i / 4.0));
        record += QStringLiteral("%1,%2,%3,%4,1,0,14,#80e0402a;")
                      .arg(last.x())
                      .arg(last.y())
                      .arg(next.x())
                      .arg(next.y());
        last = next;
    }
    // One straight opaque segment, drawn across the wave.
    record += QStringLiteral("40,40,260,170,0,0,8,#ff1e3ca0;");
    ink->setInkPoints(record);
    // From here on the scene owns the stroke and deletes it.
    scene.addItem(ink);
    QVERIFY(renderScene(&scene, scene.sceneRect()).save(dir + "/board-figures-ink.png"));
}

QTEST_MAIN(TestFigures)
#include "tst_figures.moc"
