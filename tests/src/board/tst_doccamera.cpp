// The Doccamera overlay: grips and cursors, drags, the pushed area, normalising, dropped
// clicks, the portrait outline, the shade; and the picture in picture picked up through it.
#include "boardfixture.h"

#include "board/islide.h"
#include "board/item/idoccameraitem.h"
#include "board/item/ielementframe.h"
#include "board/item/ipictureelemnt.h"
#include "board/model/idoccameramodes.h"

#include <QMouseEvent>
#include <QTest>

namespace {

// Plays one drag as the mode sees it: an optional hover move, then press, move and release, all in
// view coordinates. The hover stands for the mouse arriving before it is pressed, and passing
// false leaves it out. With the same point twice the drag becomes a click with a zero-length move
// in the middle.
void dragOn(IBoard *board, const QPoint &from, const QPoint &to, bool hover = true)
{
    if (hover)
        feedMode(board, QEvent::MouseMove, from);
    feedMode(board, QEvent::MouseButtonPress, from);
    feedMode(board, QEvent::MouseMove, to);
    feedMode(board, QEvent::MouseButtonRelease, to);
}

// A board with a camera picture and the overlay in mode 2, ready for drags. Tests give positions
// as scene points and pass them through view(), because after centerOn() the view's origin need
// not be the scene's.
struct DocBoard
{
    // Stays above the board pointer: members are initialised in declaration order, and board is
    // read from host.
    BoardHost host { ZK_IBOARD_ENUM::SCENE_DOCCAMERA, QSize(960, 540) };
    IBoard *board = host.board;
    IDoccameraItem *item = nullptr;
    DocBoard()
    {
        // Removes any zoom, so that one view pixel equals one scene unit and the expected
        // rectangles can be written in plain scene numbers.
        board->resetTransform();
        board->setVideoImage(deskFrame(QSize(1920, 1080)));
        board->centerOn(board->videoElement());
        board->setDoccameraMode(2);
        // The cast gives null if the board's overlay is of another type; drags() checks for that
        // before using it.
        item = dynamic_cast<IDoccameraItem *>(board->doccameraItem());
    }
    // A view point of a scene point.
    QPoint view(int x, int y) const { return board->mapFromScene(QPointF(x, y)); }
};

} // namespace

// Grips, portrait and shade work on a bare overlay item built with a null first argument, so they
// look at its rules and painting alone. The other tests go through a whole DocBoard and its mouse
// handling.
class TestDoccamera : public QObject
{
    Q_OBJECT
private slots:
    // The scale is a global, and portrait() changes it. Qt Test runs init and cleanup around each
    // data row, also after a failed check has returned early, so no row inherits a scale of 2.
    void init() { IGSQUARERATE = 1; }
    void cleanup() { IGSQUARERATE = 1; }
    void grips_data();
    void grips();
    void drags_data();
    void drags();
    void newAreas_data();
    void newAreas();
    void portrait_data();
    void portrait();
    void shade();
    void pictureInPicture();
};

// The points lie on the border or up to 3 pixels off it: (302, 97) is 3 right of 299 and 3 above
// 100. A corner point is near two edges as well, so the corner rows also fix that corners win over
// edges, and the edge rows that edges win over the inside.
void TestDoccamera::grips_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("grip");
    QTest::addColumn<int>("cursor");
    // Area (100, 100)-(299, 199); d = 2 at scale 1.
    // clang-format off
    QTest::newRow("top left")     << QPoint(100, 100) << 7  << int(Qt::SizeFDiagCursor);
    QTest::newRow("top right")    << QPoint(302, 97)  << 8  << int(Qt::SizeBDiagCursor);
    QTest::newRow("bottom left")  << QPoint(97, 201)  << 9  << int(Qt::SizeBDiagCursor);
    QTest::newRow("bottom right") << QPoint(299, 199) << 10 << int(Qt::SizeFDiagCursor);
    QTest::newRow("top edge")     << QPoint(200, 98)  << 3  << int(Qt::SizeVerCursor);
    QTest::newRow("bottom edge")  << QPoint(200, 201) << 4  << int(Qt::SizeVerCursor);
    QTest::newRow("left edge")    << QPoint(102, 150) << 5  << int(Qt::SizeHorCursor);
    QTest::newRow("right edge")   << QPoint(297, 150) << 6  << int(Qt::SizeHorCursor);
    QTest::newRow("inside")       << QPoint(200, 150) << 2  << int(Qt::ClosedHandCursor);
    QTest::newRow("outside")      << QPoint(400, 300) << 0  << int(Qt::CrossCursor);
    // clang-format on
}

// Asks about the same point twice. Without an area it must give grip 0 and the cross cursor
// wherever it lies; once the area is set, the row's grip and cursor must appear.
void TestDoccamera::grips()
{
    QFETCH(QPoint, at);
    QFETCH(int, grip);
    QFETCH(int, cursor);
    IDoccameraItem item(nullptr, QSize(800, 600));
    item.setDoccameraMode(2);
    item.updateCursor(at);
    QCOMPARE(item.grip(), 0);
    QCOMPARE(int(item.cursor().shape()), int(Qt::CrossCursor));
    item.setDoccameraArea(QRect(QPoint(100, 100), QPoint(299, 199)));
    item.updateCursor(at);
    QCOMPARE(item.grip(), grip);
    QCOMPARE(int(item.cursor().shape()), cursor);
}

// The whole-area row moves by (30, -10), so both corners shift alike. In the right-edge row the
// edge goes to 1000, which is 40 past the picture's limit of 960; the area is shifted left by 40,
// which gives 60 to 960 and keeps the dragged width. The row past the top would put the top at
// -150; it stops at 0 and the height of 100 is kept.
void TestDoccamera::drags_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QRect>("expected");
    // Area (100, 100)-(299, 199) on a 960 x 540 picture.
    // clang-format off
    QTest::newRow("top-left corner") << QPoint(100, 100) << QPoint(80, 120)
                                     << QRect(QPoint(80, 120), QPoint(299, 199));
    QTest::newRow("whole area")      << QPoint(200, 150) << QPoint(230, 140)
                                     << QRect(QPoint(130, 90), QPoint(329, 189));
    QTest::newRow("right edge pushes the area back") << QPoint(299, 150) << QPoint(1000, 150)
                                     << QRect(QPoint(60, 100), QPoint(960, 199));
    QTest::newRow("moved past the top") << QPoint(200, 150) << QPoint(200, -100)
                                     << QRect(QPoint(100, 0), QPoint(299, 99));
    // clang-format on
}

void TestDoccamera::drags()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QRect, expected);
    DocBoard doc;
    QVERIFY(doc.item);
    // The limits in the table hold for a picture of 960 x 540 scene units, although the frame fed
    // in is 1920 x 1080. Checking the size first keeps a scaling error from looking like a drag
    // error.
    QCOMPARE(doc.board->videoEleBoundingRect().size(), QSizeF(960, 540));
    doc.item->setDoccameraArea(QRect(QPoint(100, 100), QPoint(299, 199)));
    dragOn(doc.board, doc.view(from.x(), from.y()), doc.view(to.x(), to.y()));
    QCOMPARE(doc.item->doccameraArea(), expected);
    // The release must let go of the grip, or later moves would go on changing the area.
    QCOMPARE(doc.item->grip(), 0);
}

// QRect counts both corner pixels, so 200 to 203 is 4 wide and 200 to 204 is 5. One side under 5
// is enough to drop the area: the 4-wide row is 61 high and still goes. A click spans 1 by 1 and
// goes the same way.
void TestDoccamera::newAreas_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QRect>("expected");
    // clang-format off
    QTest::newRow("left to right") << QPoint(100, 80) << QPoint(300, 180)
                                   << QRect(QPoint(100, 80), QPoint(300, 180));
    // Right to left: (300, 180)-(100, 80) is w = -199, h = -99, rebuilt around (200, 130).
    QTest::newRow("right to left") << QPoint(300, 180) << QPoint(100, 80)
                                   << QRect(QPoint(101, 81), QPoint(299, 179));
    QTest::newRow("a click leaves no area") << QPoint(200, 200) << QPoint(200, 200) << QRect();
    QTest::newRow("4 wide is dropped") << QPoint(200, 200) << QPoint(203, 260) << QRect();
    QTest::newRow("5 by 5 stays") << QPoint(200, 200) << QPoint(204, 204)
                                  << QRect(QPoint(200, 200), QPoint(204, 204));
    // clang-format on
}

// Starts with no area, so the drag has nothing to grip and draws a new one. A dropped area must
// read back as a null QRect.
void TestDoccamera::newAreas()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QRect, expected);
    DocBoard doc;
    dragOn(doc.board, doc.view(from.x(), from.y()), doc.view(to.x(), to.y()));
    QCOMPARE(doc.item->doccameraArea(), expected);
    // The board hands the area out as a polygon. Its size is compared and its position is not, and
    // rows that leave no area skip the check.
    const QPolygonF read = doc.board->doccameraArea();
    if (!expected.isNull())
        QCOMPARE(read.boundingRect().size(), QSizeF(expected.size()));
}

// The outline's box is 815 x 870 times the scale. On 1200 x 900 that puts it at left 192, top 30;
// on 900 x 1000 at left 42, top 130; at scale 2 on 2000 x 1800 it is 1630 x 1740 at left 185, top
// 60.
void TestDoccamera::portrait_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<QSize>("display");
    QTest::newRow("s1 wide") << 1.0 << QSize(1200, 900);
    QTest::newRow("s1 narrow") << 1.0 << QSize(900, 1000);
    QTest::newRow("s2") << 2.0 << QSize(2000, 1800);
}

void TestDoccamera::portrait()
{
    QFETCH(double, scale);
    QFETCH(QSize, display);
    // Set before the item is built, so that construction and painting both happen under the row's
    // scale.
    IGSQUARERATE = scale;
    IDoccameraItem item(nullptr, display);
    item.setDoccameraMode(3);
    QImage img(display, QImage::Format_ARGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    item.paint(&p, nullptr, nullptr);
    p.end();
    const int w = int(815 * scale), h = int(870 * scale);
    const int left = (display.width() - w) / 2, top = display.height() - h;
    // White outline pixels only inside the outline's box, which stands on the bottom edge.
    QRect drawn;
    // Grows drawn by each bright pixel until it is the tight box around the outline. The image was
    // filled black, and the threshold of 128 also takes in softened edge pixels that are more than
    // half white.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qRed(img.pixel(x, y)) > 128 && qGreen(img.pixel(x, y)) > 128)
                drawn |= QRect(x, y, 1, 1);
    QVERIFY(!drawn.isEmpty());
    QVERIFY2(QRect(left, top, w, h).contains(drawn),
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(drawn.x())
                            .arg(drawn.y())
                            .arg(drawn.width())
                            .arg(drawn.height())));
    // The last pixel row is height - 1, so the outline may end at most two rows above it. The
    // centre check below allows 3 pixels for whole-number halving and the pen's width.
    QVERIFY(drawn.bottom() >= display.height() - 3);
    QVERIFY(qAbs(drawn.center().x() - display.width() / 2) <= 3);
}

// Painting on a fully transparent image lets the alpha tell what was touched: shaded pixels read
// exactly black at 150, and pixels left alone stay at 0.
void TestDoccamera::shade()
{
    IDoccameraItem item(nullptr, QSize(400, 300));
    item.setDoccameraMode(2);
    item.setDoccameraArea(QRect(QPoint(100, 150), QPoint(299, 249)));
    QImage img(400, 300, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    item.paint(&p, nullptr, nullptr);
    p.end();
    // Outside: black at alpha 150; inside: untouched; the outline is red.
    QCOMPARE(img.pixelColor(20, 280), QColor(0, 0, 0, 150));
    QCOMPARE(img.pixelColor(350, 200), QColor(0, 0, 0, 150));
    QCOMPARE(img.pixelColor(200, 200).alpha(), 0);
    QCOMPARE(img.pixelColor(150, 180).alpha(), 0);
    // Checked loosely, since the outline's pixels may be blended with what lies under them.
    const QColor edge = img.pixelColor(200, 150);
    QVERIFY(edge.red() > 200 && edge.green() < 50);
    // No area: nothing shaded.
    item.setDoccameraArea(QRect());
    // The first painting has to be wiped, or its shade would still be there when the second one
    // draws nothing.
    img.fill(Qt::transparent);
    p.begin(&img);
    item.paint(&p, nullptr, nullptr);
    p.end();
    QCOMPARE(img.pixelColor(20, 280).alpha(), 0);
}

// With the overlay in mode 1, a drag that starts on the small camera must move that picture and
// bring up the element frame for it, instead of drawing an area.
void TestDoccamera::pictureInPicture()
{
    DocBoard doc;
    IBoard *board = doc.board;
    auto *frame = new ICameraElementFrame(board);
    board->setElementFrame(frame);
    board->setSmallCamera(true, deskFrame(QSize(240, 135), false));
    IPictureElemnt *pip = board->smallCamera();
    QVERIFY(pip);
    doc.item->setDoccameraMode(1);
    const QPointF was = pip->scenePos();
    // The drag starts at the middle of the picture, converted to view pixels. As the board is not
    // zoomed, (60, -40) in the view is the same step in the scene.
    const QPoint start = board->mapFromScene(pip->sceneBoundingRect().center());
    dragOn(board, start, start + QPoint(60, -40), false);
    // View points are whole pixels, so the move is compared with a tolerance of 1.5. The y check
    // adds 40 because the drag goes up.
    QVERIFY2(qAbs(pip->scenePos().x() - was.x() - 60) < 1.5
                 && qAbs(pip->scenePos().y() - was.y() + 40) < 1.5,
             qPrintable(QStringLiteral("%1,%2").arg(pip->scenePos().x()).arg(pip->scenePos().y())));
    QVERIFY(frame->isVisible());
    // The frame must hold just the picture that was picked up.
    QCOMPARE(frame->eventSource(), QList<QGraphicsItem *>({ pip }));
    QVERIFY(frame->menuWidget()->isVisible());
    // A press on the empty picture hides the frame again.
    dragOn(board, doc.view(20, 500), doc.view(20, 500), false);
    QVERIFY(!frame->isVisible());
}

QTEST_MAIN(TestDoccamera)
#include "tst_doccamera.moc"
