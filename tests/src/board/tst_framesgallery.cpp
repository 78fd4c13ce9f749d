// Writes build/gallery/board-frames-*.png at scale 1 and 2: the camera frame with its icons on
// the picture in picture and a text panel, a text in editing with its tool bar and palette,
// and the shaded capture area of the Doccamera board.
#include "../../testpath.h"
#include "boardfixture.h"

#include "board/iboardstate.h"
#include "board/islide.h"
#include "board/item/icolorpalette.h"
#include "board/item/idoccameraitem.h"
#include "board/item/ielementframe.h"
#include "board/item/ipictureelemnt.h"
#include "board/item/itextelement.h"
#include "board/item/itextelementframe.h"
#include "board/item/itextelementtoolbar.h"

#include <QDir>
#include <QTest>
#include <QToolButton>

namespace {

// The scale goes into the name as a whole number: "text" at 2.0 ends in board-frames-text-s2.png,
// so the two data rows don't overwrite each other.
QString shotPath(const QString &what, double scale)
{
    return testPathString("TEST_GALLERY_DIR")
        + QStringLiteral("/board-frames-%1-s%2.png").arg(what).arg(int(scale));
}

// Pixels of the colour (within 40 per channel) in the shot.
int count(const QImage &img, const QColor &c)
{
    int n = 0;
    // Stepping by two in both directions looks at one pixel in four, so a count of 50 stands for
    // roughly 200 pixels of the shot.
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2) {
            const QColor p = img.pixelColor(x, y);
            n += qAbs(p.red() - c.red()) < 40 && qAbs(p.green() - c.green()) < 40
                && qAbs(p.blue() - c.blue()) < 40;
        }
    return n;
}

} // namespace

class TestFramesGallery : public QObject
{
    Q_OBJECT
private slots:
    // When initTestCase() fails, Qt Test skips the remaining test functions, so no shot is tried
    // without a folder to save it in.
    void initTestCase() { QVERIFY(QDir().mkpath(testPathString("TEST_GALLERY_DIR"))); }
    void cleanup() { IGSQUARERATE = 1; }
    void shots_data();
    void shots();
};

void TestFramesGallery::shots_data()
{
    QTest::addColumn<double>("scale");
    QTest::newRow("s1") << 1.0;
    QTest::newRow("s2") << 2.0;
}

void TestFramesGallery::shots()
{
    QFETCH(double, scale);
    IGSQUARERATE = scale;
    // The window and the positions grow with the scale, which keeps the layout of the two shots
    // alike.
    const QSize size(int(1100 * scale), int(700 * scale));
    {
        // Each block has its own host, destroyed at the closing brace, so no frame or selection
        // carries over into the next shot.
        BoardHost host(ZK_IBOARD_ENUM::SCENE_VISUALIZER, size);
        IBoard *board = host.board;
        board->setVideoImage(deskFrame(QSize(1920, 1080)));
        auto *frame = new ICameraElementFrame(board);
        board->setElementFrame(frame);
        board->setSmallCamera(true,
                              deskFrame(QSize(int(320 * scale), int(180 * scale)), false, 11));
        IPictureElemnt *pip = board->smallCamera();
        // The position is set after setSmallCamera(), because that call creates the element and
        // places it itself.
        pip->setPos(board->mapToScene(QPoint(int(650 * scale), int(380 * scale))));
        frame->setSelect({ pip }, true);
        frame->showFrame(true);
        auto *note = new ITextElement(QStringLiteral("Selected note"));
        note->setFontSize(26);
        note->setDefaultTextColor(QColor(255, 220, 40));
        note->setPos(board->mapToScene(QPoint(int(160 * scale), int(150 * scale))));
        board->currentSlide()->add(note, false);
        // Selecting the note fills the scene's text frame and leaves the picture in the camera
        // frame, so both menus can be visible at once.
        board->setSelected(note, true);
        auto *textFrame = dynamic_cast<ICommonTextElementFrame *>(board->sceneElementFrame());
        QVERIFY(textFrame->menuWidget()->isVisible());
        QVERIFY(frame->menuWidget()->isVisible());
        const QImage shot = host.host.grab().toImage();
        QVERIFY(shot.save(shotPath("elements", scale)));
        QVERIFY(count(shot, QColor(95, 177, 222)) > 50); // frame lines
    }
    {
        BoardHost host(ZK_IBOARD_ENUM::SCENE_VISUALIZER, size);
        IBoard *board = host.board;
        board->setVideoImage(deskFrame(QSize(1920, 1080), false));
        // The ink colour is set before the press that creates the text. The check at the end of
        // the block looks for this same colour in the shot.
        board->boardState()->setInkColor(QColor(20, 60, 200));
        board->boardState()->setInkOpacity(255);
        board->setMode(ZK_IBOARD_ENUM::MODE_TEXT);
        const QPoint at(int(200 * scale), int(160 * scale));
        QMouseEvent press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        // The mode is driven directly, without going through the window. Down and up get the same
        // arguments, so it amounts to a click without movement.
        IDeviceEventArgs args(ISlidePoint(at), &press, 175);
        board->mode()->deviceDown(&args);
        board->mode()->deviceUp(&args);
        // The click has left the new text element in the board state, which is where the test
        // picks it up.
        auto *text = dynamic_cast<ITextElement *>(board->boardState()->textElement());
        QVERIFY(text);
        text->setPlainText(QStringLiteral("Editing a note on the page"));
        auto *textFrame = dynamic_cast<ICommonTextElementFrame *>(board->sceneElementFrame());
        // The text was set from code, so the frame is refreshed by hand before its tool bar is
        // used and the shot taken.
        textFrame->updateFrame();
        QTest::mouseClick(textFrame->textToolBar()->colorButton(), Qt::LeftButton);
        QVERIFY(textFrame->textToolBar()->palette()->isVisible());
        const QImage shot = host.host.grab().toImage();
        QVERIFY(shot.save(shotPath("text", scale)));
        QVERIFY(count(shot, QColor(20, 60, 200)) > 50); // typed text in ink colour
    }
    {
        BoardHost host(ZK_IBOARD_ENUM::SCENE_DOCCAMERA, size);
        IBoard *board = host.board;
        board->setVideoImage(deskFrame(QSize(1920, 1080)));
        board->setDoccameraMode(2);
        // At scale 2 this is a 1000 x 720 area at (500, 300) in a 2200 x 1400 window, leaving
        // shaded space on every side.
        board->setDoccameraArea(
            QRect(int(250 * scale), int(150 * scale), int(500 * scale), int(360 * scale)));
        const QImage shot = host.host.grab().toImage();
        // Here only the saving is checked; the shading itself is for the eye.
        QVERIFY(shot.save(shotPath("capture", scale)));
    }
}

QTEST_MAIN(TestFramesGallery)
#include "tst_framesgallery.moc"
