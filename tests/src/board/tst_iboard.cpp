// Board view: slides, camera picture, overlays, render for captures, picture in picture,
// rotations and the gallery of the three page boards.
#include "../../testpath.h"
#include "../testtime.h"
#include "app/iappstate.h"
#include "boardfixture.h"
#include "service/iconfigureservice.h"

#include "app/iglobals.h"
#include "board/iboardstate.h"
#include "board/islide.h"
#include "board/item/idoccameraitem.h"
#include "board/item/ielementframe.h"
#include "board/item/ipictureelemnt.h"
#include "board/item/ipixmapitem.h"
#include "board/item/ipolygonink.h"
#include "board/item/iscanneritem.h"
#include "board/item/itextelement.h"
#include "kit/itimemsgbox.h"

#include <QDir>
#include <QGraphicsScene>
#include <QSignalSpy>
#include <QTest>

namespace {

// Counts pixels of img inside r whose red clearly dominates.
int reddish(const QImage &img, const QRect &r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = img.pixel(x, y);
            // The condition counts as 0 or 1. Unlike iconPixels in the frame test, nothing clips r
            // here, so callers must pass a rectangle that lies inside the image.
            n += qAlpha(p) > 0 && qRed(p) > 150 && qGreen(p) < 100 && qBlue(p) < 100;
        }
    return n;
}

bool fullyTransparent(const QImage &img)
{
    for (int y = 0; y < img.height(); ++y) {
        // Reading a line as QRgb is valid only for 32-bit formats; the images passed in here are
        // ARGB32.
        const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(line[x]) != 0)
                return false;
    }
    return true;
}

} // namespace

class TestBoard : public QObject
{
    Q_OBJECT
private slots:
    // The screen factors are global and are fixed once for a 1920 x 1080 screen, before any board
    // is built, so sizes don't depend on the machine running the test.
    void initTestCase() { computeScreenScaleFactors(1920, 1080); }
    void slides();
    void captureRender();
    void sameSizeFrames();
    void rotation_data();
    void rotation();
    void cameraItem();
    void watermark_data();
    void watermark();
    void pictureInPicture();
    void overlaysAndFrames();
    void pencilCursor();
    void gallery();
};

void TestBoard::slides()
{
    IBoard board(ZK_IBOARD_ENUM::SCENE_NONE);
    auto *first = new ISlide(&board);
    auto *second = new ISlide(&board);
    QSignalSpy inserted(&board, &IBoard::sgAfterSlideInsert);
    board.insert(first, true);
    board.insert(second, false);
    QCOMPARE(inserted.count(), 2);
    // The signal for the second insert carries 0 and 1. The false passed to insert() leaves the
    // first slide current.
    QCOMPARE(inserted.at(1), (QList<QVariant> { 0, 1 }));
    QCOMPARE(board.currentSlide(), first);
    QCOMPARE(board.scene(), first);
    QVERIFY(board.Goto(1));
    QCOMPARE(board.currentSlide(), second);
    // A bad index is refused and logged, not thrown.
    QVERIFY(!board.Goto(5));
    QVERIFY(!board.Goto(-1));
    QCOMPARE(board.currentSlide(), second);
    // At the last slide, going on is a no-op: there is no wrap to the first one.
    board.GotoNextSlide();
    QCOMPARE(board.currentSlide(), second);
    board.GoToPreviousSlide();
    QCOMPARE(board.currentSlide(), first);
    QCOMPARE(board.slideById(second->id()), second);
    QCOMPARE(IBoard::fromSlide(first), &board);
    QCOMPARE(IBoard::fromScene(first), first);
    // Removing the current slide moves to the next; the only slide is replaced by a new one.
    board.removeAt(0);
    QCOMPARE(board.currentSlide(), second);
    // The spy is made just before clear(), so the removal above isn't part of its count.
    QSignalSpy cleared(&board, &IBoard::sgAfterBoardClear);
    board.clear();
    QCOMPARE(cleared.count(), 1);
    // A board isn't left without a slide: after clear() there is one, and it isn't the slide that
    // was there before.
    QCOMPARE(board.slideCount(), 1);
    QVERIFY(board.currentSlide() != second);
}

void TestBoard::captureRender()
{
    // Without a picture item the render is null-sized.
    IBoard bare(ZK_IBOARD_ENUM::SCENE_VISUALIZER);
    QVERIFY(bare.getVideoRectRender(2, 2).size().isEmpty());

    BoardHost host(ZK_IBOARD_ENUM::SCENE_VISUALIZER, QSize(960, 540));
    IBoard *board = host.board;
    board->setVideoImage(deskFrame(QSize(1920, 1080)));
    // The 1920 x 1080 picture is fitted to the 960 x 540 view, so one scene unit stands for two
    // camera pixels. Rendering with a factor of 2 therefore gives back the camera's size.
    QCOMPARE(board->videoEleBoundingRect(), QRectF(0, 0, 960, 540));
    QImage empty = board->getVideoRectRender(2, 2);
    QCOMPARE(empty.size(), QSize(1920, 1080));
    QCOMPARE(empty.format(), QImage::Format_ARGB32);
    // The render holds the elements only. The camera picture is loaded at this point, and still no
    // pixel is painted.
    QVERIFY(fullyTransparent(empty));
    // An element of 20x20 scene units at (100, 100) comes back at twice the size.
    auto *mark = new IPictureElemnt;
    QPixmap red(20, 20);
    red.fill(Qt::red);
    mark->setPixmap(red);
    mark->setPos(100, 100);
    board->currentSlide()->add(mark, true);
    const QImage render = board->getVideoRectRender(2, 2);
    // At factor 2 the mark covers pixels 200 to 239. The test looks at 202 to 237, and the empty
    // areas stop at 195 and start at 244, so smoothing at the edges can't upset the counts.
    QCOMPARE(reddish(render, QRect(202, 202, 36, 36)), 36 * 36);
    QCOMPARE(reddish(render, QRect(0, 0, 196, 196)), 0);
    QCOMPARE(reddish(render, QRect(244, 244, 100, 100)), 0);
    // The camera picture is missing from the render but must still be visible on the board
    // afterwards.
    QVERIFY(board->videoElement()->isVisible());
}

void TestBoard::sameSizeFrames()
{
    BoardHost host(ZK_IBOARD_ENUM::SCENE_SCANNER, QSize(1600, 900));
    IBoard *board = host.board;
    const QImage frame = deskFrame(QSize(1200, 900));
    board->setVideoImage(frame);
    auto *overlay = dynamic_cast<IScannerItem *>(board->scannerItem());
    QVERIFY(overlay);
    QCOMPARE(overlay->size(), QSize(1200, 900));
    // Taken in view coordinates, because panning moves the view and leaves the picture's scene
    // rectangle as it is.
    const QPoint centre = board->mapFromScene(board->videoEleBoundingRect().center());
    // Pan away and shrink the overlay by hand: a same-size frame changes neither.
    board->translatex(50, 0);
    // A size that no camera frame would produce. If it's still there after the next frame, the
    // overlay wasn't touched.
    overlay->setSize(QSize(10, 10));
    board->setVideoImage(frame);
    QVERIFY(board->mapFromScene(board->videoEleBoundingRect().center()) != centre);
    QCOMPARE(overlay->size(), QSize(10, 10));
    QCOMPARE(board->videoImageSize(), QSizeF(1200, 900));
    // After runCopyImage the next frame re-centres and resizes again.
    board->runCopyImage();
    // Forgetting the size is what makes the next frame count as new, although it has the same 1200
    // x 900 as before.
    QCOMPARE(board->videoImageSize(), QSizeF(0, 0));
    board->setVideoImage(frame);
    // mapFromScene() rounds to whole pixels, so the centre may be off by a pixel in each
    // direction.
    QVERIFY((board->mapFromScene(board->videoEleBoundingRect().center()) - centre).manhattanLength()
            <= 2);
    QCOMPARE(overlay->size(), QSize(1200, 900));
    // A scanner board with no Doccamera item set reports -1 as its mode.
    QCOMPARE(board->doccameraMode(), -1);
}

void TestBoard::rotation_data()
{
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<int>("total");
    // clang-format off
    QTest::newRow("-90 once")        << QList<int>{-90} << 270;
    // Totals are brought into 0 to 359: three times -90 is -270, and -270 + 360 = 90.
    QTest::newRow("-90 three times") << QList<int>{-90, -90, -90} << 90;
    QTest::newRow("+90 four times")  << QList<int>{90, 90, 90, 90} << 0;
    QTest::newRow("-90 four times")  << QList<int>{-90, -90, -90, -90} << 0;
    QTest::newRow("+90 -90")         << QList<int>{90, -90} << 0;
    // A single step of more than a full turn is reduced as well: -450 + 720 = 270.
    QTest::newRow("-450")            << QList<int>{-450} << 270;
    // Steps needn't be quarter turns; here 45 + 45 = 90, and only the sum is compared.
    QTest::newRow("fraction cut")    << QList<int>{45, 45} << 90;
    // clang-format on
}

void TestBoard::rotation()
{
    QFETCH(QList<int>, steps);
    QFETCH(int, total);
    BoardHost host(ZK_IBOARD_ENUM::SCENE_DOCCAMERA, QSize(1600, 900));
    IBoard *board = host.board;
    for (int s : steps) {
        // The view and the camera picture keep separate angles. Both get the same steps, so both
        // must arrive at the same total.
        board->rotatex(s);
        board->rotateVideo(s);
    }
    QCOMPARE(board->rotateValue(), total);
    QCOMPARE(board->rotateVideoValue(), total);
    QVERIFY(board->rotateValue() >= 0 && board->rotateValue() < 360);
    board->setVideoImage(deskFrame(QSize(640, 360)));
    // For 90 and 270 the remainder of 180 isn't zero and the picture's sides are swapped. For 0
    // the size stays as delivered.
    QCOMPARE(board->videoImageSize(), total % 180 ? QSizeF(360, 640) : QSizeF(640, 360));
    // The view's transform turned by the total.
    const QLineF axis(board->mapFromScene(QPointF(0, 0)), board->mapFromScene(QPointF(100, 0)));
    // QLineF counts angles anticlockwise while the view turns clockwise, so angle and total add up
    // to a multiple of 360. With a total of 270 the axis points up at 90, and 90 + 270 = 360.
    // std::remainder() brings that close to 0, also when the sum is a hair under 360.
    QVERIFY(qAbs(std::remainder(axis.angle() + total, 360.0)) < 0.5);
    // A reset clears both: the next frame is no longer turned.
    board->resetTransformx();
    QCOMPARE(board->rotateValue(), 0);
    // The image size is the real proof that the video angle was cleared: a leftover quarter turn
    // would give 360 x 640.
    board->setVideoImage(deskFrame(QSize(640, 360)));
    QCOMPARE(board->videoImageSize(), QSizeF(640, 360));
}

void TestBoard::cameraItem()
{
    IPixmapItem item(QSize(1000, 1000));
    // Without a picture the item takes up the whole size it was given.
    QCOMPARE(item.boundingRect(), QRectF(0, 0, 1000, 1000));
    QImage frame = deskFrame(QSize(1920, 1080));
    item.setImage(frame);
    // The picture is fitted to the width: 1000 x 1080 / 1920 = 562.5, cut to 562.
    QCOMPARE(item.boundingRect(), QRectF(0, 0, 1000, 562));
    // The item's copy is its own: later changes to the camera's buffer don't reach it.
    const QRgb before = item.image().pixel(10, 10);
    frame.fill(Qt::green);
    QCOMPARE(item.image().pixel(10, 10), before);
    QVERIFY(item.image().constBits() != frame.constBits());
    // A frame of another size replaces the picture; runCopyImage drops it.
    item.setImage(deskFrame(QSize(640, 480)));
    // The new aspect ratio counts at once: 1000 x 480 / 640 = 750.
    QCOMPARE(item.boundingRect(), QRectF(0, 0, 1000, 750));
    item.runCopyImage();
    QVERIFY(item.image().isNull());
    QCOMPARE(item.boundingRect(), QRectF(0, 0, 1000, 1000));
    QImage canvas(100, 100, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    // With no picture the item must paint nothing, and it has to cope with a null option and a
    // null widget while doing so.
    item.paint(&p, nullptr, nullptr);
    p.end();
    QVERIFY(fullyTransparent(canvas));
}

void TestBoard::watermark_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("resolutionWidth");
    QTest::addColumn<bool>("painted");
    // clang-format off
    QTest::newRow("bottom right")   << "PALLARIX PALLARIX" << 1920 << true;
    QTest::newRow("empty content")  << "" << 1920 << false;
    // The point size is scaled by the camera's width, so a width of 0 would mean dividing by zero.
    // The text must still appear.
    QTest::newRow("zero width cam") << "PALLARIX PALLARIX" << 0 << true;
    // clang-format on
}

void TestBoard::watermark()
{
    QFETCH(QString, content);
    QFETCH(int, resolutionWidth);
    QFETCH(bool, painted);
    // The watermark is read from the shared settings. The date is switched off so that only the
    // content decides whether anything is painted, which makes the empty row meaningful.
    IConfigureService::instance()->set(&ISettings::watermarkEnable, true);
    IConfigureService::instance()->set(&ISettings::watermarkDateEnable, false);
    IConfigureService::instance()->set(&ISettings::watermarkContent, content);
    IConfigureService::instance()->set(&ISettings::watermarkPosition, 2);
    IConfigureService::instance()->set(&ISettings::watermarkFontPoint, 10);
    IConfigureService::instance()->set(&ISettings::watermarkFontName, QStringLiteral("Arial"));
    IConfigureService::instance()->set(&ISettings::watermarkFontColor, QStringLiteral("#ff0000"));
    IConfigureService::instance()->set(&ISettings::watermarkTransparent, 100);
    // The application state is shared by the whole program, so the old resolution is kept and put
    // back below.
    const QSize savedResolution = appState().camera.resolution.size;
    appState().camera.resolution.size = QSize(resolutionWidth, 1080);
    QGraphicsScene scene;
    auto *item = new IPixmapItem(QSize(960, 540));
    scene.addItem(item);
    QImage grey(1920, 1080, QImage::Format_RGB888);
    // Grey has equal channels at 128, under the 150 that reddish() needs, so only the red text is
    // counted.
    grey.fill(QColor(128, 128, 128));
    item->setImage(grey);
    QImage shown(960, 540, QImage::Format_ARGB32);
    shown.fill(Qt::transparent);
    QPainter p(&shown);
    // Source and target have the same size, so one scene unit is one pixel and the rectangles
    // below can be read in either.
    scene.render(&p, QRectF(0, 0, 960, 540), QRectF(0, 0, 960, 540));
    p.end();
    // Settings are restored before the first check, because a failing check leaves the function at
    // once.
    IConfigureService::instance()->set(&ISettings::watermarkEnable, false);
    appState().camera.resolution.size = savedResolution;
    // This is the bottom right corner of the 960 x 540 image: x 700 to 959 and y 500 to 539.
    const int corner = reddish(shown, QRect(700, 500, 260, 40));
    QCOMPARE(corner > 0, painted);
    QCOMPARE(reddish(shown, QRect(0, 0, 960, 300)), 0);
    // With a camera width of 0 the formula gives no expected size, so the tight limits apply to
    // the normal row only.
    if (painted && resolutionWidth > 0) {
        // Point size 10 x 960 / 1920 = 5: the text stays within a line of about 10 pixels.
        QCOMPARE(reddish(shown, QRect(0, 0, 960, 525)), 0);
        // Together the two checks confine the text to the last 15 rows and the last 160 columns.
        QCOMPARE(reddish(shown, QRect(0, 0, 800, 540)), 0);
    }
}

void TestBoard::pictureInPicture()
{
    BoardHost host(ZK_IBOARD_ENUM::SCENE_VISUALIZER, QSize(1600, 900));
    IBoard *board = host.board;
    board->setVideoImage(deskFrame(QSize(1920, 1080)));
    // The zoom is set to 2 on purpose: switching the small camera on has to bring it back to 1, as
    // checked below.
    board->scalex(2, true);
    const QImage small = deskFrame(QSize(321, 181), false);
    board->setSmallCamera(true, small);
    IPictureElemnt *pip = board->smallCamera();
    QVERIFY(pip);
    QCOMPARE(board->scaleValue(), 1.0);
    // The element is centred on the 1600 x 900 scene. Half of 321 x 181 in whole numbers is 160 x
    // 90, which gives (640, 360).
    QCOMPARE(pip->pos(), QPointF(800 - 160, 450 - 90));
    board->setSmallCamera(true, deskFrame(QSize(321, 181), true));
    // A second frame updates the existing element. Were a new one made each time, the slide would
    // fill up with pictures while the camera runs.
    QCOMPARE(board->smallCamera(), pip);
    QCOMPARE(board->currentSlide()->elements().count(), 1);
    board->setSmallCamera(false, QImage());
    QVERIFY(!board->smallCamera());
    QVERIFY(board->currentSlide()->elements().isEmpty());
    // On a turned view a new one stands upright.
    board->rotatex(90);
    board->setSmallCamera(true, small);
    // The element turns by -90 to cancel the view's 90. Its position is the same (640, 360) as on
    // an unturned view.
    QCOMPARE(board->smallCamera()->rotation(), -90.0);
    QCOMPARE(board->smallCamera()->pos(), QPointF(640, 360));
}

void TestBoard::overlaysAndFrames()
{
    BoardHost host(ZK_IBOARD_ENUM::SCENE_SCANNER, QSize(800, 450));
    IBoard *board = host.board;
    auto *doc = new IDoccameraItem(board, QSize(10, 10));
    board->setDoccameraItem(doc);
    board->setCertificateType(2);
    // On a scanner board the certificate type goes to the scanner overlay alone; the Doccamera
    // item keeps its 0.
    QCOMPARE(dynamic_cast<IScannerItem *>(board->scannerItem())->certificateType(), 2);
    QCOMPARE(doc->certificateType(), 0);
    QVERIFY(board->scannerAreas().isEmpty());
    IBoard other(ZK_IBOARD_ENUM::SCENE_VISUALIZER);
    // A board of another kind can be asked for scanner areas too and answers with empty results.
    QVERIFY(other.scannerAreas().isEmpty());
    QVERIFY(other.scannerArea().isEmpty());
    // isValidElement: ink groups, figures, pictures, text and paths; not ink segments.
    IPolygonInkElement segment(QLineF(0, 0, 1, 1), 2);
    ITextElement text;
    QVERIFY(!IBoard::isValidElement(&segment));
    QVERIFY(IBoard::isValidElement(&text));
    QVERIFY(!IBoard::isValidElement(nullptr));
    // An element that leaves the slide leaves the element frame and the text frame too.
    auto *picture = new IPictureElemnt;
    auto *note = new ITextElement("note");
    board->currentSlide()->add(picture, false);
    board->currentSlide()->add(note, false);
    // The same call serves two frames: a picture goes to the element frame, a text to the scene's
    // text frame, and selecting the second keeps the first.
    board->setSelected(picture, true);
    board->setSelected(note, true);
    QCOMPARE(board->elementFrame()->eventSource(), QList<QGraphicsItem *> { picture });
    QCOMPARE(board->sceneElementFrame()->delegated(), static_cast<QGraphicsItem *>(note));
    // remove() with false leaves the element alive and hands it back to the caller, so the test
    // deletes both at the end. The frames must have let go of them by then, or they would hold
    // dangling pointers.
    board->currentSlide()->remove(picture, false);
    board->currentSlide()->remove(note, false);
    QVERIFY(board->elementFrame()->eventSource().isEmpty());
    QVERIFY(!board->sceneElementFrame()->delegated());
    // Asking twice must give the same frame, not build a new one on each call.
    QCOMPARE(board->sceneElementFrame(), board->sceneElementFrame());
    delete picture;
    delete note;
}

void TestBoard::pencilCursor()
{
    BoardHost host(ZK_IBOARD_ENUM::SCENE_VISUALIZER, QSize(400, 300));
    IBoard *board = host.board;
    board->setMode(ZK_IBOARD_ENUM::MODE_PENCIL);
    // The mode is already pencil here, so it's the colour change that has to redraw the cursor.
    board->boardState()->setInkColor(Qt::blue);
    const QCursor cursor = board->viewport()->cursor();
    QCOMPARE(cursor.hotSpot(), QPoint(4, 16));
    // Converted to a known 32-bit format with alpha, so the pixel tests don't depend on what the
    // platform made of the cursor.
    const QImage img = cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    int blue = 0, red = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            // Half-transparent edge pixels have mixed colours and are left out.
            if (qAlpha(p) > 200) {
                blue += qBlue(p) > 200 && qRed(p) < 50;
                red += qRed(p) > 200 && qBlue(p) < 50;
            }
        }
    QVERIFY(blue > 20);
    // No clearly red pixel may remain in the pencil once the ink is blue.
    QCOMPARE(red, 0);
    // Other notifications or other modes leave the cursor alone.
    board->setMode(ZK_IBOARD_ENUM::MODE_SELECT);
    // A shape the pencil code doesn't set, so an unwanted update after the colour change would
    // show.
    board->setCursor(QCursor(Qt::CrossCursor));
    board->boardState()->setInkColor(Qt::green);
    QCOMPARE(board->viewport()->cursor().shape(), Qt::CrossCursor);
}

void TestBoard::gallery()
{
    const QString dir = testPathString("TEST_GALLERY_DIR");
    QVERIFY(QDir().mkpath(dir));
    const QList<QPair<ZK_IBOARD_ENUM::SceneDisplayMode, QString>> kinds
        = { { ZK_IBOARD_ENUM::SCENE_SCANNER, "scanner" },
            { ZK_IBOARD_ENUM::SCENE_VISUALIZER, "visualizer" },
            { ZK_IBOARD_ENUM::SCENE_DOCCAMERA, "doccamera" } };
    for (const auto &kind : kinds) {
        BoardHost host(kind.first, QSize(1600, 900));
        IBoard *board = host.board;
        board->setVideoImage(deskFrame(QSize(1440, 1080), kind.second != "doccamera"));
        if (kind.first == ZK_IBOARD_ENUM::SCENE_SCANNER) {
            // Only the scanner board has areas to show; the other two get the annotation below.
            board->setScannerMode(6);
            auto *overlay = dynamic_cast<IScannerItem *>(board->scannerItem());
            overlay->addScannerArea(QRect(200, 220, 400, 300));
            overlay->addScannerArea(QRect(700, 500, 380, 260));
        } else {
            // An annotation: a stroke of ink segments and a note.
            QPointF last(300, 700);
            for (int i = 1; i <= 40; ++i) {
                // Each segment starts where the last one ended. The stroke runs from x = 300 to
                // 900 in steps of 15, as a wave of height 120 around y = 700.
                const QPointF next(300 + i * 15, 700 - 120 * std::sin(i / 6.0));
                auto *segment = new IPolygonInkElement(QLineF(last, next), 8);
                segment->setColor(QColor(230, 30, 30));
                board->currentSlide()->addItem(segment);
                last = next;
            }
            auto *note = new ITextElement(QStringLiteral("Chapter 3"));
            note->setFontSize(28);
            note->setDefaultTextColor(Qt::red);
            note->setPos(380, 160);
            board->currentSlide()->add(note, true);
        }
        board->scalex(0.9, true);
        // The zoom brings up the toast box after a moment. Waiting for it with a time limit puts
        // it into the shot.
        QTRY_VERIFY_WITH_TIMEOUT(board->toastBox()->isVisible(), kHangMs);
        const QImage shot = host.host.grab().toImage();
        QVERIFY(shot.save(dir + "/board-core-" + kind.second + ".png"));
        // A 1440 x 1080 picture fits the 1600 x 900 view at 900 / 1080 = 0.833, and 0.833 x 0.9 =
        // 0.75. The readout is relative to the camera's own pixels, not to the fitted view.
        QCOMPARE(board->zoomReadout(), QStringLiteral("75%"));
    }
}

QTEST_MAIN(TestBoard)
#include "tst_iboard.moc"
