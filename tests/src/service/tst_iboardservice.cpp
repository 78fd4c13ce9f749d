// The board service over an offscreen Visualizer board: pen settings, tool switches, clears,
// the flash pen, and doing nothing without a board.
#include "../board/path/pathfixture.h"
#include "board/item/ielementframe.h"
#include "board/item/itextelement.h"
#include "board/path/ifigurepathelements.h"

#include "../testhome.h"
#include "board/model/imodemanage.h"
#include "board/path/ifigurepathmode.h"
#include "board/path/ipencilpathelement.h"
#include "service/iconfigureservice.h"

// The service is a singleton that outlives every test. Tests build their own PathBoard and mostly
// never call setBoard(), so they count on that fixture to attach the board to the service.
class TestBoardService : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void opacityScale_data();
    void opacityScale();
    void settingsReachBoard();
    void switchPencilClearsFlashWithoutBoard();
    void flashFromMoveTakesConfiguredPen();
    void flashWhilePencilKeepsPen();
    void clearsKeepLocked_data();
    void clearsKeepLocked();
    void noBoardNoEffect();
    void sameShapeTwice();

private:
    // A member, so the temporary home lasts as long as the test object and is deleted with it.
    QTemporaryDir m_home;
};

void TestBoardService::initTestCase()
{
    useTemporaryHome(m_home);
}

// Runs after each test and each data row, even one that failed, so that neither the flash flag nor
// a board pointer is carried over to the next one.
void TestBoardService::cleanup()
{
    IBoardService::instance()->setPencilFlashMode(false);
    IBoardService::instance()->setBoard(nullptr);
}

// The rows fit percent * 255 / 100 rounded down and capped at 254: 25 gives 63.75, so 63, while
// 100 gives 255, so 254. Percentages outside 0 to 100 count as the nearer end.
void TestBoardService::opacityScale_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("alpha");
    QTest::newRow("100") << 100 << 254;
    QTest::newRow("50") << 50 << 127;
    QTest::newRow("25") << 25 << 63;
    QTest::newRow("20") << 20 << 51;
    QTest::newRow("10") << 10 << 25;
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("200 clamped") << 200 << 254;
    QTest::newRow("-5 clamped") << -5 << 0;
}

void TestBoardService::opacityScale()
{
    QFETCH(int, percent);
    QFETCH(int, alpha);
    PathBoard b;
    // No row expects 99, so a call that leaves the opacity alone fails the comparison.
    b.state()->setInkOpacity(99);
    IBoardService::instance()->modifyPencilOpacity(percent);
    QCOMPARE(b.state()->inkOpacity(), alpha);
    // Set again because the first call already left the expected alpha, which would hide a
    // switchPencil() that ignores its percentage.
    b.state()->setInkOpacity(99);
    IBoardService::instance()->switchPencil(Qt::red, 5, percent,
                                            ZK_IBOARD_ENUM::SceneDisplayMode(0));
    QCOMPARE(b.state()->inkOpacity(), alpha);
}

// The changes go in through the configure service and are read from the board's state, so this
// covers the path between the two services as well as the values.
void TestBoardService::settingsReachBoard()
{
    PathBoard b;
    IConfigureService *config = IConfigureService::instance();
    config->setPencilColor(QColor(10, 200, 30));
    config->setPenciThickness(17);
    // Twice the full percentage: it has to arrive as 254, like the clamped row of
    // opacityScale_data().
    config->setPencilTransparent(200);
    config->setPencilLinestyle(int(Qt::DotLine));
    config->setEraseSize(64);
    QCOMPARE(b.state()->inkColor(), QColor(10, 200, 30));
    QCOMPARE(b.state()->inkThickness(), 17.0);
    QCOMPARE(b.state()->inkOpacity(), 254);
    QCOMPARE(b.state()->inkLineStyle(), Qt::DotLine);
    // The single erase size becomes both sides of a square.
    QCOMPARE(b.state()->pointEraserSize(), QSizeF(64, 64));
    // modifyPencil takes an alpha, unscaled.
    IBoardService::instance()->modifyPencil(Qt::blue, 3, 128, int(Qt::SolidLine));
    // Had 128 been taken as a percentage, it would have been clamped to 254.
    QCOMPARE(b.state()->inkOpacity(), 128);
    QCOMPARE(b.state()->inkColor(), QColor(Qt::blue));
}

// No PathBoard is built here. The flash flag belongs to the service, so it can be set and cleared
// with no board attached.
void TestBoardService::switchPencilClearsFlashWithoutBoard()
{
    IBoardService::instance()->setPencilFlashMode(true);
    IBoardService::instance()->switchPencil(Qt::red, 5, 100, ZK_IBOARD_ENUM::SceneDisplayMode(0));
    QVERIFY(!IBoardService::instance()->pencilFlashMode());
    IBoardService::instance()->setPencilFlashMode(true);
    QVERIFY(IBoardService::instance()->pencilFlashMode());
}

void TestBoardService::flashFromMoveTakesConfiguredPen()
{
    PathBoard b;
    IConfigureService::instance()->set(&ISettings::pencilColor, QColor(0, 0, 200));
    IConfigureService::instance()->set(&ISettings::pencilThickness, 9);
    IConfigureService::instance()->set(&ISettings::pencilTransparent, 50);
    // Starts from the select tool, so that turning flash on has to bring in the pencil by itself.
    IBoardService::instance()->switchSelect(ZK_IBOARD_ENUM::SceneDisplayMode(0));
    IBoardService::instance()->setPencilFlashMode(true);
    QCOMPARE(b.board->modeType(), ZK_IBOARD_ENUM::MODE_PENCIL);
    QCOMPARE(b.state()->inkColor(), QColor(0, 0, 200));
    QCOMPARE(b.state()->inkThickness(), 9.0);
    // The configured 50 percent passes through the usual scale: 127.
    QCOMPARE(b.state()->inkOpacity(), 127);
    QVERIFY(IBoardService::instance()->pencilFlashMode());
    // Off leaves the pencil.
    IBoardService::instance()->setPencilFlashMode(false);
    QCOMPARE(b.board->modeType(), ZK_IBOARD_ENUM::MODE_PENCIL);
    QVERIFY(!IBoardService::instance()->pencilFlashMode());
}

// Counterpart of the test above: with the pencil already active, flash mode must not reload the
// pen from the settings.
void TestBoardService::flashWhilePencilKeepsPen()
{
    PathBoard b;
    // A colour unlike the one given to switchPencil(), so a reload from the settings would show up
    // as blue.
    IConfigureService::instance()->set(&ISettings::pencilColor, QColor(0, 0, 200));
    IBoardService::instance()->switchPencil(QColor(200, 0, 0), 4, 100,
                                            ZK_IBOARD_ENUM::SceneDisplayMode(0));
    IBoardService::instance()->setPencilFlashMode(true);
    QCOMPARE(b.state()->inkColor(), QColor(200, 0, 0));
    QCOMPARE(b.state()->inkThickness(), 4.0);
    QVERIFY(IBoardService::instance()->pencilFlashMode());
}

// textGoes tells whether the unlocked text element is removed too. Only the ink clear spares it.
void TestBoardService::clearsKeepLocked_data()
{
    QTest::addColumn<int>("which"); // 0 all, 1 ink, 2 path
    QTest::addColumn<bool>("textGoes");
    QTest::newRow("all") << 0 << true;
    QTest::newRow("ink") << 1 << false;
    QTest::newRow("path") << 2 << true;
}

void TestBoardService::clearsKeepLocked()
{
    QFETCH(int, which);
    QFETCH(bool, textGoes);
    PathBoard b;
    b.board->setMode(ZK_IBOARD_ENUM::MODE_PENCIL);
    // Two strokes, of which the first is locked: the single path left afterwards must be that one.
    b.drag({ { 100, 100 }, { 300, 100 } });
    b.drag({ { 100, 200 }, { 300, 200 } });
    b.paths().first()->setLocked(true);
    auto *text = new ITextElement(QStringLiteral("t"));
    b.slide()->add(text, false);
    // The frame is shown first, otherwise the check that a clear hides it would prove nothing.
    b.board->elementFrame()->showFrame(true);
    IBoardService *s = IBoardService::instance();
    if (which == 0)
        s->clearCurrentSlideAllItems();
    else if (which == 1)
        s->clearCurrentSlideInkItems();
    else
        s->clearCurrentSlidePathItems();
    QCOMPARE(b.paths().size(), 1);
    QVERIFY(b.paths().first()->isLocked());
    QCOMPARE(b.slide()->contains(text), !textGoes);
    QVERIFY(!b.board->elementFrame()->isVisible());
}

void TestBoardService::noBoardNoEffect()
{
    IBoardService *s = IBoardService::instance();
    PathBoard b;
    // Detaches the service while the board itself lives on, so the board can still be inspected
    // for changes.
    s->setBoard(nullptr);
    b.board->setMode(ZK_IBOARD_ENUM::MODE_PENCIL);
    // Gives the three clears an unlocked stroke that they would remove if they still reached the
    // board.
    b.drag({ { 100, 100 }, { 300, 100 } });
    // Taken after the detach and before the calls below, as the value that must survive them.
    const QColor colour = b.state()->inkColor();
    s->clearCurrentSlideAllItems();
    s->clearCurrentSlideInkItems();
    s->clearCurrentSlidePathItems();
    s->modifyPencilColor(Qt::green);
    s->modifyPencilThickness(30);
    s->modifyPencilOpacity(10);
    s->modifyPencilLinestyle(int(Qt::DashLine));
    s->modifyPencil(Qt::green, 3, 3, 3);
    s->modifyEraseSize(3);
    s->switchSelect(ZK_IBOARD_ENUM::SceneDisplayMode(0));
    s->switchTextEdit(ZK_IBOARD_ENUM::SceneDisplayMode(0));
    s->switchEraserPoint(100, ZK_IBOARD_ENUM::SceneDisplayMode(0));
    s->switchFigureCircle(ZK_IBOARD_ENUM::SceneDisplayMode(0));
    s->switchFigureRegularTriangle(ZK_IBOARD_ENUM::SceneDisplayMode(0));
    QCOMPARE(b.paths().size(), 1);
    QCOMPARE(b.state()->inkColor(), colour);
    QCOMPARE(b.board->modeType(), ZK_IBOARD_ENUM::MODE_PENCIL);
}

void TestBoardService::sameShapeTwice()
{
    PathBoard b;
    IBoardService *s = IBoardService::instance();
    s->switchFigureEllipse(ZK_IBOARD_ENUM::SceneDisplayMode(0));
    // The pointer is kept to show further down that choosing another shape reuses the same mode
    // object.
    auto *mode = dynamic_cast<IFigurePathMode *>(b.board->mode());
    QVERIFY(mode);
    QCOMPARE(mode->figureType(), ZK_IBOARD_ENUM::FIGURE_ELLIPSE);
    // A drag in progress goes on when the same shape is chosen again.
    QTest::mousePress(b.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
    s->switchFigureEllipse(ZK_IBOARD_ENUM::SceneDisplayMode(0));
    QTest::mouseMove(b.viewport(), QPoint(400, 360));
    QTest::mouseRelease(b.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(400, 360));
    QCOMPARE(b.paths().size(), 1);
    // Press at (300, 300) and release at (400, 360) give one shape of 100 by 60. A restart on the
    // second choice would have lost the press point.
    QCOMPARE(static_cast<IRectPathElement *>(b.paths().first())->rect(), QRectF(300, 300, 100, 60));
    s->switchFigureRectangle(ZK_IBOARD_ENUM::SceneDisplayMode(0));
    // Only the figure type and the reported mode type change; the mode object stays.
    QCOMPARE(b.board->mode(), static_cast<IModeBase *>(mode));
    QCOMPARE(mode->figureType(), ZK_IBOARD_ENUM::FIGURE_RECTANGLE);
    QCOMPARE(b.board->modeType(), ZK_IBOARD_ENUM::MODE_RECTANGLE);
}

QTEST_MAIN(TestBoardService)
#include "tst_iboardservice.moc"
