// Polygon ink, its pencil, selection and point eraser, and the object eraser.

#include "boardfixture.h"
#include "periphery.h"

#include "board/iboardstate.h"
#include "board/islide.h"
#include "board/item/ielementframe.h"
#include "board/item/iinkelement.h"
#include "board/item/ipictureelemnt.h"
#include "board/item/ipolygonink.h"
#include "board/model/ifiguremode.h"
#include "board/model/imodemanage.h"
#include "board/model/iobjecterasemode.h"
#include "board/model/ipencilmode.h"
#include "board/model/ipointerasemode.h"
#include "board/model/iselectormode.h"

#include <QGraphicsEllipseItem>
#include <QSignalSpy>
#include <QTest>

namespace {

// Exercises ink strokes and the tools that draw, select and erase them. A stroke is an IInkElement
// group whose child items are IPolygonInkElement segments; it is built from a text record with
// eight comma-separated fields per segment, each segment closed by a semicolon, and can be written
// back to the same form. The tool tests set up a board, turn scene points into view points with
// viewOf, send down, move and up steps to a mode, then count the groups and segments left on the
// slide. Signal spies check that a gesture is announced once, or not at all.
QList<IInkElement *> inkGroups(ISlide *slide)
{
    QList<IInkElement *> groups;
    // The scene's item list also holds the segments, pictures and helper items, so the cast by
    // item type picks out the groups.
    for (QGraphicsItem *item : slide->items()) {
        if (auto *g = qgraphicsitem_cast<IInkElement *>(item))
            groups << g;
    }
    return groups;
}

// Qt returns children in stacking order, which for equal z values is the order they were added.
// The tests rely on this when they take index 0 as the first segment of a record.
QList<IPolygonInkElement *> segmentsOf(IInkElement *group)
{
    QList<IPolygonInkElement *> list;
    for (QGraphicsItem *child : group->childItems()) {
        if (auto *s = qgraphicsitem_cast<IPolygonInkElement *>(child))
            list << s;
    }
    return list;
}

// An ink group on the slide from a record.
IInkElement *addInk(ISlide *slide, const QString &record)
{
    // The record is read before the group goes onto the slide, so the slide receives a finished
    // stroke. Callers get a plain pointer to an item that now belongs to the slide and must not
    // delete it.
    auto *group = new IInkElement;
    group->setInkPoints(record);
    slide->add(group, true);
    return group;
}

} // namespace

class TestPolygonInk : public QObject
{
    Q_OBJECT

private slots:
    void recordAndReadBack();
    void malformedRecordStops();
    void translucentSegmentsDoNotDarken();
    void thicknessRestrokes();
    void strokeBookkeeping();

    void pencilDotZoomAndDevices();
    void selectorHandsGroupToFrame();
    void pointEraser();
    void objectEraser();
    void managerMakesRealModes();
};

void TestPolygonInk::recordAndReadBack()
{
    IPolygonInkElement segment(QLineF(1.5, 2, 3, 4.25), 6);
    segment.setColor(QColor(255, 0, 0));
    // Whole numbers are written without a decimal part, and the colour is written with its alpha
    // first: opaque red becomes #ffff0000.
    QCOMPARE(segment.getContent(), QStringLiteral("1.5,2,3,4.25,0,0,6,#ffff0000;"));

    IPolygonInkElement fine(QLineF(123.4567, 0, 1, 1), 2);
    fine.setColor(Qt::blue);
    // Numbers are written with six significant digits, so 123.4567 becomes 123.457. Finer detail
    // is lost when a stroke is saved and read again.
    QVERIFY(fine.getContent().startsWith(QLatin1String("123.457,")));

    const QString record = QStringLiteral("1.5,2,3,4.25,0,0,6,#ffff0000;10,20,30,40,1,1,3.5,#80"
                                          "00ff00;");
    IInkElement group;
    group.setInkPoints(record);
    const QList<IPolygonInkElement *> segs = segmentsOf(&group);
    QCOMPARE(segs.size(), 2);
    QCOMPARE(segs[0]->rawLine(), QLineF(1.5, 2, 3, 4.25));
    QCOMPARE(segs[0]->rawWidth(), 6.0);
    QCOMPARE(segs[0]->color(), QColor(255, 0, 0));
    QVERIFY(segs[1]->isTranslucent());
    QCOMPARE(segs[1]->inkElement(), &group);
    // Reading and writing must be exact inverses for values that fit in six digits, including
    // segment order and flags.
    QCOMPARE(group.getInkPoints(), record);

    // A copy writes the same record.
    std::unique_ptr<IElement> copy(group.deepCopy());
    QCOMPARE(static_cast<IInkElement *>(copy.get())->getInkPoints(), record);
}

void TestPolygonInk::malformedRecordStops()
{
    IInkElement group;
    // The expected message has to be announced before the call that prints it; the test also fails
    // if the message never comes.
    QTest::ignoreMessage(QtCriticalMsg, "Create InkElement data format error!");
    // The second segment has seven fields, without a colour. Reading stops there, so the valid
    // third segment is not added either and one segment remains.
    group.setInkPoints(QStringLiteral("1,2,3,4,0,0,5,#ff000000;1,2,3,4,0,0,5;7,8,9,10,0,0,5,"
                                      "#ff000000;"));
    QCOMPARE(segmentsOf(&group).size(), 1);

    // Text that is no record at all does not crash it.
    IInkElement other;
    QTest::ignoreMessage(QtCriticalMsg, "Create InkElement data format error!");
    other.setInkPoints(QStringLiteral(";;,,,,;"));
    QVERIFY(segmentsOf(&other).isEmpty());
    IInkElement junk;
    // Eight fields are enough to make a segment even though none of them is a number, and no error
    // message is expected.
    junk.setInkPoints(QStringLiteral("a,b,c,d,e,f,g,h;"));
    QCOMPARE(segmentsOf(&junk).size(), 1);
}

void TestPolygonInk::translucentSegmentsDoNotDarken()
{
    // Two crossing translucent segments and, apart, two opaque ones.
    QGraphicsScene scene(0, 0, 100, 100);
    auto *group = new IInkElement;
    group->setInkPoints(
        QStringLiteral("10,50,90,50,1,0,12,#800000ff;50,10,50,90,1,0,12,#800000ff;"));
    scene.addItem(group);
    const QList<IPolygonInkElement *> segs = segmentsOf(group);
    // The second segment's outline leaves out the area already covered by the first, so the
    // crossing is painted once.
    QVERIFY(!segs[1]->polygon().containsPoint(QPointF(50, 50), Qt::OddEvenFill));
    const QImage img = renderScene(&scene, scene.sceneRect(), Qt::transparent);
    // With alpha 0x80, or 128, painting the crossing twice would give about 192. The point (20,
    // 50) lies on the first segment alone, and the two readings may differ by no more than 8.
    const int crossing = qAlpha(img.pixel(50, 50));
    const int single = qAlpha(img.pixel(20, 50));
    QVERIFY2(qAbs(crossing - single) <= 8, qPrintable(QString("%1 %2").arg(crossing).arg(single)));

    IInkElement opaque;
    opaque.setInkPoints(
        QStringLiteral("10,50,90,50,0,0,12,#ff0000ff;50,10,50,90,0,0,12,#ff0000ff;"));
    // Opaque segments keep their full outline, since painting the same solid colour twice does not
    // change it.
    QVERIFY(segmentsOf(&opaque)[1]->polygon().containsPoint(QPointF(50, 50), Qt::OddEvenFill));
}

void TestPolygonInk::thicknessRestrokes()
{
    IInkElement group;
    group.setInkPoints(QStringLiteral("0,0,100,0,1,0,10,#800000ff;50,-50,50,50,1,0,10,#800000ff;"));
    IPolygonInkElement *cut = segmentsOf(&group)[1];
    QVERIFY(!cut->polygon().containsPoint(QPointF(50, 0), Qt::OddEvenFill));
    // Changing the thickness builds the outlines afresh from the raw lines, and the cut made at
    // the crossing is gone afterwards.
    group.setInkThickness(20);
    QVERIFY(cut->polygon().containsPoint(QPointF(50, 0), Qt::OddEvenFill));
    // The second segment is vertical, so its width on screen is the thickness, exactly 20 with no
    // extra margin; for the horizontal first segment it is the height.
    QCOMPARE(cut->boundingRect().width(), 20.0);
    QCOMPARE(segmentsOf(&group)[0]->boundingRect().height(), 20.0);
}

void TestPolygonInk::strokeBookkeeping()
{
    auto *a = new IPolygonInkElement(QLineF(0, 0, 1, 1), 2, false, false);
    IInkProxy *stroke = a->inkProxy();
    auto *b = new IPolygonInkElement(QLineF(1, 1, 2, 2), 2);
    // This moves b into the stroke that a already has.
    b->setInkProxy(stroke);
    stroke->addPolygon(a);
    // The order shows that b joined first and that addPolygon put a at the end, without listing it
    // twice.
    QCOMPARE(stroke->polygons(), (QList<IPolygonInkElement *> { b, a }));
    // A deleted segment takes itself out of the stroke's list. The stroke may be read as long as
    // one segment is left, and no longer after that.
    delete b;
    QCOMPARE(stroke->polygons().size(), 1);
    delete a; // the last segment takes the stroke with it
}

void TestPolygonInk::pencilDotZoomAndDevices()
{
    BoardHost host(ZK_IBOARD_ENUM::SCENE_VISUALIZER, QSize(640, 480));
    IBoard *board = host.board;
    ISlide *slide = board->currentSlide();
    board->boardState()->setInkThickness(10);
    board->boardState()->setInkColor(Qt::blue);
    IPencilMode pencil(board);

    const QPointF at = viewOf(board, QPointF(100, 100));
    // A press and release on one spot still leaves a mark: a single segment whose box is as wide
    // as the ink thickness, 10.
    send(pencil, Step::Down, at);
    send(pencil, Step::Up, at);
    QList<IInkElement *> groups = inkGroups(slide);
    QCOMPARE(groups.size(), 1);
    QCOMPARE(segmentsOf(groups[0]).size(), 1);
    QCOMPARE(segmentsOf(groups[0])[0]->boundingRect().width(), 10.0);

    // Zoom 2: half the width in the scene; two devices at once give two groups.
    board->setTransform(QTransform::fromScale(2, 2));
    // The last argument is the device number. Two devices are pressed before either moves, so the
    // pencil has to keep a separate stroke for each.
    send(pencil, Step::Down, viewOf(board, QPointF(50, 50)), 1);
    send(pencil, Step::Down, viewOf(board, QPointF(50, 120)), 2);
    send(pencil, Step::Move, viewOf(board, QPointF(90, 50)), 1);
    send(pencil, Step::Move, viewOf(board, QPointF(90, 120)), 2);
    send(pencil, Step::Move, viewOf(board, QPointF(300, 300)), 3); // never pressed: nothing
    send(pencil, Step::Up, viewOf(board, QPointF(90, 50)), 1);
    send(pencil, Step::Up, viewOf(board, QPointF(90, 120)), 2);
    groups = inkGroups(slide);
    // The dot from before plus one group for each of the two pressed devices; device 3 adds none.
    QCOMPARE(groups.size(), 3);
    for (IInkElement *g : groups) {
        // The dot was drawn at zoom 1 and has its own width, so it is skipped. The two new strokes
        // run along y 50 and y 120 and do not reach this point.
        if (g->sceneBoundingRect().contains(QPointF(100, 100)))
            continue;
        // The press gives one segment and the move another; the release at the same place adds
        // nothing.
        QCOMPARE(segmentsOf(g).size(), 2);
        // Thickness is kept constant on screen: 10 at zoom 2 is 10 / 2 = 5 in scene units.
        QCOMPARE(segmentsOf(g)[1]->rawWidth(), 5.0);
        QVERIFY(qAbs(g->sceneBoundingRect().height() - 5.0) < 1.01);
    }
}

void TestPolygonInk::selectorHandsGroupToFrame()
{
    BoardHost host(ZK_IBOARD_ENUM::SCENE_VISUALIZER, QSize(640, 480));
    IBoard *board = host.board;
    ISlide *slide = board->currentSlide();
    IInkElement *group = addInk(slide, QStringLiteral("100,100,200,100,0,0,12,#ffff0000;"));
    ISelectorMode selector(board);

    const QPointF on = viewOf(board, QPointF(150, 100));
    // The item under the pointer is a segment, a child of the group. The selector has to go up to
    // the group, which the target check below confirms.
    QVERIFY(qgraphicsitem_cast<IPolygonInkElement *>(board->at(on)));
    send(selector, Step::Down, on);
    QCOMPARE(selector.target(), static_cast<QGraphicsItem *>(group));
    send(selector, Step::Up, on);
    // The frame holds the whole group as its source, so what is done through the frame concerns
    // the stroke and not one segment.
    QCOMPARE(board->elementFrame()->eventSource(), QList<QGraphicsItem *> { group });
    QVERIFY(board->elementFrame()->isVisible());

    // Control on empty board leaves the frame; a plain press there hides it.
    const QPointF empty = viewOf(board, QPointF(400, 300));
    send(selector, Step::Down, empty, 175, Qt::ControlModifier);
    send(selector, Step::Up, empty, 175, Qt::ControlModifier);
    QVERIFY(board->elementFrame()->isVisible());
    send(selector, Step::Down, empty);
    send(selector, Step::Up, empty);
    QVERIFY(!board->elementFrame()->isVisible());
}

void TestPolygonInk::pointEraser()
{
    BoardHost host(ZK_IBOARD_ENUM::SCENE_VISUALIZER, QSize(640, 480));
    IBoard *board = host.board;
    ISlide *slide = board->currentSlide();
    board->boardState()->setPointEraserSize(QSizeF(20, 20));
    IPointEraseMode eraser(board);
    QSignalSpy erased(slide, &ISlide::sgElementsEraseredEvent);

    // A tap on a narrow segment removes it; the other segment of the group stays.
    IInkElement *group = addInk(
        slide, QStringLiteral("100,100,104,100,0,0,4,#ff0000ff;100,200,300,200,0,0,10,#ff0000ff;"));
    const QPointF tap = viewOf(board, QPointF(102, 100));
    send(eraser, Step::Down, tap);
    send(eraser, Step::Up, tap);
    QCOMPARE(segmentsOf(group).size(), 1);
    QCOMPARE(erased.count(), 1);

    // A drag across the middle of the long segment leaves two pieces, announced once.
    drag(eraser, viewOf(board, QPointF(200, 170)), viewOf(board, QPointF(200, 230)));
    QCOMPARE(erased.count(), 2);
    // The signal names the group that was cut, not the pieces that came out of it.
    QCOMPARE(erased.last().at(1).value<QList<IElement *>>(), QList<IElement *> { group });
    const QList<IPolygonInkElement *> pieces = segmentsOf(group);
    QCOMPARE(pieces.size(), 2);
    for (IPolygonInkElement *piece : pieces) {
        QCOMPARE(piece->inkElement(), group);
        // Pieces left by a cut still belong to the group but are marked as set aside. Records
        // leave them out, which is why getInkPoints below is empty while two pieces are still on
        // the slide.
        QVERIFY(group->isSetAside(piece));
        QVERIFY(!piece->sceneBoundingRect().contains(QPointF(200, 200)));
    }
    QVERIFY(group->getInkPoints().isEmpty());

    // Locked groups stay whole; a release without a cut announces nothing.
    IInkElement *locked = addInk(slide, QStringLiteral("100,300,300,300,0,0,10,#ff0000ff;"));
    locked->setLocked(true);
    drag(eraser, viewOf(board, QPointF(200, 280)), viewOf(board, QPointF(200, 320)));
    // The drag crosses the middle of the locked stroke just as it did the earlier one, yet its
    // single segment is untouched and the signal count stays at 2.
    QCOMPARE(segmentsOf(locked).size(), 1);
    QCOMPARE(erased.count(), 2);

    // No eraser circle is left in the slide.
    for (QGraphicsItem *item : slide->items())
        QVERIFY(!qgraphicsitem_cast<QGraphicsEllipseItem *>(item));
    // The eraser circle lives for one gesture; after the release the mode holds no pointer to it.
    QVERIFY(!eraser.eraserItem());
}

void TestPolygonInk::objectEraser()
{
    BoardHost host(ZK_IBOARD_ENUM::SCENE_VISUALIZER, QSize(640, 480));
    IBoard *board = host.board;
    ISlide *slide = board->currentSlide();
    auto *erase = dynamic_cast<IObjectEraseMode *>(
        board->modeManage()->modeOf(ZK_IBOARD_ENUM::MODE_OBJECT_ERASER));
    QVERIFY(erase);
    QSignalSpy removed(slide, &ISlide::sgElementsRemovedEvent);

    // Tap on a locked picture: it stays.
    QPixmap pix(40, 40);
    pix.fill(Qt::darkGreen);
    auto *picture = new IPictureElemnt;
    picture->setPixmap(pix);
    picture->setPos(300, 300);
    slide->add(picture, true);
    picture->setLocked(true);
    // The picture is 40 by 40 at (300, 300), so (320, 320) is its centre and the tap cannot miss.
    const QPointF onPicture = viewOf(board, QPointF(320, 320));
    send(*erase, Step::Down, onPicture);
    send(*erase, Step::Up, onPicture);
    QCOMPARE(picture->scene(), slide);
    QCOMPARE(removed.count(), 0);

    // A lasso that only crosses the edge of an ink stroke removes it, once, with both of its
    // segments found.
    addInk(slide,
           QStringLiteral("100,100,200,100,0,0,10,#ffff0000;200,100,200,150,0,0,10,#ffff0000;"));
    QCOMPARE(inkGroups(slide).size(), 1);
    send(*erase, Step::Down, viewOf(board, QPointF(150, 60)));
    send(*erase, Step::Move, viewOf(board, QPointF(250, 60)));
    // The lasso's lower edge runs at y 102. The first segment is 10 thick around y 100, from 95 to
    // 105, so the edge passes through it and neither segment lies wholly inside.
    send(*erase, Step::Move, viewOf(board, QPointF(250, 102)));
    send(*erase, Step::Move, viewOf(board, QPointF(150, 102)));
    send(*erase, Step::Up, viewOf(board, QPointF(150, 80)));
    QCOMPARE(inkGroups(slide).size(), 0);
    // Both segments belong to one group, so the hits must be merged into one removal and one
    // signal.
    QCOMPARE(removed.count(), 1);
    QVERIFY(!erase->lassoItem());

    // The camera picture is no element: a tap on it removes nothing.
    board->setVideoImage(deskFrame(QSize(320, 240)));
    QGraphicsItem *video = board->videoElement();
    QVERIFY(video);
    // Five units in from the corner keeps the tap inside the camera picture.
    const QPointF onVideo = viewOf(board, video->sceneBoundingRect().topLeft() + QPointF(5, 5));
    send(*erase, Step::Down, onVideo);
    send(*erase, Step::Up, onVideo);
    QCOMPARE(video->scene(), slide);
    QCOMPARE(removed.count(), 1);
}

void TestPolygonInk::managerMakesRealModes()
{
    BoardHost host(ZK_IBOARD_ENUM::SCENE_VISUALIZER, QSize(320, 240));
    IModeManage *manager = host.board->modeManage();
    QVERIFY(dynamic_cast<IObjectEraseMode *>(manager->modeOf(ZK_IBOARD_ENUM::MODE_OBJECT_ERASER)));
    manager->setCurrentMode(ZK_IBOARD_ENUM::MODE_OBJECT_ERASER);
    QVERIFY(dynamic_cast<IObjectEraseMode *>(manager->currentMode()));
    manager->setCurrentMode(ZK_IBOARD_ENUM::MODE_HEXAGON);
    auto *figure = dynamic_cast<IFigureMode *>(manager->currentMode());
    QVERIFY(figure);
    QCOMPARE(figure->figureType(), ZK_IBOARD_ENUM::FIGURE_HEXAGON);
    // Choosing the mode also sets up the figure: the hexagon type brings its six corners without a
    // further call.
    QCOMPARE(figure->vertexCount(), 6);
}

QTEST_MAIN(TestPolygonInk)
#include "tst_polygonink.moc"
