// The Move tool with the slide's text frame and the picture in picture, and the text path
// mode, on an offscreen Visualizer board over a synthetic picture.
#include "pathfixture.h"

#include "board/item/ielementframe.h"
#include "board/item/ipictureelemnt.h"
#include "board/item/itextelement.h"
#include "board/item/itextelementframe.h"
#include "board/path/iselectorpathmode.h"
#include "board/path/itextpathelement.h"
#include "board/path/itextpathmode.h"

#include <QFontMetrics>
#include <QSignalSpy>

namespace {

// The slide's text frame, recording what the Move tool asks of it. Editing starts, as the
// text frame does it, on a release less than 3 pixels from its press on the item it already
// showed.
class RecordingTextFrame : public ICommonTextElementFrame
{
public:
    explicit RecordingTextFrame(IBoard *board)
        : ICommonTextElementFrame(false, board)
    {
    }
    QStringList log;
    // Stands in for a real text editor: release and textItemBeginEdit() set it, textItemEndEdit()
    // clears it, and isTextItemEditing() reports it, so the tests can read the editing state
    // directly.
    bool editing = false;

    // The base is called first because inputMouseRelease() depends on m_freshSelection. The log
    // gets "fresh" whatever the argument was, so it proves the call, not its value.
    void setFreshSelection(bool fresh) override
    {
        ISceneElementFrame::setFreshSelection(fresh);
        log << QStringLiteral("fresh");
    }
    void inputMousePress(const QPointF &p, Qt::KeyboardModifiers) override
    {
        m_press = p;
        log << QStringLiteral("press");
    }
    void inputMouseMove(const QPointF &p, Qt::KeyboardModifiers) override
    {
        // Each move shifts the item by the distance from the last point handled, and m_press then
        // advances, so the steps add up to the whole drag. With no item shown, only the
        // bookkeeping happens.
        if (m_delegated)
            m_delegated->moveBy(p.x() - m_press.x(), p.y() - m_press.y());
        m_press = p;
        m_moved = true;
        log << QStringLiteral("move");
    }
    void inputMouseRelease(const QPointF &, Qt::KeyboardModifiers) override
    {
        // Editing starts only when this press did not newly select the item and no move came in
        // between; a single move event of whatever length counts. Clearing both flags afterwards
        // is what lets the next plain click start editing.
        if (!m_freshSelection && !m_moved)
            editing = true;
        m_freshSelection = false;
        m_moved = false;
        log << QStringLiteral("release");
    }
    bool isTextItemEditing() override { return editing; }
    void textItemBeginEdit() override { editing = true; }
    void textItemEndEdit() override { editing = false; }

private:
    // Holds the press point only until the first move; from then on it is the previous move's
    // point.
    QPointF m_press;
    bool m_moved = false;
};

} // namespace

// Each test builds its own PathBoard, so no items or frames carry over from one test to the next.
class TestSelectorPath : public QObject
{
    Q_OBJECT
private slots:
    void selectEditDrag();
    void pressOnStrokeHidesFrames();
    void lockedTextKeepsFrames();
    void switchingToolEndsEditing();
    void pictureInPictureFramed();
    void textPathTwoTapsMakeNothing();
    void textPathTwoLines();
    void textPathLeavingConverts();
    void textPathItemMayGo();
};

void TestSelectorPath::selectEditDrag()
{
    PathBoard b;
    auto *frame = new RecordingTextFrame(b.board);
    // The slide gets the frame before the click, since the Move tool is expected to forward its
    // presses to this recorder.
    b.slide()->setSceneElementFrame(frame);
    auto *text = new ITextElement(QStringLiteral("Move me"));
    text->setFontSize(40);
    text->setPos(600, 400);
    b.slide()->add(text, false);
    b.board->setMode(ZK_IBOARD_ENUM::MODE_SELECT);
    QSignalSpy selection(frame, &ITextElementFrame::sgSelectionChanged);
    const QPoint on = b.board->mapFromScene(text->sceneBoundingRect().center());
    // First click: selected, framed, not editing.
    b.click(on);
    // The cast is needed because QCOMPARE wants both sides to have the same type.
    QCOMPARE(frame->delegated(), static_cast<QGraphicsItem *>(text));
    QVERIFY(frame->isFrameVisible());
    QVERIFY(!frame->editing);
    // "fresh" has to come before "press": the frame must know about the new selection before the
    // release decides whether to edit.
    QCOMPARE(frame->log, (QStringList { "fresh", "press", "release" }));
    QCOMPARE(selection.last().first().toBool(), true);
    // Second click on the same text: editing.
    frame->log.clear();
    b.click(on);
    // No "fresh" this time, as the frame already shows this text; that absence is what makes the
    // release start editing.
    QCOMPARE(frame->log, (QStringList { "press", "release" }));
    QVERIFY(frame->editing);
    // Drag: the text moves through the frame.
    const QPointF before = text->pos();
    // The two moves give steps of (40, 0) and (40, 30), together (80, 30). The comparison below
    // also relies on one view pixel being one scene unit.
    b.drag({ on, on + QPoint(40, 0), on + QPoint(80, 30) });
    QCOMPARE(text->pos(), before + QPointF(80, 30));
    QVERIFY(frame->isFrameVisible());
}

void TestSelectorPath::pressOnStrokeHidesFrames()
{
    PathBoard b;
    auto *frame = new RecordingTextFrame(b.board);
    b.slide()->setSceneElementFrame(frame);
    auto *text = new ITextElement(QStringLiteral("Text"));
    text->setPos(300, 300);
    b.slide()->add(text, false);
    b.board->setMode(ZK_IBOARD_ENUM::MODE_PENCIL);
    // The stroke is drawn in pencil mode before the Move tool is chosen. It runs from (900, 600)
    // to (1100, 650), so its midpoint is (1000, 625), the point clicked at the end.
    b.drag({ { 900, 600 }, { 1100, 650 } });
    b.board->setMode(ZK_IBOARD_ENUM::MODE_SELECT);
    const QPoint on = b.board->mapFromScene(text->sceneBoundingRect().center());
    b.click(on);
    // The first click only selects; the second one starts the editing that the click on the stroke
    // must end.
    b.click(on);
    QVERIFY(frame->editing);
    b.click(QPoint(1000, 625)); // on the stroke: as on empty board
    QVERIFY(!frame->isFrameVisible());
    QVERIFY(!frame->editing);
    QVERIFY(!b.board->elementFrame()->isVisible());
    QVERIFY(!b.paths().first()->isSelected());
}

void TestSelectorPath::lockedTextKeepsFrames()
{
    PathBoard b;
    auto *frame = new RecordingTextFrame(b.board);
    b.slide()->setSceneElementFrame(frame);
    auto *text = new ITextElement(QStringLiteral("Locked"));
    text->setPos(300, 300);
    text->setLocked(true);
    b.slide()->add(text, false);
    b.board->setMode(ZK_IBOARD_ENUM::MODE_SELECT);
    // The page's camera frame shows itself only through a selection; show it directly.
    b.board->elementFrame()->show();
    frame->showFrame(true);
    // Press and release are sent apart so that the checks between them see what the press alone
    // did: the locked text is still handed to the frame, and neither frame is hidden.
    QTest::mousePress(b.viewport(), Qt::LeftButton, Qt::NoModifier,
                      b.board->mapFromScene(text->sceneBoundingRect().center()));
    QCOMPARE(frame->delegated(), static_cast<QGraphicsItem *>(text));
    QVERIFY(b.board->elementFrame()->isVisible());
    QVERIFY(frame->isFrameVisible());
    QTest::mouseRelease(b.viewport(), Qt::LeftButton, Qt::NoModifier,
                        b.board->mapFromScene(text->sceneBoundingRect().center()));
}

void TestSelectorPath::switchingToolEndsEditing()
{
    PathBoard b;
    auto *frame = new RecordingTextFrame(b.board);
    b.slide()->setSceneElementFrame(frame);
    auto *text = new ITextElement(QStringLiteral("Text"));
    text->setPos(300, 300);
    b.slide()->add(text, false);
    b.board->setMode(ZK_IBOARD_ENUM::MODE_SELECT);
    const QPoint on = b.board->mapFromScene(text->sceneBoundingRect().center());
    b.click(on);
    b.click(on);
    QVERIFY(frame->editing);
    // Created after the two clicks, so whatever it records comes from the tool switch; last()
    // below needs at least one signal to be there.
    QSignalSpy selection(frame, &ITextElementFrame::sgSelectionChanged);
    // The switch goes through the shared service rather than b.board, as a toolbar would do it, so
    // the service must be working on this test's board.
    IBoardService::instance()->switchPencil(Qt::blue, 4, 100, ZK_IBOARD_ENUM::SceneDisplayMode(0));
    QVERIFY(!frame->editing);
    QVERIFY(!frame->isFrameVisible());
    QCOMPARE(selection.last().first().toBool(), false);
}

void TestSelectorPath::pictureInPictureFramed()
{
    PathBoard b;
    QImage small(320, 240, QImage::Format_RGB888);
    small.fill(QColor(30, 120, 200));
    b.board->setSmallCamera(true, small);
    IPictureElemnt *pip = b.board->smallCamera();
    QVERIFY(pip);
    // QGraphicsItem::UserType is 65536, so this is UserType + 7.
    QCOMPARE(pip->type(), 65543);
    pip->setPixmap(QPixmap::fromImage(small));
    b.board->setMode(ZK_IBOARD_ENUM::MODE_SELECT);
    QSignalSpy selection(b.board->elementFrame(), &IElementFrame::selectionChanged);
    // Taken after the pixmap is set, so that the click point fits the item's final bounds.
    const QPoint on = b.board->mapFromScene(pip->sceneBoundingRect().center());
    b.click(on);
    IElementFrame *frame = b.board->elementFrame();
    QVERIFY(frame->isVisible());
    QCOMPARE(frame->eventSource(), (QList<QGraphicsItem *> { pip }));
    QVERIFY(!selection.isEmpty());
    // A press elsewhere hides it again; strokes stay unselectable.
    b.click(QPoint(100, 900));
    QVERIFY(!frame->isVisible());
}

void TestSelectorPath::textPathTwoTapsMakeNothing()
{
    PathBoard b;
    ITextPathMode mode(b.board);
    // One plain event serves for press and release alike: the mode is called directly, and the
    // position comes from the ISlidePoint.
    QEvent e(QEvent::MouseButtonPress);
    for (const QPointF &p : { QPointF(300, 300), QPointF(500, 500) }) {
        IDeviceEventArgs args(ISlidePoint(p), &e, 175);
        mode.deviceDown(&args);
        mode.deviceUp(&args);
    }
    QVERIFY(mode.textItem());
    // The second tap moves the still empty text item from (300, 300) to (500, 500) instead of
    // converting it, so no path appears.
    QCOMPARE(mode.textItem()->pos(), QPointF(500, 500));
    QCOMPARE(b.paths().size(), 0);
}

void TestSelectorPath::textPathTwoLines()
{
    PathBoard b;
    b.state()->setInkColor(Qt::blue);
    ITextPathMode mode(b.board);
    QEvent e(QEvent::MouseButtonPress);
    IDeviceEventArgs first(ISlidePoint(300, 300), &e, 175);
    mode.deviceDown(&first);
    mode.deviceUp(&first);
    // Sets the text directly instead of typing it; with text present, the next press elsewhere
    // converts it into a path.
    mode.textItem()->setPlainText(QStringLiteral("X\nX"));
    IDeviceEventArgs second(ISlidePoint(900, 300), &e, 175);
    mode.deviceDown(&second);
    QCOMPARE(b.paths().size(), 1);
    auto *element = dynamic_cast<ITextPathElement *>(b.paths().first());
    QVERIFY(element);
    QCOMPARE(element->text(), QStringLiteral("X\nX"));
    // The text starts 2 to the right of and 25 below the first tap at (300, 300), not at the
    // second one.
    QCOMPARE(element->textPos(), QPointF(302, 325));
    QPainterPath one;
    // Measures a single X in the same font. Only its size is used below, so the origin does not
    // matter.
    one.addText(0, 0, element->font(), QStringLiteral("X"));
    const int h = QFontMetrics(element->font()).height();
    // Both lines hold the same glyph, so the total height is one glyph plus the distance between
    // the baselines, which is the font height plus 1.
    QCOMPARE(element->path().boundingRect().height(), one.boundingRect().height() + h + 1);
    // The box of the upper X alone. Its strokes cross in the middle, so ink must be found there,
    // while the middle of the whole path may fall between the lines.
    const QRectF glyph(element->path().boundingRect().topLeft(), one.boundingRect().size());
    QVERIFY(alphaNear(b.render(), glyph.center().toPoint(), 4) > 0);
    // The press has already converted the text, so the release must not add a second path.
    mode.deviceUp(&second);
    QCOMPARE(b.paths().size(), 1);
}

void TestSelectorPath::textPathLeavingConverts()
{
    PathBoard b;
    ITextPathMode mode(b.board);
    mode.switchOn();
    QCOMPARE(b.viewport()->cursor().shape(), Qt::IBeamCursor);
    QEvent e(QEvent::MouseButtonPress);
    IDeviceEventArgs tap(ISlidePoint(300, 300), &e, 175);
    mode.deviceDown(&tap);
    mode.deviceUp(&tap);
    mode.textItem()->setPlainText(QStringLiteral("Typed"));
    // Leaving the mode converts pending text just as a press elsewhere does. The item is hidden
    // but still exists, so textItem() can be used on the next line.
    mode.switchOff();
    QCOMPARE(b.paths().size(), 1);
    QVERIFY(!mode.textItem()->isVisible());
    // Leaving again converts nothing twice.
    mode.switchOn();
    mode.switchOff();
    QCOMPARE(b.paths().size(), 1);
}

void TestSelectorPath::textPathItemMayGo()
{
    PathBoard b;
    ITextPathMode mode(b.board);
    QEvent e(QEvent::MouseButtonPress);
    IDeviceEventArgs tap(ISlidePoint(300, 300), &e, 175);
    mode.deviceDown(&tap);
    mode.deviceUp(&tap);
    QVERIFY(mode.textItem());
    // Two clears: the second destroys what the first took, the text item among them.
    IBoardService::instance()->clearCurrentSlideAllItems();
    IBoardService::instance()->clearCurrentSlideAllItems();
    // The slide may destroy the text item while the mode still refers to it, so the mode's pointer
    // has to turn null rather than dangle.
    QVERIFY(!mode.textItem());
    // Ending the edit with no item left must do nothing harmful, and the tap after it must create
    // a new item on the slide.
    mode.endTextEdit();
    mode.deviceDown(&tap);
    mode.deviceUp(&tap);
    QVERIFY(mode.textItem());
    QVERIFY(b.slide()->contains(mode.textItem()));
}

QTEST_MAIN(TestSelectorPath)
#include "tst_selectorpath.moc"
