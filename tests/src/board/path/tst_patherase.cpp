// Path eraser and path figures on an offscreen Visualizer board over a synthetic picture.
#include "pathfixture.h"

#include "board/item/itextelement.h"
#include "board/model/imodemanage.h"
#include "board/path/ifigurepathelements.h"
#include "board/path/ifigurepathmode.h"
#include "board/path/ipatherasemode.h"

#include <QEvent>
#include <QSignalSpy>

#include <algorithm>

namespace {

// Length of the run of transparent pixels through p along its row.
int gapAt(const QImage &img, const QPoint &p)
{
    // Faint antialiased ink counts as ink too, so a residue of alpha 1 at p gives 0 and not a gap.
    if (qAlpha(img.pixel(p)))
        return 0;
    // l and r are both inclusive and stop at the image borders, so pixel() is not asked for a
    // column outside. A gap from 480 to 519 gives 519 - 480 + 1 = 40.
    int l = p.x(), r = p.x();
    while (l > 0 && !qAlpha(img.pixel(l - 1, p.y())))
        --l;
    while (r + 1 < img.width() && !qAlpha(img.pixel(r + 1, p.y())))
        ++r;
    return r - l + 1;
}

// Number of ink/no-ink changes along a row between x0 and x1.
int transitions(const QImage &img, int y, int x0, int x1)
{
    // Alpha above 127 counts as ink, so a soft edge makes one change and not several. A dash lying
    // wholly between x0 and x1 adds 2, and a solid run across the range adds 0.
    int n = 0;
    bool last = qAlpha(img.pixel(x0, y)) > 127;
    for (int x = x0 + 1; x <= x1; ++x) {
        const bool now = qAlpha(img.pixel(x, y)) > 127;
        n += now != last;
        last = now;
    }
    return n;
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. Each test builds its own PathBoard, so strokes do not carry over, and drives the
// tools by pointer drags and IBoardService. Results are mostly read from render(), whose pixels
// equal scene units, so the drag coordinates can be used directly to probe it.
class TestPathErase : public QObject
{
    Q_OBJECT
private slots:
    void eraseMiddle_data();
    void eraseMiddle();
    void removalOnlyAtFullCoverage();
    void widthFollowsZoom_data();
    void widthFollowsZoom();
    void twoStrokesInOneStep();
    void textUntouched();
    void noSizeErasesNothing_data();
    void noSizeErasesNothing();
    void circleUpLeft();
    void circleCutAtPictureEdge();
    void circleWhollyOutsideRemoved();
    void arrowHead();
    void triangleApex();
    void dashedStyle();
    void zeroLengthLineRemoved();
    void figuresErasedOnlyWhenInsideCovered();
    void keptPictureMatchesDrawing();
};

void TestPathErase::eraseMiddle_data()
{
    QTest::addColumn<int>("alpha");
    // Translucent ink is the stricter row: ink painted twice over itself would come out darker at
    // 127, while at 255 it would look the same.
    QTest::newRow("opaque") << 255;
    QTest::newRow("translucent") << 127;
}

void TestPathErase::eraseMiddle()
{
    QFETCH(int, alpha);
    PathBoard b;
    b.state()->setInkOpacity(alpha);
    b.state()->setInkThickness(10);
    b.board->setMode(ZK_IBOARD_ENUM::MODE_PENCIL);
    b.drag({ { 200, 300 }, { 800, 300 } });
    const QImage before = b.render();
    // The grab holds ink and picture together, so it can only be compared with another grab, never
    // with render().
    const QImage screenBefore = b.viewport()->grab().toImage();
    IBoardService::instance()->switchEraserPoint(40, ZK_IBOARD_ENUM::SceneDisplayMode(0));
    // The ink covers rows 295 to 305 and the eraser crosses it at right angles, so the gap should
    // run from about 480 to 520.
    b.drag({ { 500, 240 }, { 500, 300 }, { 500, 360 } });
    QCOMPARE(b.paths().size(), 1);
    // Taken before the extra passes below, so it shows the effect of a single erasing drag. The
    // pixel check uses columns more than 22 from the centre: half the eraser, 20, plus 2 for the
    // soft edge of the cut.
    const QImage after = b.render();
    QCOMPARE(qAlpha(after.pixel(500, 300)), 0);
    QVERIFY(qAbs(gapAt(after, QPoint(500, 300)) - 40) <= 3);
    // Outside the band every pixel is as it was: same shape, colour and width.
    for (int y = 280; y <= 320; ++y)
        for (int x = 180; x <= 820; ++x)
            if (qAbs(x - 500) > 22)
                QCOMPARE(after.pixel(x, y), before.pixel(x, y));
    // On the screen too, after more steps through the gap (each repaints the cached stroke).
    for (int i = 0; i < 4; ++i) {
        // These passes stay inside the gap, so they must change nothing. A repaint that blended
        // the stroke over itself would add up over four rounds and show in the comparison below.
        b.drag({ { 500, 250 }, { 500, 350 } });
        b.viewport()->repaint();
    }
    const QImage screenAfter = b.viewport()->grab().toImage();
    for (int x = 200; x <= 800; x += 7)
        if (qAbs(x - 500) > 22)
            QCOMPARE(screenAfter.pixel(x, 300), screenBefore.pixel(x, 300));
}

void TestPathErase::removalOnlyAtFullCoverage()
{
    PathBoard b;
    b.state()->setInkThickness(10);
    b.board->setMode(ZK_IBOARD_ENUM::MODE_PENCIL);
    b.drag({ { 300, 300 }, { 320, 300 } });
    IPathElement *stroke = b.paths().first();
    // Read while the stroke still exists, because the last drag uses it to end 20 pixels beyond
    // the right edge of the ink and that drag removes the stroke.
    const QRect source = stroke->sourceRegion().boundingRect();
    IBoardService::instance()->switchEraserPoint(30, ZK_IBOARD_ENUM::SceneDisplayMode(0));
    // The left half: the rest of the ink stays, and so does the stroke.
    b.drag({ { 280, 300 }, { 300, 300 } });
    QCOMPARE(b.paths().size(), 1);
    QCOMPARE(alphaNear(b.render(), QPoint(300, 300), 3), 0);
    // With a radius of 15 the eraser reaches x = 315, while the ink runs on to about 325. So 321
    // must still be inked, and 297 to 303 above must be empty.
    QVERIFY(alphaNear(b.render(), QPoint(321, 300)) > 0);
    // Created after the first pass, so the count of 1 belongs to the second drag alone.
    QSignalSpy removed(b.slide(), &ISlide::sgElementsRemovedEvent);
    b.drag({ { 300, 300 }, { source.right() + 20, 300 } });
    QCOMPARE(b.paths().size(), 0);
    QCOMPARE(removed.count(), 1);
}

void TestPathErase::widthFollowsZoom_data()
{
    QTest::addColumn<double>("zoom");
    QTest::newRow("1") << 1.0;
    QTest::newRow("2") << 2.0;
}

void TestPathErase::widthFollowsZoom()
{
    QFETCH(double, zoom);
    PathBoard b;
    // The stroke is thicker than the eraser is wide, so a tap leaves ink all round the hole and
    // gapAt finds an edge on both sides. The stroke is drawn before zooming, which keeps it the
    // same in both rows.
    b.state()->setInkThickness(60);
    b.board->setMode(ZK_IBOARD_ENUM::MODE_PENCIL);
    b.drag({ { 500, 500 }, { 1400, 500 } });
    if (zoom != 1)
        b.board->scalex(zoom, true);
    QCOMPARE(b.board->scaleValue(), zoom);
    IBoardService::instance()->switchEraserPoint(40, ZK_IBOARD_ENUM::SceneDisplayMode(0));
    // A tap erases a disc of the eraser's width (on the screen) around it.
    const QPoint tap = b.board->mapFromScene(QPointF(950, 500));
    // After zooming, viewport and scene positions differ, so the tap has to be mapped from the
    // scene point in the middle of the stroke.
    b.click(tap);
    const QImage img = b.render();
    // The eraser size is in screen pixels and the render in picture pixels: 40 on screen is 40 in
    // the picture at zoom 1 and 20 at zoom 2.
    const double w = 40 / zoom;
    QVERIFY2(qAbs(gapAt(img, QPoint(950, 500)) - w) <= 3,
             qPrintable(QString::number(gapAt(img, QPoint(950, 500)))));
    // A quarter of the width below the centre, the chord of a disc is w * sqrt(0.75): 34.6 for 40
    // and 17.3 for 20. A square hole would still be w wide there.
    QVERIFY(qAbs(gapAt(img, QPoint(950, 500 + int(w / 4))) - w * std::sqrt(0.75)) <= 3);
    // Three pixels below the disc, at 523 for zoom 1 and 513 for zoom 2, the row still lies within
    // the stroke, which reaches 530.
    QVERIFY(alphaNear(img, QPoint(950, 500 + int(w / 2) + 3)) > 0);
}

void TestPathErase::twoStrokesInOneStep()
{
    PathBoard b;
    b.board->setMode(ZK_IBOARD_ENUM::MODE_PENCIL);
    b.drag({ { 200, 300 }, { 400, 300 } });
    b.drag({ { 200, 310 }, { 400, 310 } });
    IBoardService::instance()->switchEraserPoint(50, ZK_IBOARD_ENUM::SceneDisplayMode(0));
    // The tap covers rows 280 to 330, so both strokes, at 300 and 310, lie under it. The eraser
    // must cut both in the same step and not stop at the first one it meets.
    b.click(QPoint(300, 305));
    for (IPathElement *p : b.paths())
        QVERIFY(!p->eraseRegion().isEmpty());
    QCOMPARE(alphaNear(b.render(), QPoint(300, 305), 8), 0);
}

void TestPathErase::textUntouched()
{
    PathBoard b;
    auto *text = new ITextElement(QStringLiteral("Kept text"));
    text->setPos(400, 400);
    text->setFontSize(30);
    b.slide()->add(text, false);
    // toAlignedRect rounds outwards to whole pixels, so the crop holds the whole text. It can
    // serve both as a crop of the render and as viewport points because the board is not zoomed.
    const QRect area = text->sceneBoundingRect().toAlignedRect();
    const QImage before = b.render().copy(area);
    IBoardService::instance()->switchEraserPoint(60, ZK_IBOARD_ENUM::SceneDisplayMode(0));
    // The eraser goes from corner to corner through the centre, over the glyphs themselves.
    b.drag({ area.topLeft(), area.center(), area.bottomRight() });
    QVERIFY(b.slide()->contains(text));
    QCOMPARE(b.render().copy(area), before);
}

void TestPathErase::noSizeErasesNothing_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("0") << 0;
    QTest::newRow("-1") << -1;
}

void TestPathErase::noSizeErasesNothing()
{
    QFETCH(int, size);
    PathBoard b;
    b.board->setMode(ZK_IBOARD_ENUM::MODE_PENCIL);
    b.drag({ { 200, 300 }, { 400, 300 } });
    const QImage before = b.render();
    // Kept while the pencil is active. Comparing cache keys later tells whether it is the very
    // same pixmap, not just one that looks alike.
    const QCursor pencil = b.viewport()->cursor();
    IBoardService::instance()->switchEraserPoint(size, ZK_IBOARD_ENUM::SceneDisplayMode(0));
    // The mode changes even for a size that erases nothing. Only the cursor and the strokes must
    // stay as they were.
    QCOMPARE(b.board->modeType(), ZK_IBOARD_ENUM::MODE_ERASER);
    QCOMPARE(b.viewport()->cursor().pixmap().cacheKey(), pencil.pixmap().cacheKey());
    b.drag({ { 200, 300 }, { 400, 300 } });
    QCOMPARE(b.paths().size(), 1);
    QVERIFY(b.paths().first()->eraseRegion().isEmpty());
    QCOMPARE(b.render(), before);
    // The cursor shows the size at switch-on.
    IBoardService::instance()->switchEraserPoint(100, ZK_IBOARD_ENUM::SceneDisplayMode(0));
    // The eraser mode is already on when 100 is first set, so the test leaves it for the select
    // tool and enters it again before looking at the cursor.
    IBoardService::instance()->switchSelect(ZK_IBOARD_ENUM::SceneDisplayMode(0));
    IBoardService::instance()->switchEraserPoint(100, ZK_IBOARD_ENUM::SceneDisplayMode(0));
    QCOMPARE(b.viewport()->cursor().pixmap().size(), QSize(100, 100));
}

void TestPathErase::circleUpLeft()
{
    PathBoard b;
    IBoardService::instance()->switchFigureCircle(ZK_IBOARD_ENUM::SceneDisplayMode(0));
    b.drag({ { 600, 500 }, { 560, 470 }, { 500, 450 } });
    QCOMPARE(b.paths().size(), 1);
    auto *circle = dynamic_cast<ICirclePathElement *>(b.paths().first());
    QVERIFY(circle);
    // The drag goes 100 left and 50 up. The larger distance gives the side, 100, and the square
    // grows from the press point towards the pointer, so its top is at 400 though the pointer
    // stopped at 450.
    QCOMPARE(circle->rect(), QRectF(500, 400, 100, 100));
    // QRectF::bottomRight is exactly x + width, y + height, without the offset of one that QRect
    // has. The corner therefore equals the press point.
    QCOMPARE(circle->rect().bottomRight(), QPointF(600, 500));
    const QImage img = b.render();
    QVERIFY(alphaNear(img, QPoint(550, 400), 2) > 0);
    QVERIFY(alphaNear(img, QPoint(500, 450), 2) > 0);
    QCOMPARE(alphaNear(img, QPoint(550, 450), 10), 0); // an outline, not a disc
}

void TestPathErase::circleCutAtPictureEdge()
{
    PathBoard b;
    // At half size the picture leaves free board around it, where a figure could show beyond the
    // picture's edge.
    b.board->scalex(0.5, true);
    const QRectF picture = b.board->videoEleBoundingRect();
    IBoardService::instance()->switchFigureCircle(ZK_IBOARD_ENUM::SceneDisplayMode(0));
    const QPoint press = b.board->mapFromScene(QPointF(1700, 300));
    const QPoint to = b.board->mapFromScene(QPointF(1800, 700));
    b.drag({ press, to });
    auto *circle = dynamic_cast<ICirclePathElement *>(b.paths().value(0));
    QVERIFY(circle);
    // The pointer moves 100 across and 400 down, so the side is 400 and the circle reaches x =
    // 2100, past the picture's 1920, though the pointer stayed inside. rect() still reports the
    // full circle.
    QCOMPARE(circle->rect(), QRectF(1700, 300, 400, 400));
    // The cut is held as erased area, so what shows is the source region minus the erase region.
    // The left side must keep its full pen width, which the second check below covers.
    const QRegion visible = circle->sourceRegion() - circle->eraseRegion();
    QVERIFY(visible.boundingRect().right() <= picture.right() + 1);
    QVERIFY(visible.boundingRect().left() <= 1700 - circle->thickness() + 1);
    // The rectangle drawn the same way is not cut.
    IBoardService::instance()->switchFigureRectangle(ZK_IBOARD_ENUM::SceneDisplayMode(0));
    b.drag({ press, to });
    QVERIFY(b.paths().last()->eraseRegion().isEmpty());
}

void TestPathErase::circleWhollyOutsideRemoved()
{
    PathBoard b;
    b.board->scalex(0.5, true);
    IBoardService::instance()->switchFigureCircle(ZK_IBOARD_ENUM::SceneDisplayMode(0));
    // The board keeps such presses from the tool; a mode driven directly still meets them.
    IModeBase *mode = b.board->mode();
    QEvent e(QEvent::MouseButtonPress);
    const QPointF outside = b.board->mapFromScene(QPointF(-400, -400));
    // Guards the setup: if the point fell inside the picture, the circle would rightly stay and
    // the test would prove nothing.
    QVERIFY(!b.board->videoEleBoundingRect().contains(b.board->mapToScene(outside.toPoint())));
    IDeviceEventArgs down(ISlidePoint(outside), &e, 175);
    // 40 viewport pixels are 80 scene units at half size, so the circle spans about -400 to -320
    // and stays clear of the picture.
    IDeviceEventArgs up(ISlidePoint(outside + QPointF(40, 40)), &e, 175);
    mode->deviceDown(&down);
    mode->deviceMove(&up);
    // The circle exists while it is being dragged. Only the release decides that nothing of it is
    // visible and removes it.
    QCOMPARE(b.paths().size(), 1);
    QSignalSpy removed(b.slide(), &ISlide::sgElementsRemovedEvent);
    mode->deviceUp(&up);
    QCOMPARE(b.paths().size(), 0);
    QCOMPARE(removed.count(), 1);
}

void TestPathErase::arrowHead()
{
    PathBoard b;
    b.state()->setInkThickness(5);
    IBoardService::instance()->switchFigureEndArrow(ZK_IBOARD_ENUM::SceneDisplayMode(0));
    b.drag({ { 400, 600 }, { 600, 600 }, { 800, 600 } });
    auto *arrow = dynamic_cast<IEndArrowPathElement *>(b.paths().value(0));
    QVERIFY(arrow);
    QList<QPointF> points;
    const QPainterPath path = arrow->path();
    for (int i = 0; i < path.elementCount(); ++i)
        points << QPointF(path.elementAt(i));
    // The wings start 35 behind the tip at (800, 600) and 17 to either side of the shaft, hence
    // (765, 583) and (765, 617).
    QVERIFY(points.contains(QPointF(765, 583)));
    QVERIFY(points.contains(QPointF(765, 617)));
    const QImage img = b.render();
    QVERIFY(alphaNear(img, QPoint(782, 591), 1) > 0); // on a wing
    // At x = 775 the shaft ends near y = 602.5 and the lower wing begins near 609, so row 606 is
    // empty unless the head is filled.
    QCOMPARE(alphaNear(img, QPoint(775, 606)), 0); // inside the V: open, not filled
}

void TestPathErase::triangleApex()
{
    PathBoard b;
    IBoardService::instance()->switchFigureTriangle(ZK_IBOARD_ENUM::SceneDisplayMode(0));
    b.drag({ { 300, 700 }, { 401, 800 } });
    auto *tri = dynamic_cast<IIsoscelesTrianglePathElement *>(b.paths().value(0));
    QVERIFY(tri);
    // The path starts at the apex. The width of 101 is odd, so its half is cut down to 50 and the
    // apex sits on the whole coordinate 300 + 50 = 350.
    QCOMPARE(QPointF(tri->path().elementAt(0)), QPointF(350, 700));
    const QImage img = b.render();
    QVERIFY(alphaNear(img, QPoint(350, 701), 1) > 0);
    QVERIFY(alphaNear(img, QPoint(350, 800), 1) > 0);
    // Dragged upwards it points down and keeps that orientation.
    b.drag({ { 600, 800 }, { 701, 700 } });
    // The apex stays on the row of the press, 800, and the base goes to the pointer's row, 700.
    QCOMPARE(QPointF(b.paths().last()->path().elementAt(0)), QPointF(650, 800));
}

void TestPathErase::dashedStyle()
{
    PathBoard b;
    b.state()->setInkThickness(6);
    IBoardService::instance()->modifyPencilLinestyle(int(Qt::DashLine));
    IBoardService::instance()->switchFigureLine(ZK_IBOARD_ENUM::SceneDisplayMode(0));
    b.drag({ { 200, 900 }, { 1000, 900 } });
    IBoardService::instance()->switchFigureRectangle(ZK_IBOARD_ENUM::SceneDisplayMode(0));
    b.drag({ { 1200, 300 }, { 1600, 600 } });
    b.board->setMode(ZK_IBOARD_ENUM::MODE_PENCIL);
    b.drag({ { 200, 100 }, { 1000, 100 } });
    const QImage img = b.render();
    // The range stays 20 pixels inside both ends. Qt's dash pattern, 4 pen widths on and 2 off,
    // repeats every 36 pixels at width 6, about 42 changes over 760 pixels, so 20 leaves a wide
    // margin.
    QVERIFY(transitions(img, 900, 220, 980) > 20);
    QVERIFY(transitions(img, 300, 1220, 1580) > 10);
    QCOMPARE(transitions(img, 100, 220, 980), 0); // pencil strokes stay solid
}

void TestPathErase::zeroLengthLineRemoved()
{
    PathBoard b;
    for (auto sw : { &IBoardService::switchFigureLine, &IBoardService::switchFigureEndArrow }) {
        (IBoardService::instance()->*sw)(ZK_IBOARD_ENUM::SceneDisplayMode(0));
        // A new spy for each tool, so the count starts at 0 both times. One removal also proves
        // that the press did create an element.
        QSignalSpy removed(b.slide(), &ISlide::sgElementsRemovedEvent);
        b.click(QPoint(500, 500));
        QCOMPARE(b.paths().size(), 0);
        QCOMPARE(removed.count(), 1);
    }
}

void TestPathErase::figuresErasedOnlyWhenInsideCovered()
{
    PathBoard b;
    IBoardService::instance()->switchFigureRectangle(ZK_IBOARD_ENUM::SceneDisplayMode(0));
    b.drag({ { 400, 400 }, { 440, 440 } });
    IBoardService::instance()->switchEraserPoint(30, ZK_IBOARD_ENUM::SceneDisplayMode(0));
    // Around the outline only: the inside still counts.
    b.drag({ { 380, 400 },
             { 460, 400 },
             { 460, 440 },
             { 380, 440 },
             { 400, 380 },
             { 400, 460 },
             { 440, 460 },
             { 440, 380 } });
    // With a radius of 15, sweeps along the edges at 400 and 440 leave the square from 415 to 425
    // uncovered. That small rest keeps the figure alive until the pass along y = 420, which covers
    // 405 to 435.
    QCOMPARE(b.paths().size(), 1);
    b.drag({ { 380, 420 }, { 460, 420 } });
    QCOMPARE(b.paths().size(), 0);
}

// Strokes and figures blit a picture kept at item resolution, whose erased pixels are cleared in
// place: the screen must show what drawing each path through its clip shows.
void TestPathErase::keptPictureMatchesDrawing()
{
    PathBoard b;
    b.state()->setInkThickness(12);
    b.state()->setInkOpacity(70);
    b.board->setMode(ZK_IBOARD_ENUM::MODE_PENCIL);
    b.drag({ { 200, 300 }, { 400, 420 }, { 700, 280 }, { 1000, 430 } });
    b.drag({ { 300, 200 }, { 500, 600 } });
    IBoardService::instance()->switchFigureCircle(ZK_IBOARD_ENUM::SceneDisplayMode(0));
    b.drag({ { 1200, 300 }, { 1500, 600 } });
    // repaint() paints at once, where update() would wait for the event loop. The pictures must
    // exist before the eraser runs, or clearing pixels in place would go untested.
    b.viewport()->repaint();
    for (IPathElement *p : b.paths())
        QVERIFY(p->hasCachedPicture());
    // Diagonal and straight cuts through all three, and a tap.
    IBoardService::instance()->switchEraserPoint(30, ZK_IBOARD_ENUM::SceneDisplayMode(0));
    b.drag({ { 250, 250 }, { 450, 500 } });
    b.drag({ { 1100, 450 }, { 1600, 450 } });
    b.click(QPoint(700, 285));
    b.viewport()->repaint();
    QCOMPARE(b.paths().size(), 3);
    const QImage kept = b.viewport()->grab().toImage();
    const QImage keptRender = b.render();
    for (IPathElement *p : b.paths()) {
        // If erasing had dropped the picture, the kept images would also come from direct drawing
        // and the comparison would compare drawing with itself.
        QVERIFY(p->hasCachedPicture());
        p->setPictureCacheEnabled(false);
    }
    b.viewport()->repaint();
    const QImage drawn = b.viewport()->grab().toImage();
    const QImage drawnRender = b.render();
    // Blending a premultiplied picture may round one step apart from blending the pen.
    const auto close = [](const QImage &x, const QImage &y) {
        // The result is the largest difference in any channel of any pixel, so one wrong pixel is
        // enough to fail and cannot be averaged away.
        int worst = 0;
        for (int row = 0; row < x.height(); ++row)
            for (int col = 0; col < x.width(); ++col) {
                const QRgb a = x.pixel(col, row), c = y.pixel(col, row);
                worst = std::max({ worst, qAbs(qRed(a) - qRed(c)), qAbs(qGreen(a) - qGreen(c)),
                                   qAbs(qBlue(a) - qBlue(c)), qAbs(qAlpha(a) - qAlpha(c)) });
            }
        return worst;
    };
    // close() walks over the size of its first image and reads the second at the same places, so
    // the sizes are compared first.
    QCOMPARE(kept.size(), drawn.size());
    QVERIFY2(close(kept, drawn) <= 2, qPrintable(QString::number(close(kept, drawn))));
    QVERIFY2(close(keptRender, drawnRender) <= 2,
             qPrintable(QString::number(close(keptRender, drawnRender))));
    QCOMPARE(alphaNear(keptRender, QPoint(700, 285), 5), 0);
    // A cleared path lets go of its picture; it comes back when it is shown again.
    IPathElement *first = b.paths().first();
    first->setPictureCacheEnabled(true);
    b.viewport()->repaint();
    QVERIFY(first->hasCachedPicture());
    IBoardService::instance()->clearCurrentSlideAllItems();
    QVERIFY(!first->hasCachedPicture());
}

QTEST_MAIN(TestPathErase)
#include "tst_patherase.moc"
