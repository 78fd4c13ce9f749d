// The common and camera element frames: icons, margins, the padlock, the drag that stays on
// the camera picture; and the picture element with its cache file.
#include "../pipeline/hostilepictures.h"
#include "boardfixture.h"

#include "board/islide.h"
#include "board/item/ielementframe.h"
#include "board/item/ipictureelemnt.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStyleOptionGraphicsItem>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The default colour has red 90, well under the 200 that iconPixels asks for, so a picture filled
// with it can't be mistaken for an icon.
QPixmap filledPixmap(int w, int h, QColor c = QColor(90, 120, 160))
{
    QPixmap pm(w, h);
    pm.fill(c);
    return pm;
}

// Draws the widget and its children without the window background onto a transparent image. Pixels
// that nothing painted keep alpha 0, which is what lets iconPixels tell icons from empty area.
QImage grabFrame(QWidget *w)
{
    QImage img(w->size(), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    w->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

// Pixels of the area that are neither transparent nor the frame line: icon pixels.
int iconPixels(const QImage &img, const QRectF &area)
{
    int n = 0;
    // Clipping to the image keeps pixel() in range when an icon area reaches past the widget. An
    // area wholly outside gives an empty rectangle, the loops don't run and the count is 0.
    // QRect's bottom() and right() are inclusive, hence the <= below.
    const QRect r = area.toRect().intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qAlpha(img.pixel(x, y)) > 200 && qRed(img.pixel(x, y)) > 200)
                ++n;
    return n;
}

} // namespace

// The slots share the global IGSQUARERATE and, for the cache tests, one folder on disk. Qt Test
// runs them in the order declared here, with init() and cleanup() around each data row.
class TestFrameIcons : public QObject
{
    Q_OBJECT
private slots:
    // Test mode moves the QStandardPaths folders to a test location. It has to be on before
    // cacheFile(), which deletes the whole cache folder found through them.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // A failed check returns from the test at once, so the scale can't be put back at the end of a
    // test body. Resetting it here and in cleanup() keeps a row at scale 2 from changing the next
    // test.
    void init() { IGSQUARERATE = 1; }
    void cleanup() { IGSQUARERATE = 1; }
    void commonFrameMargins_data();
    void commonFrameMargins();
    void commonFrameIcons();
    void cameraFrameStaysOnPicture();
    void pictureElement();
    void pictureResize_data();
    void pictureResize();
    void fillPicture();
    void cacheFile();
    void unreadableFile();
};

void TestFrameIcons::commonFrameMargins_data()
{
    QTest::addColumn<double>("scale");
    QTest::newRow("s1") << 1.0;
    QTest::newRow("s2") << 2.0;
}

void TestFrameIcons::commonFrameMargins()
{
    QFETCH(double, scale);
    // Set before the frame is built and laid out, so that both steps work with the same scale.
    IGSQUARERATE = scale;
    QWidget parent;
    ICommonElementFrame frame(&parent);
    frame.updateFrame(QPointF(100, 100), 200, 80);
    // Our resize icon is 13 x 13 and the padlock 24 x 24 at scale 1.
    const int resize = int(13 * scale), lock = int(24 * scale), b = int(10 * scale);
    // At scale 2 the numbers above are 26 for a resize icon, 48 for the padlock and 20 for the
    // margin. The padlock is centred under the bottom middle handle, one margin below that
    // handle's top.
    const QRectF unlock = frame.getUnlockAread();
    QCOMPARE(unlock.size(), QSizeF(lock, lock));
    QCOMPARE(unlock.center().x(), frame.getBottomMidArea().center().x());
    QCOMPARE(unlock.top(), frame.getBottomMidArea().top() + b);
    // Room for the rotate icon above and the padlock below.
    QCOMPARE(frame.getRotationArea().top(), frame.getTopMidArea().top() - 2 * resize);
    // A widget can't paint or take clicks outside its own rectangle, so the padlock area must lie
    // wholly within it.
    QVERIFY(QRectF(frame.rect()).contains(unlock));
    // The widget is taller than the framed box by two margins, two icon heights and the padlock:
    // 20 + 26 + 24 = 70 at scale 1, and 40 + 52 + 48 = 140 at scale 2.
    QCOMPARE(frame.height(), int(2 * b + frame.frameSize().height() + 2 * resize + lock));
}

void TestFrameIcons::commonFrameIcons()
{
    BoardHost host(ZK_IBOARD_ENUM::SCENE_SCANNER, QSize(800, 600));
    IBoard *board = host.board;
    auto *frame = new ICommonElementFrame(board);
    board->setElementFrame(frame);
    auto *pic = new IPictureElemnt;
    pic->setPixmap(filledPixmap(200, 120));
    // Positions are scene coordinates. Mapping from the viewport puts the picture at (200, 200) of
    // the visible area whatever the view's transform is.
    pic->setPos(board->mapToScene(QPoint(200, 200)));
    board->currentSlide()->add(pic, false);
    frame->setSelect({ pic }, true);
    QVERIFY(frame->isVisible());
    // Unlocked: rotate and corner icons, no padlock.
    QImage img = grabFrame(frame);
    QVERIFY(iconPixels(img, frame->getBottomRightArea()) > 20);
    QVERIFY(iconPixels(img, frame->getRotationArea()) > 10);
    QCOMPARE(iconPixels(img, frame->getUnlockAread()), 0);
    // Locked: only the padlock, in the area below the frame.
    QSignalSpy changed(frame, &ICommonElementFrame::sgItemPropertyChanged);
    // The spy is already connected here, so the count covers this call alone: one selected element
    // gives one signal, with that element as its first argument.
    frame->lock(true);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<IElement *>(), static_cast<IElement *>(pic));
    // An image is a snapshot, so the frame has to be drawn again to see the locked state.
    img = grabFrame(frame);
    QVERIFY(iconPixels(img, frame->getUnlockAread()) > 20);
    QCOMPARE(iconPixels(img, frame->getBottomRightArea()), 0);
    // A press on the padlock unlocks the frame and the element.
    QTest::mousePress(frame, Qt::LeftButton, Qt::NoModifier,
                      frame->getUnlockAread().center().toPoint());
    // The press alone does it, with no release sent. Both flags are checked because the frame and
    // the element each keep their own lock state.
    QVERIFY(!frame->isLocked());
    QVERIFY(!pic->isLocked());
    // showFrame(true) does not show a hidden common frame; false hides it.
    frame->showFrame(false);
    frame->showFrame(true);
    QVERIFY(!frame->isVisible());
}

void TestFrameIcons::cameraFrameStaysOnPicture()
{
    BoardHost host(ZK_IBOARD_ENUM::SCENE_VISUALIZER, QSize(960, 540));
    IBoard *board = host.board;
    // The camera picture goes in first: its rectangle is the limit for the drags below.
    board->setVideoImage(deskFrame(QSize(1920, 1080)));
    auto *frame = new ICameraElementFrame(board);
    board->setElementFrame(frame);
    board->setSmallCamera(true, deskFrame(QSize(320, 180), false));
    IPictureElemnt *pip = board->smallCamera();
    QVERIFY(pip);
    frame->setSelect({ pip }, true);
    frame->showFrame(true);
    // A 1920 x 1080 picture on a 960 x 540 board fills the scene from (0, 0) to (960, 540), so
    // width and height also serve as the right and bottom limits.
    const QRectF video = board->videoEleBoundingRect();
    const QPoint inside = frame->rect().center();
    // Far past the right and bottom edges: the picture stops at the camera picture's corner.
    dragWidget(frame, inside, QPoint(2000, 1500));
    QRectF box = getRealBoundingRect(pip);
    // Two-sided on purpose. With a width of 960 the right edge must end between 952 and 962: the
    // upper limit shows that the drag was stopped, the lower one that the element really travelled
    // to the edge.
    QVERIFY2(box.right() <= video.width() + 2 && box.right() >= video.width() - 8,
             qPrintable(QStringLiteral("right %1 of %2").arg(box.right()).arg(video.width())));
    QVERIFY(box.bottom() <= video.height() + 2);
    // And past the top-left: the scene origin.
    const QPoint again = frame->rect().center();
    // The start point is in the frame's own coordinates and is worked out again from its current
    // size, so the second drag also begins inside the frame.
    dragWidget(frame, again, QPoint(-3000, -3000));
    box = getRealBoundingRect(pip);
    QVERIFY2(box.left() >= -2 && box.top() >= -2,
             qPrintable(QStringLiteral("at %1,%2").arg(box.left()).arg(box.top())));
    QVERIFY(frame->menuWidget()->isVisible());
}

void TestFrameIcons::pictureElement()
{
    IPictureElemnt pic;
    // QGraphicsItem::UserType is 65536, so this is UserType + 7. qgraphicsitem_cast and saved type
    // checks depend on such a number staying the same.
    QCOMPARE(pic.type(), 65543);
    // A UUID in text form has 32 hex digits and 4 hyphens, 36 characters. With the braces that
    // QUuid::toString() adds by default it would be 38.
    QCOMPARE(pic.getId().size(), 36);
    QVERIFY(!pic.getId().contains('{'));
    QVERIFY(!pic.isLocked());
    QVERIFY(pic.flags() & QGraphicsItem::ItemIsSelectable);
    QVERIFY(!(pic.flags() & QGraphicsItem::ItemIsMovable));
    QVERIFY(pic.flags() & QGraphicsItem::ItemSendsGeometryChanges);
    // Without a bitmap the width and height read -1, not 0. Setting a null pixmap counts as having
    // none.
    QCOMPARE(pic.bitmapWidth(), -1.0);
    pic.setPixmap(QPixmap());
    QCOMPARE(pic.bitmapHeight(), -1.0);

    // Selected, it draws no selection outline: only the picture's own pixels.
    pic.setPixmap(filledPixmap(40, 30, Qt::white));
    QGraphicsScene scene;
    scene.addItem(&pic);
    pic.setSelected(true);
    QImage canvas(60, 50, QImage::Format_ARGB32);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    // The picture now covers x 10 to 49 and y 10 to 39 of the canvas. Pixel (9, 9) is just outside
    // its corner, where an outline would show, and (10, 10) is its first own pixel.
    painter.translate(10, 10);
    QStyleOptionGraphicsItem option;
    // QGraphicsPixmapItem draws its dashed outline when this state flag is set, so the flag must
    // be present for the check to mean anything.
    option.state |= QStyle::State_Selected;
    pic.paint(&painter, &option, nullptr);
    painter.end();
    QCOMPARE(canvas.pixel(5, 5), qRgb(0, 0, 0));
    QCOMPARE(canvas.pixel(9, 9), qRgb(0, 0, 0));
    QCOMPARE(canvas.pixel(10, 10), qRgb(255, 255, 255));
    // A scene deletes the items it still holds. The element lives on the stack and the scene is
    // destroyed before it, so it has to be taken out first.
    scene.removeItem(&pic);

    // A deep copy: same picture and source name, new ids.
    pic.setRawImageSource(QStringLiteral("/nowhere/page.jpg"));
    pic.setImageSourceID(QStringLiteral("abc.jpg"));
    pic.setSourceFile(QStringLiteral("/nowhere/page.jpg"));
    pic.setLayer(4);
    pic.setPos(12, 34);
    // The caller owns the copy, and the scoped pointer deletes it. The source path set above names
    // no existing file, so the copy's picture has to come from the element in memory.
    QScopedPointer<IElement> copy(pic.deepCopy());
    auto *other = dynamic_cast<IPictureElemnt *>(copy.data());
    QVERIFY(other);
    QVERIFY(other->getId() != pic.getId());
    QCOMPARE(other->imageSourceID(), QStringLiteral("abc.jpg"));
    QVERIFY(other->resourceName() != pic.resourceName());
    // Compared as images, because QImage compares pixel contents.
    QCOMPARE(other->keptPixmap().toImage(), pic.keptPixmap().toImage());
    QCOMPARE(other->pixmap().size(), QSize(40, 30));
    QCOMPARE(other->pos(), QPointF(12, 34));
    QCOMPARE(other->getLayer(), 4.0);
    QCOMPARE(other->getElementProperty(ZK_IBOARD_ENUM::ELEMENT_PICTURE_NAME).toString(),
             QStringLiteral("abc.jpg"));
}

void TestFrameIcons::pictureResize_data()
{
    QTest::addColumn<bool>("stretch");
    QTest::addColumn<QSize>("expected");
    // To fit 400 x 400 into 200 x 100 with its aspect kept, the smaller factor wins: min(0.5,
    // 0.25) = 0.25, which gives 100 x 100.
    QTest::newRow("keep aspect") << false << QSize(100, 100);
    QTest::newRow("stretch") << true << QSize(200, 100);
}

void TestFrameIcons::pictureResize()
{
    QFETCH(bool, stretch);
    QFETCH(QSize, expected);
    IPictureElemnt pic;
    pic.setPixmap(filledPixmap(400, 400));
    pic.resize(200, 100, stretch);
    QCOMPARE(pic.pixmap().size(), expected);
    // The kept picture is scaled along with the shown one, so the larger original isn't held after
    // a resize.
    QCOMPARE(pic.keptPixmap().size(), expected);
    pic.setColor(QColor(10, 200, 30));
    QCOMPARE(pic.pixmap().toImage().pixelColor(5, 5), QColor(10, 200, 30));
}

void TestFrameIcons::fillPicture()
{
    IPictureElemnt pic;
    // The image takes its size from the rectangle, 30 x 20, and gets one filled square for each
    // point. Whatever no square covers stays transparent.
    pic.createFromFillColor(QColor(255, 0, 0), { QPointF(10, 10), QPointF(20, 10) },
                            QRectF(0, 0, 30, 20));
    QVERIFY(pic.isFillImage());
    const QImage img = pic.workImage();
    QCOMPARE(img.size(), QSize(30, 20));
    QCOMPARE(img.pixelColor(0, 0).alpha(), 0);
    // Squares of 3.5 from (9.5, 9.5) and (19.5, 9.5): pixels 10..11 fully covered.
    QCOMPARE(img.pixelColor(10, 10), QColor(255, 0, 0));
    // The second square spans x 19.5 to 23, so 21 is inside. Pixel 15 lies in the gap between 13
    // and 19.5, and row 14 is below both squares, which end at y = 13.
    QCOMPARE(img.pixelColor(21, 11), QColor(255, 0, 0));
    QCOMPARE(img.pixelColor(15, 10).alpha(), 0);
    QCOMPARE(img.pixelColor(10, 14).alpha(), 0);
    QCOMPARE(pic.keptPixmap().size(), QSize(30, 20));
    // The displayed picture stays until the next resize.
    QVERIFY(pic.pixmap().isNull());
}

void TestFrameIcons::cacheFile()
{
    const QString cache
        = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/cache";
    // Starting from an empty folder makes the exact file count further down valid, even after an
    // earlier run that stopped halfway.
    QDir(cache).removeRecursively();
    // Kept to show that a relative source name such as "missing/scan.jpg" doesn't end up as a file
    // in the working folder.
    const QString before = QDir::currentPath();
    IPictureElemnt pic;
    pic.setPixmap(QPixmap::fromImage(deskFrame(QSize(160, 120))));
    pic.setRawImageSource(QStringLiteral("missing/scan.jpg"));
    // The named source doesn't exist, so the picture is written to the cache folder and
    // imageSource() then points to that file. The suffix of the old name is kept.
    QVERIFY(pic.ensureImageSource());
    const QFileInfo saved(pic.imageSource());
    QCOMPARE(saved.absolutePath(), QDir(cache).absolutePath());
    QCOMPARE(saved.suffix(), QStringLiteral("jpg"));
    QVERIFY(saved.isFile());
    // Only the size is compared after reading the file back, since JPEG doesn't keep exact pixel
    // values.
    QCOMPARE(QImage(saved.filePath()).size(), QSize(160, 120));
    QVERIFY(!QFileInfo::exists(before + "/scan.jpg"));
    // An existing source is left alone; the cache round trip brings the picture back.
    QVERIFY(pic.ensureImageSource());
    QCOMPARE(QDir(cache).entryList(QDir::Files).size(), 1);
    // Caching drops the kept picture from memory; reloadFromCache() has to read it from the file
    // again.
    pic.cachePixmp();
    QVERIFY(pic.keptPixmap().isNull());
    pic.reloadFromCache();
    QCOMPARE(pic.pixmap().size(), QSize(160, 120));

    // A cache folder that can't be made: the save fails, no file, the source unchanged.
    QDir(cache).removeRecursively();
    // A plain file with the folder's name stands in its way, so the folder can't be created.
    // Opening it for writing is enough to make it exist.
    QFile blocker(cache);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    IPictureElemnt other;
    other.setPixmap(filledPixmap(20, 20));
    other.setRawImageSource(QStringLiteral("gone.png"));
    QVERIFY(!other.ensureImageSource());
    QCOMPARE(other.imageSource(), QStringLiteral("gone.png"));
    QVERIFY(!QFileInfo::exists(before + "/gone.png"));
    // Leaving the blocker behind would make the cache folder impossible to create for whatever
    // runs next in this location.
    QFile::remove(cache);
}

void TestFrameIcons::unreadableFile()
{
    QTemporaryDir dir;
    const QString bad = dir.filePath("broken.png");
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    // Closing flushes the text to disk before the element tries to read it.
    f.close();
    IPictureElemnt pic;
    pic.setPixmap(filledPixmap(30, 30));
    pic.setImageSource(bad);
    // A source that can't be decoded leaves the earlier picture in place, both the kept and the
    // shown one.
    QCOMPARE(pic.keptPixmap().size(), QSize(30, 30));
    QCOMPARE(pic.pixmap().size(), QSize(30, 30));
    // fromSource() still returns an element when the file is missing, one with no picture. Callers
    // have to look at the pixmap, not at the pointer.
    QScopedPointer<IPictureElemnt> fromFile(
        IPictureElemnt::fromSource(dir.filePath("none.png"), 50, -1));
    QVERIFY(fromFile->pixmap().isNull());
    QCOMPARE(fromFile->bitmapWidth(), -1.0);
    // A JPEG cut short is refused, not shown with a grey fill.
    QScopedPointer<IPictureElemnt> cut(
        IPictureElemnt::fromSource(hostile::truncatedJpeg(dir.filePath("cut.jpg")), 50, -1));
    QVERIFY(cut->pixmap().isNull());
    // A real file loads and scales to the asked width.
    const QString good = dir.filePath("good.png");
    QVERIFY(deskFrame(QSize(200, 100)).save(good));
    QScopedPointer<IPictureElemnt> loaded(IPictureElemnt::fromSource(good, 100, -1));
    // Only the width is asked for, and -1 leaves the height to the aspect ratio: 200 x 100 at
    // width 100 becomes 100 x 50.
    QCOMPARE(loaded->pixmap().size(), QSize(100, 50));
    QCOMPARE(loaded->getElementProperty(ZK_IBOARD_ENUM::ELEMENT_PICTURE_FILE).toString(), good);
}

QTEST_MAIN(TestFrameIcons)
#include "tst_frameicons.moc"
