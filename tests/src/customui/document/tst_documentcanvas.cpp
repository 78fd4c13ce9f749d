// The Document canvas and its item: zoom, pan, rotation and fit; pictures, pairs and the
// unified-size preview; the crop lines; broken files in every mode.

#include "../../testtime.h"
#include "app/iglobals.h"
#include "customui/document/idocumentboard.h"
#include "customui/document/idocumentitem.h"
#include "documenttest.h"
#include "service/iconfigureservice.h"

#include <QCursor>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace documenttest;
using Item = IDocumentItem;

namespace {

// Reads the zoom factor back from a view transform built of one uniform scale and quarter turns.
// At 0 or 180 degrees it sits in m11, negative at 180; at 90 or 270 the cosine is 0 and it sits in
// m12.
double zoomOf(const QTransform &t)
{
    if (t.type() == QTransform::TxScale)
        return qAbs(t.m11());
    if (t.type() == QTransform::TxRotate)
        return qAbs(t.m12());
    // An identity or a pure translation carries no scale.
    return 1.0;
}

// Paper width and height in mm, dpi, colour, vertical position, horizontal position, adjustment.
// 210 / 25.4 * 300 gives 2480 pixels.
const QStringList kA4 = { "210", "297", "300", "white", "1", "1", "0" };

} // namespace

// Qt Test runs initTestCase() once, then init() and cleanup() around each test and each of its
// data rows, so the tests share only the picture files.
class TestDocumentCanvas : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        pipelinetest::startPipelineTests(m_home);
        IGSQUARERATE = 1.0;
        IConfigureService::instance()->set(&ISettings::langId, QStringLiteral("1033"));
        // Returns before any picture is written; writePicture() would end the whole process if it
        // could not save.
        QVERIFY(m_dir.isValid());
        // One picture is twice as wide as high, the other twice as high as wide, so fitting is
        // limited once by width and once by height.
        m_wide = writePicture(m_dir.filePath("wide.jpg"), QSize(1000, 500));
        m_tall = writePicture(m_dir.filePath("tall.png"), QSize(300, 600), QColor(250, 240, 220));
        // Shown at exactly half its width in an 800 x 600 crop layout (720 x 520 work area).
        m_crop = writePicture(m_dir.filePath("crop.jpg"), QSize(1440, 1040));
    }

    void init()
    {
        m_board.reset(new IDocumentBoard(nullptr));
        m_board->resize(800, 600);
        m_board->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_board.data()));
        m_board->setImage(m_wide, QString());
        // Many expected values below are worked out from 800 x 600. If the window gets another
        // size, the test is skipped here with a clear failure.
        QCOMPARE(m_board->item()->displaySize, QSize(800, 600));
        // Parks the pointer away from the canvas, because zooming depends on whether it is over
        // the picture.
        QCursor::setPos(-5000, -5000);
    }

    // Deletes the old window before init() builds the next one; the reset() there constructs the
    // new board first.
    void cleanup() { m_board.reset(); }

    void zoomLimits_data()
    {
        // 100 steps are plenty: 1.1 passes 10 after 25 steps, and 0.9 falls below 0.05 after 29.
        QTest::addColumn<double>("factor");
        QTest::addColumn<double>("limit");
        QTest::newRow("in") << 1.1 << 10.0;
        QTest::newRow("out") << 0.9 << 0.05;
    }
    void zoomLimits()
    {
        QFETCH(double, factor);
        QFETCH(double, limit);
        for (int i = 0; i < 100; ++i)
            m_board->scalex(factor);
        // The zoom must land on the limit itself. Merely refusing the step that overshoots would
        // leave it at 1.1^24, about 9.85.
        QCOMPARE(zoomOf(m_board->transform()), limit);
    }

    // Over the picture the scene point under the cursor stays put.
    void zoomAboutCursor()
    {
        // Off the view centre (400, 300) on purpose: a zoom about the centre would shift the scene
        // point here by about 19 units and fail.
        const QPoint at(300, 250);
        QCursor::setPos(m_board->mapToGlobal(at));
        // Makes sure the pointer really moved; otherwise the zoom would take the path for a cursor
        // beside the picture.
        QVERIFY(m_board->itemContains(QCursor::pos()));
        const QPointF before = m_board->mapToScene(at);
        m_board->scalex(1.1);
        m_board->scalex(1.1);
        const QPointF after = m_board->mapToScene(at);
        QVERIFY2(QLineF(before, after).length() < 1.0,
                 qPrintable(QString("%1,%2 -> %3,%4")
                                .arg(before.x())
                                .arg(before.y())
                                .arg(after.x())
                                .arg(after.y())));
    }

    // Beside the picture its centre stays put on screen, at each view rotation.
    void zoomBesidePicture_data()
    {
        QTest::addColumn<int>("rotation");
        for (int r : { 0, 90, 180, 270 })
            QTest::newRow(qPrintable(QString::number(r))) << r;
    }
    void zoomBesidePicture()
    {
        QFETCH(int, rotation);
        m_board->setRotationValue(rotation);
        m_board->doRotate(rotation);
        m_board->scalex(0.5); // the picture shrinks away from the canvas edge
        // Proves that the next zoom runs with the cursor beside the picture, the case under test.
        QVERIFY(!m_board->itemContains(QCursor::pos()));
        Item *item = m_board->item();
        const QPoint before = m_board->mapFromScene(item->sceneBoundingRect().center());
        // 0.5 * 1.5 leaves the picture at 0.75 of its fitted size.
        m_board->scalex(1.5);
        const QPoint after = m_board->mapFromScene(item->sceneBoundingRect().center());
        // Allows one pixel of rounding on each axis.
        QVERIFY2((after - before).manhattanLength() <= 2,
                 qPrintable(QString("%1,%2 -> %3,%4")
                                .arg(before.x())
                                .arg(before.y())
                                .arg(after.x())
                                .arg(after.y())));
    }

    // Setting a new picture on the board drops zoom, pan and rotation left from the one before.
    void newEntryIsFitted()
    {
        m_board->scalex(3);
        // A left drag of 50 x 40 pixels while zoomed in, so the fit also has to undo a pan.
        QTest::mousePress(m_board->viewport(), Qt::LeftButton, {}, QPoint(400, 300));
        QTest::mouseMove(m_board->viewport(), QPoint(450, 340));
        QTest::mouseRelease(m_board->viewport(), Qt::LeftButton, {}, QPoint(450, 340));
        m_board->setRotationValue(90);
        m_board->doRotate(90);
        // A quarter turn swaps the sides of the area the item lays itself out in.
        QCOMPARE(m_board->item()->displaySize, QSize(600, 800));
        m_board->setImage(m_tall, QString());
        QVERIFY(m_board->transform().isIdentity());
        QCOMPARE(m_board->rotation(), 0.0);
        QCOMPARE(m_board->item()->displaySize, QSize(800, 600));
        // A pan lives in the scroll position, not in the transform, so the identity check above
        // can't see it.
        QCOMPARE(m_board->mapFromScene(m_board->item()->sceneBoundingRect().center()),
                 QPoint(400, 300));
    }

    // Unlike setImage(), clear() empties the item but leaves the view's transform alone.
    void clearKeepsZoom()
    {
        m_board->scalex(2);
        const QTransform zoomed = m_board->transform();
        m_board->clear();
        QCOMPARE(m_board->transform(), zoomed);
        QVERIFY(m_board->item()->image.isNull());
        QCOMPARE(m_board->item()->mode, 0);
    }

    // A double click takes back the zoom but keeps the quarter turn.
    void doubleClickScalesBack()
    {
        m_board->setRotationValue(90);
        m_board->doRotate(90);
        m_board->scalex(2.5);
        QTest::mouseDClick(m_board->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        const QTransform t = m_board->transform();
        QCOMPARE(zoomOf(t), 1.0);
        // zoomOf() also returns 1.0 for an identity, so the type and m11 must show that the turn
        // survived: at 90 degrees m11 is 0, after a full reset it would be 1.
        QCOMPARE(t.type(), QTransform::TxRotate);
        QVERIFY(qAbs(t.m11()) < 1e-9);
    }

    void wheelAndKeys()
    {
        QWheelEvent none(QPointF(5, 5), m_board->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_board->viewport(), &none);
        QCOMPARE(zoomOf(m_board->transform()), 0.9); // a zero delta zooms out
        QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
        QApplication::sendEvent(m_board.data(), &left);
        // Events start out accepted, so this shows that the board ignored the arrow key, which
        // lets a parent widget handle it instead of the view scrolling.
        QVERIFY(!left.isAccepted());
    }

    // Pairs by paths leave a gap; pairs by pictures halve the plain width.
    void pairLayouts()
    {
        Item *item = m_board->item();
        item->setImage(m_wide, m_tall);
        // Each half is (800 - 10) / 2 = 395 wide. The wide picture becomes 395 x 197, the tall one
        // 300 x 600.
        QCOMPARE(item->image.size(), QSize(1000, 500).scaled(QSize(395, 600), Qt::KeepAspectRatio));
        QCOMPARE(item->image2.size(), QSize(300, 600).scaled(QSize(395, 600), Qt::KeepAspectRatio));
        item->setImage(QImage(m_wide), QImage(m_tall));
        // The first picture fits half the full width, giving 400 x 200.
        const QSize fit = QSize(1000, 500).scaled(QSize(400, 600), Qt::KeepAspectRatio);
        QCOMPARE(item->image.size(), fit);
        // The second is fitted into the first one's result, not into its own half: 300 x 600
        // becomes 100 x 200, so both have the same height.
        QCOMPARE(item->image2.size(), QSize(300, 600).scaled(fit, Qt::KeepAspectRatio));
        // A null second picture means a single one, which gets the full area; the second image of
        // the earlier pair must go.
        item->setImage(QImage(m_tall), QImage());
        QCOMPARE(item->image.size(), QSize(300, 600));
        QVERIFY(item->image2.isNull());
    }

    // A4 at 300 dpi is 2480 x 3508 paper pixels: a picture of that size covers the paper.
    void formatPaper()
    {
        const QString a4 = writePicture(m_dir.filePath("a4.jpg"), QSize(2480, 3508));
        Item *item = m_board->item();
        item->setImageFormat(kA4, a4, QString());
        QCOMPARE(item->mode, 1);
        // The cell is a square, its side limited here by the canvas height.
        QCOMPARE(item->cell, QRect(0, 0, 600, 600));
        // 2480 x 3508 scaled into the cell gives 424 x 600.
        QCOMPARE(item->paper.size(), QSize(2480, 3508).scaled(600, 600, Qt::KeepAspectRatio));
        QVERIFY(qAbs(item->image.width() - item->paper.width()) <= 1);
        QVERIFY(qAbs(item->image.height() - item->paper.height()) <= 1);
        QCOMPARE(item->boundingRect(), QRectF(0, 0, 599, 599)); // one pixel short, kept
        item->setImageFormat(kA4, a4, a4);
        // The corners are inclusive, so this is a square of 395 pixels, as wide as the halves of a
        // pair of paths.
        QCOMPARE(item->cell2, QRect(QPoint(404, 0), QPoint(798, 394)));
        QCOMPARE(item->paper2, item->paper.translated(404, 0));
    }

    void formatPositions_data()
    {
        QTest::addColumn<int>("vertical");
        QTest::addColumn<int>("horizontal");
        QTest::addColumn<QPoint>("topLeft");
        // paper (100, 50) 200 x 300, picture 40 x 60
        QTest::newRow("top left") << 0 << 0 << QPoint(100, 50);
        // Half of the free space goes before the picture: 100 + (200 - 40) / 2 = 180 and 50 + (300
        // - 60) / 2 = 170.
        QTest::newRow("centred") << 1 << 1 << QPoint(180, 170);
        QTest::newRow("bottom right") << 2 << 2 << QPoint(260, 290);
        // Different values on the two axes catch a mix-up of vertical and horizontal.
        QTest::newRow("top right") << 0 << 2 << QPoint(260, 50);
    }
    void formatPositions()
    {
        QFETCH(int, vertical);
        QFETCH(int, horizontal);
        QFETCH(QPoint, topLeft);
        Item *item = m_board->item();
        // Sets only the format fields, as the rectangle is worked out without a loaded picture.
        // Vertical comes before horizontal.
        item->formatData = QStringList {
            "210", "297", "300", "white", QString::number(vertical), QString::number(horizontal),
            "0"
        };
        QCOMPARE(item->formatImageRect(QSize(40, 60), QRect(100, 50, 200, 300)),
                 QRect(topLeft, QSize(40, 60)));
    }

    // What each adjustment draws: the picture's red page on the white paper.
    void formatAdjustments_data()
    {
        QTest::addColumn<int>("adjust");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("drawn");
        // paper 200 x 300 inside a 300 x 300 cell
        QTest::newRow("no change, small") << 0 << QSize(50, 40) << QSize(50, 40);
        // Without adjustment a picture is never enlarged, but one larger than the paper is shrunk
        // in proportion: 400 x 400 to 200 x 200.
        QTest::newRow("no change, large") << 0 << QSize(400, 400) << QSize(200, 200);
        // The width limits the growth: 200 / 50 = 4, and 40 * 4 = 160.
        QTest::newRow("maximize") << 1 << QSize(50, 40) << QSize(200, 160);
        // Fills the paper and gives up the picture's proportions.
        QTest::newRow("overspread") << 2 << QSize(50, 40) << QSize(200, 300);
    }
    void formatAdjustments()
    {
        QFETCH(int, adjust);
        QFETCH(QSize, picture);
        QFETCH(QSize, drawn);
        Item *item = m_board->item();
        // Position 0, 0 pins the picture to the paper's top left, so one corner check serves all
        // rows.
        item->formatData
            = QStringList { "200", "300", "100", "white", "0", "0", QString::number(adjust) };
        QImage red(picture, QImage::Format_RGB32);
        red.fill(Qt::red);
        QImage canvas(300, 300, QImage::Format_RGB32);
        canvas.fill(Qt::black);
        QPainter painter(&canvas);
        item->drawFormatImage(&painter, red, QRect(0, 0, 300, 300), QRect(50, 0, 200, 300));
        painter.end();
        // Grows into the bounding box of the pure red pixels; blended edge pixels would not count.
        QRect found;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 300; ++x)
                if (canvas.pixel(x, y) == QColor(Qt::red).rgb())
                    found |= QRect(x, y, 1, 1);
        QCOMPARE(found.size(), drawn);
        QCOMPARE(found.topLeft(), QPoint(50, 0));
    }

    // A plain picture keeps its scaled size when the canvas is resized; the paper preview is laid
    // out anew.
    void resizeReloadsOnlyFormat()
    {
        Item *item = m_board->item();
        item->setImage(m_wide, QString());
        const QSize shown = item->image.size();
        m_board->resize(500, 400);
        QTRY_COMPARE_WITH_TIMEOUT(item->displaySize, QSize(500, 400), kHangMs);
        QCOMPARE(item->image.size(), shown);
        item->setImageFormat(kA4, m_tall, QString());
        const QRect paper = item->paper;
        m_board->resize(700, 700);
        QTRY_COMPARE_WITH_TIMEOUT(item->displaySize, QSize(700, 700), kHangMs);
        QVERIFY(item->paper.height() > paper.height());
        // A4 is higher than wide, so its paper takes the full side of the 700 pixel cell.
        QCOMPARE(item->paper.height(), 700);
    }

    // Margins (10, 20, 30, 40) at scale 2 and back.
    void cropMargins()
    {
        Item *item = cropItem();
        const QRect R = item->side[0].pictureRect;
        QCOMPARE(R, QRect(40, 40, 720, 520));
        item->syncCaptureValue({ QRect(10, 20, 30, 40) }, QRect(10, 20, 30, 40), QRect());
        const Item::CropSide &s = item->side[0];
        QCOMPARE(s.cropLeft, R.left() + 5);
        QCOMPARE(s.cropTop, R.top() + 10);
        QCOMPARE(s.cropRight, R.right() - 15);
        QCOMPARE(s.cropBottom, R.bottom() - 20);
        // The way back: (45 - 40) * 2 = 10.
        QCOMPARE(item->adjustValue(Item::CROP_LEFT, s.cropLeft, true), 10);
        QCOMPARE(item->adjustValue(Item::CROP_TOP, s.cropTop, true), 20);
        QCOMPARE(item->adjustValue(Item::CROP_RIGHT, s.cropRight, true), 30);
        QCOMPARE(item->adjustValue(Item::CROP_BOTTOM, s.cropBottom, true), 40);
    }

    void cropDragReports()
    {
        Item *item = cropItem();
        item->syncCaptureValue({ QRect(10, 20, 30, 40) }, QRect(), QRect());
        QSignalSpy reports(m_board.data(), &IDocumentBoard::sgCaptureValue);
        // Copied, because the drag changes cropTop.
        const int top = item->side[0].cropTop;
        drag(item, QPoint(400, top), QPoint(400, top + 10));
        QCOMPARE(reports.last().at(0).toInt(), int(Item::CROP_TOP));
        // 10 view pixels are 20 picture pixels, added to the margin of 20.
        QCOMPARE(reports.last().at(1).toDouble(), 40.0);
        QCOMPARE(reports.last().at(3).toBool(), false);
        QCOMPARE(item->cursorType, Item::CURSOR_NONE);
    }

    void cropTopLineLimits()
    {
        Item *item = cropItem();
        // A reference to the live side, so each check below reads the position after the latest
        // drag.
        const Item::CropSide &s = item->side[0];
        drag(item, QPoint(400, s.cropTop), QPoint(400, s.cropTop - 500));
        QCOMPARE(s.cropTop, s.pictureRect.top());
        drag(item, QPoint(400, s.cropTop), QPoint(400, s.cropTop + 5000));
        // The top line stops 60 view pixels above the bottom crop line, however far the pointer
        // goes.
        QCOMPARE(s.cropTop, s.cropBottom - 60);
        QCOMPARE(s.baseTop, s.pictureRect.top()); // the flag stays
    }

    // A flag takes its crop line along, never past the opposite crop line.
    void flagTakesCropLine()
    {
        Item *item = cropItem();
        const Item::CropSide &s = item->side[0];
        // The flag has to be grabbed by its own handle; a press at some point along the line might
        // take the crop line.
        QPoint flag = item->controlRect(Item::BASE_TOP).center().toPoint();
        drag(item, flag, flag + QPoint(0, 30));
        QCOMPARE(s.baseTop, s.pictureRect.top() + 30);
        QCOMPARE(s.cropTop, s.baseTop);
        // the bottom crop line high up, its flag still at the picture's bottom
        item->syncCaptureValue({ QRect(0, 60, 0, 600) }, QRect(0, 60, 0, 0), QRect());
        flag = item->controlRect(Item::BASE_TOP).center().toPoint();
        drag(item, flag, flag + QPoint(0, 4000));
        // The bottom crop line stands at 559 - 600 / 2 = 259, so the top one stops at 199. The
        // bottom flag at 559 does not set the limit.
        QCOMPARE(s.cropTop, s.cropBottom - 60);
        QCOMPARE(s.baseTop, s.cropTop);
        QVERIFY(s.cropTop < s.cropBottom);
    }

    void singlePictureOffersFirstLinesOnly()
    {
        Item *item = m_board->item();
        item->setImageCapture(m_crop, m_tall); // leaves the second side's lines behind
        item->setImageCapture(m_crop, QString());
        QVERIFY(item->image2.isNull());
        for (int y = 0; y < 600; y += 2)
            for (int x = 0; x < 800; x += 2) {
                item->addMouseMoveEvent(QPoint(x, y));
                // Leans on the order of the enum: no cursor and the first side's lines must stay
                // at or below BASE_RIGHT, the second side's above it.
                QVERIFY2(item->cursorType <= Item::BASE_RIGHT,
                         qPrintable(QString("%1,%2").arg(x).arg(y)));
            }
    }

    // Broken files through every mode: no crash, that side empty.
    void badFiles_data()
    {
        QTest::addColumn<QString>("path");
        // The good JPEG is the source of the truncated one. The files stay in m_dir, so the paths
        // remain valid for all rows.
        const auto bad = writeBadFiles(QDir(m_dir.path()), m_wide);
        for (auto it = bad.cbegin(); it != bad.cend(); ++it)
            QTest::newRow(qPrintable(it.key())) << it.value();
    }
    void badFiles()
    {
        QFETCH(QString, path);
        Item *item = m_board->item();
        item->setImage(path, QString());
        // Holds for the truncated JPEG too: a partly decoded picture must not be shown.
        QVERIFY(item->image.isNull());
        item->setImage(m_wide, path);
        // A broken file on one side must not take the good picture on the other with it.
        QVERIFY(!item->image.isNull());
        QVERIFY(item->image2.isNull());
        item->setImageFormat(kA4, path, m_wide);
        QVERIFY(item->image.isNull());
        QVERIFY(!item->image2.isNull());
        item->setImageCapture(m_wide, path);
        QVERIFY(!item->image.isNull());
        QVERIFY(item->image2.isNull());
        item->setImageCapture(path, QString());
        QVERIFY(item->image.isNull());
        // Margins and a drag with no picture loaded: nothing to compare, the calls just have to
        // return.
        item->syncCaptureValue({ QRect(10, 20, 30, 40) }, QRect(1, 2, 3, 4), QRect());
        drag(item, QPoint(400, 40), QPoint(400, 80));
        QImage out(800, 600, QImage::Format_RGB32);
        QPainter painter(&out);
        // Called directly with null option and widget, so paint() must not rely on either.
        item->paint(&painter, nullptr, nullptr);
        // A paper of zero size at 0 dpi with a good picture, so that sizes and ratios work out
        // from zeros.
        item->setImageFormat({ "0", "0", "0", "white", "1", "1", "0" }, m_wide, QString());
        item->paint(&painter, nullptr, nullptr);
    }

    // Compares no pixels: it saves a picture of the crop view to be looked at, and fails only if
    // that can't be written.
    void gallery()
    {
        const QString dir = testPathString("TEST_GALLERY_DIR", "/document");
        QVERIFY(QDir().mkpath(dir));
        // The list holds the crop margins of both pictures, followed by the flag margins and then
        // the two paths.
        m_board->setImageCapture({ QRect(60, 80, 100, 120), QRect(30, 40, 50, 60) },
                                 QRect(20, 20, 20, 20), QRect(10, 10, 10, 10), m_crop, m_tall);
        QVERIFY(m_board->grab().save(dir + QStringLiteral("/canvas-crop.png")));
    }

private:
    // Loads the 1440 x 1040 picture alone in crop mode, where one view pixel stands for two
    // picture pixels.
    Item *cropItem()
    {
        Item *item = m_board->item();
        item->setImageCapture(m_crop, QString());
        return item;
    }

    // Calls the item's handlers directly, past the view, so the points are in item coordinates.
    void drag(Item *item, QPoint from, QPoint to)
    {
        // The move without a button must come first: it sets cursorType to the line under the
        // pointer, which the press then takes hold of.
        item->addMouseMoveEvent(from);
        item->addMousePressEvent(from);
        item->addMouseMoveEvent(to);
        item->addMouseReleaseEvent(to);
    }

    QTemporaryDir m_home;
    QTemporaryDir m_dir;
    QString m_wide, m_tall, m_crop;
    QScopedPointer<IDocumentBoard> m_board;
};

// Supplies main() with the application object that must exist before any widget is made.
QTEST_MAIN(TestDocumentCanvas)
#include "tst_documentcanvas.moc"
