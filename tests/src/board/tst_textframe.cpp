// Text on the board: the text mode, the text frame's clicks, drags and handles, its panel and
// tool bar, and the colour palette.
#include "boardfixture.h"

#include "board/iboardstate.h"
#include "board/islide.h"
#include "board/item/icolorpalette.h"
#include "board/item/ielementframe.h"
#include "board/item/ifigureelements.h"
#include "board/item/itextelement.h"
#include "board/item/itextelementframe.h"
#include "board/item/itextelementtoolbar.h"
#include "board/model/iselectormode.h"
#include "kit/icolordialog.h"
#include "kit/iicolorbutton.h"

#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QFontMetricsF>
#include <QGraphicsSceneMouseEvent>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

namespace {

// Feeds a press and a release at the same view point with no move between them, so the board's
// current mode takes it as a click, not a drag.
void click(IBoard *board, const QPoint &view)
{
    feedMode(board, QEvent::MouseButtonPress, view);
    feedMode(board, QEvent::MouseButtonRelease, view);
}

// A mouse event on a frame button at a scene position.
void button(ITextFrameButton *b, QEvent::Type type, const QPointF &scenePos)
{
    QGraphicsSceneMouseEvent e(type);
    e.setButton(Qt::LeftButton);
    // buttons() tells which buttons are still down after the event, so a release carries none
    // while a press and a move carry the left one.
    e.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
    e.setScenePos(scenePos);
    // The event skips the view's own mouse handling, so the position in the button's coordinates
    // has to be filled in by hand. sendEvent then delivers it straight to this item without a hit
    // test.
    e.setPos(b->mapFromScene(scenePos));
    b->scene()->sendEvent(b, &e);
}

// Presses at the button's centre, moves once by the scene offset and releases there. The centre is
// read once, before the press, because the button may travel with the frame during the drag. A
// zero offset turns the drag into a plain click.
void dragButton(ITextFrameButton *b, const QPointF &by)
{
    const QPointF at = b->sceneBoundingRect().center();
    button(b, QEvent::GraphicsSceneMousePress, at);
    button(b, QEvent::GraphicsSceneMouseMove, at + by);
    button(b, QEvent::GraphicsSceneMouseRelease, at + by);
}

// A board with a known ink and an untransformed view, built anew by each test that needs one. host
// must stay declared before board, as members are initialised in that order and board is read from
// it.
struct TextBoard
{
    BoardHost host { ZK_IBOARD_ENUM::SCENE_VISUALIZER, QSize(1000, 700) };
    IBoard *board = host.board;
    TextBoard()
    {
        // With the identity transform one view pixel is one scene unit, so a drag by (30, 20)
        // pixels can be compared directly with a scene step of (30, 20).
        board->resetTransform();
        board->boardState()->setInkColor(QColor(200, 30, 40));
        board->boardState()->setInkOpacity(230);
    }
    // Gives null when the scene's frame is of another type. The tests use the result unchecked, so
    // they rely on the board having a text frame.
    ICommonTextElementFrame *frame() const
    {
        return dynamic_cast<ICommonTextElementFrame *>(board->sceneElementFrame());
    }
    // An element with text, framed and selected, not in editing.
    ITextElement *placed(const QString &content, const QPointF &at)
    {
        auto *text = new ITextElement(content);
        text->setFontSize(24);
        text->setTextWidth(300);
        text->setPos(at);
        // The element goes on the slide first and is selected after that, which is what puts the
        // frame round it. The tests never delete it themselves.
        board->currentSlide()->add(text, false);
        board->setSelected(text, true);
        return text;
    }
};

} // namespace

// Each _data slot supplies the rows for the slot of the same name, and Qt Test runs init and
// cleanup round every row. Most tests build their own TextBoard, so no elements carry over from
// one to the next.
class TestTextFrame : public QObject
{
    Q_OBJECT
private slots:
    // IGSQUARERATE is global and frameScale changes it. Resetting it before and after each row
    // keeps a row that fails at scale 2 from upsetting the tests that follow.
    void init() { IGSQUARERATE = 1; }
    void cleanup() { IGSQUARERATE = 1; }
    void frameScale_data();
    void frameScale();
    void textModeClick();
    void typing();
    void clicksAndDrags();
    void polygonInkSelection();
    void handles_data();
    void handles();
    void emptyPreviousRemoved();
    void lockAndPanel();
    void copyAndDelete();
    void placement_data();
    void placement();
    void toolBarSizes();
    void paletteTable_data();
    void paletteTable();
    void paletteDialog();
    void toolBarColour();
};

void TestTextFrame::frameScale_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("margin");
    QTest::addColumn<int>("handle");
    QTest::newRow("s1") << 1.0 << 0.0 << 13;
    QTest::newRow("s2") << 2.0 << 6.5 << 26;
}

void TestTextFrame::frameScale()
{
    QFETCH(double, scale);
    QFETCH(double, margin);
    QFETCH(int, handle);
    // Set before the frame is built, so that both its construction and the later updateFrame see
    // the same scale.
    IGSQUARERATE = scale;
    ICommonTextElementFrame frame(false, nullptr);
    QCOMPARE(frame.marginTop(), margin);
    QCOMPARE(frame.marginLeft(), margin);
    QCOMPARE(frame.marginRight(), margin);
    QCOMPARE(frame.marginBottom(), margin);
    QCOMPARE(frame.handleSize(), QSize(handle, handle));
    // A 5 x 5 box gets M x M, centred on it.
    const int m = int(20 * scale), p = int(5 * scale);
    frame.updateFrame(QPointF(100, 100), 5, 5);
    QCOMPARE(frame.innerSize(), QSize(m, m));
    // The int cast cuts towards zero. At scale 1, m is 20 and p is 5: (5 - 20) * 0.5 is -7.5, cut
    // to -7, giving 100 - 7 - 5 = 88. At scale 2, m is 40 and p is 10: -17.5 becomes -17, giving
    // 73.
    QCOMPARE(frame.framePosition(),
             QPointF(100 + int((5 - m) * 0.5) - p, 100 + int((5 - m) * 0.5) - p));
}

void TestTextFrame::textModeClick()
{
    TextBoard t;
    IBoard *board = t.board;
    // Kept so that the end of the test can check that leaving text mode brings back the earlier
    // cursor shape.
    const QCursor before = board->cursor();
    board->setMode(ZK_IBOARD_ENUM::MODE_TEXT);
    QCOMPARE(board->cursor().shape(), Qt::IBeamCursor);
    click(board, QPoint(300, 200));
    const QList<IElement *> elements = board->currentSlide()->elements();
    ITextElement *text = nullptr;
    // The cast result is assigned inside the condition, so text stays set only when the loop stops
    // on a text element. If there is none it ends as null and the check below stops the test
    // before it is used.
    for (IElement *e : elements)
        if ((text = dynamic_cast<ITextElement *>(e)))
            break;
    QVERIFY(text);
    QCOMPARE(text->font().family(), QStringLiteral("Arial"));
    QCOMPARE(text->font().pointSize(), 24);
    QCOMPARE(text->textWidth(), 500.0);
    // The alpha of 230 is the ink opacity set by TextBoard; the colour and the opacity are stored
    // separately and meet in the new text.
    QCOMPARE(text->defaultTextColor(), QColor(200, 30, 40, 230));
    QCOMPARE(text->pos(), board->mapToScene(QPoint(300, 200)));
    QVERIFY(text->isEditable());
    QCOMPARE(board->boardState()->textElement(), text);
    ICommonTextElementFrame *frame = t.frame();
    QCOMPARE(frame->delegated(), static_cast<QGraphicsItem *>(text));
    QVERIFY(frame->isFrameVisible());
    QVERIFY(frame->isTextEditorShown());
    QVERIFY(frame->textToolBar()->isVisible());
    // The panel and the tool bar take turns: the panel belongs to a framed text at rest, the tool
    // bar to one being edited.
    QVERIFY(!frame->menuWidget()->isVisible());
    // Switching the mode off ends the edit and hides frame and tool bar.
    board->setMode(ZK_IBOARD_ENUM::MODE_SELECT);
    QVERIFY(!text->isEditable());
    QVERIFY(!frame->isFrameVisible());
    QVERIFY(!frame->textToolBar()->isVisible());
    QCOMPARE(board->cursor().shape(), before.shape());
}

void TestTextFrame::typing()
{
    TextBoard t;
    IBoard *board = t.board;
    t.host.host.activateWindow();
    // The keys are sent to the viewport and reach the text only through the scene's focus item,
    // which needs an active window.
    QVERIFY(QTest::qWaitForWindowActive(&t.host.host));
    board->setMode(ZK_IBOARD_ENUM::MODE_TEXT);
    click(board, QPoint(200, 200));
    auto *text = dynamic_cast<ITextElement *>(board->boardState()->textElement());
    QVERIFY(text);
    QTest::keyClicks(board->viewport(), QStringLiteral("WWW MMM"));
    QCOMPARE(text->toPlainText(), QStringLiteral("WWW MMM"));
    // The typed glyphs are drawn in the ink colour.
    const QRectF r = text->sceneBoundingRect();
    // One image pixel per scene unit, filled white below so that whatever is not ink fails the
    // colour test.
    QImage img(r.size().toSize(), QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // The first rectangle is the target in the image and the second the source in the scene. Both
    // have the same size, so the glyphs are drawn unscaled.
    board->currentSlide()->render(&p, QRectF(QPointF(0, 0), r.size()), r);
    p.end();
    int ink = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // The ink (200, 30, 40) at alpha 230 over white comes to about (205, 52, 61), well
            // inside these limits. White fails on green and blue, and the palest glyph edges drop
            // out too.
            if (c.red() > 150 && c.green() < 110 && c.blue() < 110)
                ++ink;
        }
    // Only a lower bound is asked for, since the exact count depends on the font and its
    // smoothing. The count is printed when the check fails.
    QVERIFY2(ink > 100, qPrintable(QString::number(ink)));
}

// Calls the frame's input methods directly instead of going through a mode, so the rules for
// clicks and drags are tested on their own. The steps build on each other: each starts from the
// state and position the last one left.
void TestTextFrame::clicksAndDrags()
{
    TextBoard t;
    IBoard *board = t.board;
    ITextElement *text = t.placed(QStringLiteral("Hello wide world"), QPointF(100, 100));
    ICommonTextElementFrame *frame = t.frame();
    text->finishEdit();
    // First click on a fresh selection: selected, no text cursor, no editing.
    const QPoint onText = board->mapFromScene(text->mapToScene(QPointF(60, 20)));
    // Arms the first-click rule by hand. The click that follows uses it up, which is why the same
    // click repeated opens the editor.
    frame->setFreshSelection(true);
    frame->inputMousePress(onText, Qt::NoModifier);
    frame->inputMouseRelease(onText, Qt::NoModifier);
    QVERIFY(!text->isEditable());
    // Second click: editing, cursor at the clicked character.
    frame->inputMousePress(onText, Qt::NoModifier);
    frame->inputMouseRelease(onText, Qt::NoModifier);
    QVERIFY(text->isEditable());
    // The document's origin is the item's origin, so the item point (60, 20) that was clicked can
    // be passed as it is. FuzzyHit gives the nearest character position even when the point lies
    // between glyphs.
    const int expected = text->document()->documentLayout()->hitTest(QPointF(60, 20), Qt::FuzzyHit);
    // Guards the comparison below: with an expected position of 0, a cursor that was never moved
    // would pass as well.
    QVERIFY(expected > 0);
    QCOMPARE(text->textCursor().position(), expected);
    QVERIFY(frame->isTextEditorShown());
    // A drag of 3 or more pixels moves the idle text and starts no edit.
    frame->textItemEndEdit();
    QVERIFY(!text->isEditable());
    const QPointF was = text->pos();
    frame->inputMousePress(onText, Qt::NoModifier);
    frame->inputMouseMove(onText + QPoint(30, 20), Qt::NoModifier);
    frame->inputMouseRelease(onText + QPoint(30, 20), Qt::NoModifier);
    QCOMPARE(text->pos(), was + QPointF(30, 20));
    QVERIFY(!text->isEditable());
    // With the board turned by 90 the step turns with it.
    board->rotatex(90);
    // At 90 degrees the screen's x axis runs along the scene's negative y, so 10 pixels to the
    // right is a scene step of (0, -10). Added to the (30, 20) from the first drag, that leaves
    // (30, 10).
    frame->inputMousePress(onText, Qt::NoModifier);
    frame->inputMouseMove(onText + QPoint(10, 0), Qt::NoModifier);
    frame->inputMouseRelease(onText + QPoint(10, 0), Qt::NoModifier);
    QCOMPARE(text->pos(), was + QPointF(30, 10));
}

// The polygon-ink selection mode hands text to the slide's text frame and figures to the
// element frame.
void TestTextFrame::polygonInkSelection()
{
    TextBoard t;
    IBoard *board = t.board;
    // Built by hand rather than with placed(), which would select the text and so take away the
    // unselected start that the first click needs.
    auto *text = new ITextElement(QStringLiteral("Select me"));
    text->setFontSize(24);
    text->setTextWidth(300);
    text->setPos(100, 100);
    board->currentSlide()->add(text, false);
    auto *figure = new IRectangleFigureElement;
    figure->setRect(QRectF(600, 300, 160, 100));
    board->currentSlide()->add(figure, false);
    ISelectorMode selector(board);
    IModeManage *manager = board->modeManage();
    IModeBase *previous = manager->currentMode();
    manager->setCurrentMode(&selector);
    // Puts the old mode back on every way out, including the early return of a failed check. It is
    // declared after selector and so destroyed before it, which means the manager is not left
    // pointing at a dead mode.
    struct Restore
    {
        IModeManage *manager;
        IModeBase *mode;
        ~Restore() { manager->setCurrentMode(mode); }
    } restore { manager, previous };
    ICommonTextElementFrame *frame = t.frame();
    IElementFrame *elementFrame = board->elementFrame();
    QSignalSpy selection(frame, &ITextElementFrame::sgSelectionChanged);
    const QPoint onText = board->mapFromScene(text->mapToScene(QPointF(60, 20)));
    const QPoint empty(900, 650);

    // First click: framed and selected with its panel, not editing; the element frame hides.
    // (The element frame shows itself through a selection; show it directly.)
    elementFrame->show();
    click(board, onText);
    QCOMPARE(frame->delegated(), static_cast<QGraphicsItem *>(text));
    QVERIFY(frame->isFrameVisible());
    QVERIFY(frame->menuWidget()->isVisible());
    QVERIFY(!text->isEditable());
    QVERIFY(!elementFrame->isVisible());
    // A single click reports twice, in this order: false for the selection being cleared, then
    // true for the text that was hit.
    QCOMPARE(selection.count(), 2);
    QCOMPARE(selection.at(0).first().toBool(), false);
    QCOMPARE(selection.at(1).first().toBool(), true);
    // Second click: editing at the clicked character, with the tool bar.
    click(board, onText);
    QVERIFY(text->isEditable());
    QVERIFY(frame->isTextEditorShown());
    // Empty board: editing ends and both frames hide; with Control nothing changes.
    feedMode(board, QEvent::MouseButtonPress, empty);
    QVERIFY(!text->isEditable());
    QVERIFY(!frame->isFrameVisible());
    feedMode(board, QEvent::MouseButtonRelease, empty);

    // A drag moves the idle text through the frame, which goes along and shows at the end.
    const QPointF was = text->pos();
    feedMode(board, QEvent::MouseButtonPress, onText);
    // Two moves show that each step counts from the last point: (15, 10) and then another (15, 10)
    // make (30, 20). Measuring both from the press and adding them up would give (45, 30).
    feedMode(board, QEvent::MouseMove, onText + QPoint(15, 10));
    feedMode(board, QEvent::MouseMove, onText + QPoint(30, 20));
    feedMode(board, QEvent::MouseButtonRelease, onText + QPoint(30, 20));
    QCOMPARE(text->pos(), was + QPointF(30, 20));
    QVERIFY(frame->isFrameVisible());
    QVERIFY(!text->isEditable());
    QVERIFY(frame->sceneBoundingRect().contains(text->sceneBoundingRect()));

    // A locked text is framed with its padlock but stays where it is; the element frame stays.
    const QPoint moved = board->mapFromScene(text->mapToScene(QPointF(60, 20)));
    // Clears the selection first, so that the press on the locked text has to frame it afresh.
    click(board, empty);
    text->setLocked(true);
    elementFrame->show();
    feedMode(board, QEvent::MouseButtonPress, moved);
    feedMode(board, QEvent::MouseMove, moved + QPoint(40, 40));
    feedMode(board, QEvent::MouseButtonRelease, moved + QPoint(40, 40));
    // The text still stands where the earlier drag left it, so the 40 pixel drag added nothing.
    QCOMPARE(text->pos(), was + QPointF(30, 20));
    QVERIFY(frame->isLocked());
    QVERIFY(frame->isFrameVisible());
    QVERIFY(elementFrame->isVisible());
    text->setLocked(false);

    // A figure goes to the element frame; the text frame hides.
    click(board, board->mapFromScene(figure->sceneBoundingRect().center()));
    QVERIFY(!frame->isFrameVisible());
    QVERIFY(elementFrame->isVisible());
    QCOMPARE(elementFrame->eventSource(), (QList<QGraphicsItem *> { figure }));

    // With Control held, a press on empty board keeps the selection.
    QMouseEvent control(QEvent::MouseButtonPress, QPointF(empty), Qt::LeftButton, Qt::LeftButton,
                        Qt::ControlModifier);
    IDeviceEventArgs args(ISlidePoint(QPointF(empty)), &control, 175);
    // The selector is called directly with a hand-made event, since the feedMode calls used here
    // pass no modifier keys.
    selector.deviceDown(&args);
    selector.deviceUp(&args);
    QVERIFY(elementFrame->isVisible());
}

void TestTextFrame::handles_data()
{
    QTest::addColumn<int>("which");
    // The offsets are picked to tell cases apart. -1000 goes far past the 240 wide text and so
    // tests the lower limit, (10, 30) gives unequal factors whose mean differs from both, and (25,
    // -15) moves with both signs.
    QTest::addColumn<QPointF>("by");
    // clang-format off
    QTest::newRow("right width")  << int(ITextElementFrame::RightWidth)  << QPointF(-1000, 0);
    QTest::newRow("left width")   << int(ITextElementFrame::LeftWidth)   << QPointF(60, 0);
    QTest::newRow("bottom right") << int(ITextElementFrame::BottomRight) << QPointF(10, 30);
    QTest::newRow("move")         << int(ITextElementFrame::Move)        << QPointF(25, -15);
    // clang-format on
}

void TestTextFrame::handles()
{
    QFETCH(int, which);
    QFETCH(QPointF, by);
    TextBoard t;
    ITextElement *text
        = t.placed(QStringLiteral("Some text that wraps over lines"), QPointF(200, 150));
    ICommonTextElementFrame *frame = t.frame();
    text->finishEdit();
    text->setTextWidth(240);
    // The width was changed on the text itself, after the frame had been fitted to 300. Without
    // this call the handles to be dragged could still sit at the old edges.
    frame->updateFrame();
    const QRectF before = text->sceneBoundingRect();
    QSignalSpy afterChange(frame, &ITextElementFrame::sgTransformAfterChanged);
    dragButton(frame->button(ITextElementFrame::Button(which)), by);
    const QRectF after = text->sceneBoundingRect();
    switch (which) {
    case ITextElementFrame::RightWidth:
        // Rewrapped to the minimum (one line height at least); the frame then fits the words.
        QVERIFY(text->textWidth() <= QFontMetricsF(text->font()).height() + 0.01);
        // The frame holds whole pixels, so the text's width is cut to an int before comparing.
        QCOMPARE(frame->innerSize().width(), int(after.width()));
        QVERIFY(after.width() < before.width());
        QCOMPARE(after.left(), before.left());
        break;
    case ITextElementFrame::LeftWidth:
        QVERIFY(after.width() < before.width());
        // Dragging the left handle changes both position and width, so the right edge is what must
        // hold. The tolerance leaves room for rounding and rewrapping.
        QVERIFY(qAbs(after.right() - before.right()) < 1.5);
        break;
    case ITextElementFrame::BottomRight: {
        // (w + 10, h + 30) on a box of w x h: the mean of the two factors, top-left pinned.
        const double f
            = ((before.width() + 10) / before.width() + (before.height() + 30) / before.height())
            / 2;
        // For a box of 240 x 60, say, the factors are 250 / 240 = 1.042 and 90 / 60 = 1.5. Their
        // mean is 1.271, so the width should grow to about 305.
        QVERIFY(qAbs(after.width() - before.width() * f) < 0.5);
        QVERIFY((after.topLeft() - before.topLeft()).manhattanLength() < 0.01);
        break;
    }
    default:
        QCOMPARE(after.topLeft(), before.topLeft() + by);
    }
    // One signal for the whole drag, not one for each mouse move.
    QCOMPARE(afterChange.count(), 1);
    // Every handle drag ends in editing with a dashed frame line.
    QVERIFY(text->isEditable());
    QCOMPARE(text->textInteractionFlags(), Qt::TextEditorInteraction);
    QVERIFY(frame->isTextEditorShown());
}

// Clicking elsewhere in text mode starts a new text and drops the previous one if nothing was
// typed. The QPointer becomes null only when the object is destroyed, so this checks more than its
// removal from the slide.
void TestTextFrame::emptyPreviousRemoved()
{
    TextBoard t;
    IBoard *board = t.board;
    board->setMode(ZK_IBOARD_ENUM::MODE_TEXT);
    click(board, QPoint(150, 150));
    QPointer<ITextElement> first = dynamic_cast<ITextElement *>(board->boardState()->textElement());
    QVERIFY(first);
    click(board, QPoint(500, 400));
    QVERIFY(first.isNull());
    QCOMPARE(board->currentSlide()->elements().size(), 1);
}

void TestTextFrame::lockAndPanel()
{
    TextBoard t;
    ITextElement *text = t.placed(QStringLiteral("locked note"), QPointF(100, 100));
    ICommonTextElementFrame *frame = t.frame();
    QVERIFY(frame->menuWidget()->isVisible());
    // The panel shows Copy and Delete, never Lock.
    QVERIFY(frame->copyButton()->isVisibleTo(frame->menuWidget()));
    // isVisibleTo asks whether the button would show inside its panel, so the answer depends on
    // the button and not on whether the panel itself is on screen.
    QVERIFY(frame->deleteButton()->isVisibleTo(frame->menuWidget()));
    QVERIFY(!frame->lockButton()->isVisibleTo(frame->menuWidget()));
    frame->lock(true);
    QVERIFY(text->isLocked());
    QVERIFY(!frame->menuWidget()->isVisible());
    for (auto b : { ITextElementFrame::Move, ITextElementFrame::BottomRight,
                    ITextElementFrame::LeftWidth, ITextElementFrame::RightWidth })
        QVERIFY(!frame->button(b)->isVisible());
    // The padlock is the one handle left on a locked frame, because it is the way to unlock it
    // again.
    QVERIFY(frame->button(ITextElementFrame::Lock)->isVisible());
    // A locked frame ignores the selection mode's drags.
    const QPointF was = text->pos();
    // The points lie over the text placed at (100, 100), so without the lock this would be a drag
    // by (40, 40).
    frame->inputMousePress(QPointF(150, 120), Qt::NoModifier);
    frame->inputMouseMove(QPointF(190, 160), Qt::NoModifier);
    QCOMPARE(text->pos(), was);
    // A release on the padlock unlocks.
    dragButton(frame->button(ITextElementFrame::Lock), QPointF());
    // Unlocking has to clear the frame's lock and the element's together, and bring back the
    // handles and the panel that locking had hidden.
    QVERIFY(!frame->isLocked());
    QVERIFY(!text->isLocked());
    QVERIFY(frame->button(ITextElementFrame::Move)->isVisible());
    QVERIFY(frame->menuWidget()->isVisible());
}

void TestTextFrame::copyAndDelete()
{
    TextBoard t;
    IBoard *board = t.board;
    ITextElement *text = t.placed(QStringLiteral("copy me"), QPointF(100, 100));
    // Blue differs from the board's ink, so a matching copy shows that the colour came from the
    // element and not from the board state.
    text->setDefaultTextColor(Qt::blue);
    ICommonTextElementFrame *frame = t.frame();
    QTest::mouseClick(frame->copyButton(), Qt::LeftButton);
    QCOMPARE(board->currentSlide()->elements().size(), 2);
    auto *copy = dynamic_cast<ITextElement *>(board->currentSlide()->elements().last());
    QVERIFY(copy && copy != text);
    QCOMPARE(copy->pos(), QPointF(115, 115));
    QCOMPARE(copy->toPlainText(), text->toPlainText());
    QCOMPARE(copy->font(), text->font());
    QCOMPARE(copy->defaultTextColor(), QColor(Qt::blue));
    // The frame moves on to the copy, so the Delete click that follows removes the copy and leaves
    // the original on the slide.
    QCOMPARE(frame->delegated(), static_cast<QGraphicsItem *>(copy));
    // Delete removes and destroys the framed element, hiding frame and panel.
    QPointer<ITextElement> gone = copy;
    QTest::mouseClick(frame->deleteButton(), Qt::LeftButton);
    QVERIFY(gone.isNull());
    QCOMPARE(board->currentSlide()->elements().size(), 1);
    QVERIFY(!frame->isFrameVisible());
    QVERIFY(!frame->menuWidget()->isVisible());
    // A locked element stays, and so do its frame and panel.
    board->setSelected(text, true);
    text->setLocked(true);
    frame->unlock(false);
    // Locks the element again in case unlock(false) cleared its flag. The wanted state is a locked
    // element under an unlocked frame, whose panel still shows a Delete button to click.
    text->setLocked(true);
    QTest::mouseClick(frame->deleteButton(), Qt::LeftButton);
    QCOMPARE(board->currentSlide()->elements().size(), 1);
    QVERIFY(frame->isFrameVisible());
    QVERIFY(frame->menuWidget()->isVisible());
}

void TestTextFrame::placement_data()
{
    QTest::addColumn<int>("rotation");
    QTest::newRow("0") << 0;
    QTest::newRow("90") << 90;
}

void TestTextFrame::placement()
{
    QFETCH(int, rotation);
    TextBoard t;
    IBoard *board = t.board;
    // The board is turned before the text is placed, so the panel gets its first position under
    // that rotation.
    board->rotatex(rotation);
    ITextElement *text = t.placed(QStringLiteral("placed"), QPointF(100, 100));
    ICommonTextElementFrame *frame = t.frame();
    QWidget *panel = frame->menuWidget();
    QVERIFY(panel->isVisible());
    const QPointF f = frame->pos();
    const QSizeF size = frame->frameSize();
    const int mw = panel->sizeHint().width(), b2 = 20;
    // The scene point that lands on the panel's top-left corner. Unturned, a frame 340 wide and a
    // panel 100 wide give (340 + 20 - 100) / 2 = 130. At 90 degrees the screen's left is the
    // larger scene y, so half the panel's width is added instead of taken away.
    QPointF scenePoint;
    if (rotation == 0)
        scenePoint = f
            + QPointF(int((size.width() + b2 - mw) / 2), int(frame->getBottomLeftArea().bottom()));
    else
        scenePoint = f
            + QPointF(int(frame->getTopRightArea().right()), int((size.height() + b2 + mw) / 2));
    QCOMPARE(panel->pos(), board->mapFromScene(scenePoint));
    // On screen the panel sits under the frame: centred at 0, beside the text's right side at 90.
    const QRect onScreen = board->mapFromScene(frame->sceneBoundingRect()).boundingRect();
    QVERIFY(panel->geometry().top() >= onScreen.bottom() - 30);
    // Editing: the tool bar 10 pixels under the corner the rotation puts at the bottom left.
    frame->setFocusForTextItem();
    ITextElementToolBar *bar = frame->textToolBar();
    QVERIFY(bar->isVisible());
    QVERIFY(!panel->isVisible());
    // At 90 degrees the largest scene y is leftmost on screen and the largest scene x is lowest,
    // so the scene's bottom right corner appears at the bottom left.
    const QPointF corner = rotation == 0 ? frame->getBottomLeftArea().bottomLeft()
                                         : frame->getBottomRightArea().bottomRight();
    // The 10 pixels are added after mapping to the view, so they point down the screen at either
    // rotation.
    QCOMPARE(bar->pos(), board->mapFromScene(f + corner) + QPoint(0, 10));
    frame->textItemEndEdit();
    QVERIFY(!bar->isVisible());
    Q_UNUSED(text);
}

void TestTextFrame::toolBarSizes()
{
    TextBoard t;
    ITextElement *text = t.placed(QStringLiteral("sizes"), QPointF(100, 100));
    ICommonTextElementFrame *frame = t.frame();
    frame->setFocusForTextItem();
    ITextElementToolBar *bar = frame->textToolBar();
    QCOMPARE(ITextElementToolBar::fontSizes().size(), 52);
    bar->sizeBox()->setCurrentText(QStringLiteral("6.5"));
    // The half point is dropped, not rounded up: 6.5 in the box sets a 6 point font.
    QCOMPARE(text->font().pointSize(), 6);
    // Binding to 37 points leaves the box; to 12 selects "12".
    auto *other = new ITextElement(QStringLiteral("37"));
    other->setFontSize(37);
    t.board->currentSlide()->add(other, false);
    // Set while the bar still serves the first text. It gives the box a known value that binding
    // to 37 points must leave alone.
    bar->sizeBox()->setCurrentText(QStringLiteral("20"));
    bar->setDelegate(other);
    QCOMPARE(bar->sizeBox()->currentText(), QStringLiteral("20"));
    auto *third = new ITextElement(QStringLiteral("12"));
    third->setFontSize(12);
    third->setDefaultTextColor(QColor(0, 255, 0));
    t.board->currentSlide()->add(third, false);
    bar->setDelegate(third);
    QCOMPARE(bar->sizeBox()->currentText(), QStringLiteral("12"));
    QCOMPARE(bar->palette()->currentColor(), QColor(0, 255, 0));
    QVERIFY(bar->colorBar()->styleSheet().contains(QStringLiteral("#00ff00")));
    // An empty family changes nothing; bold toggles the element.
    bar->onChangeFontFamily(QString());
    // The third text was never given a family, so it must still have the application's default
    // one.
    QCOMPARE(third->font().family(), QFont().family());
    QTest::mouseClick(bar->boldButton(), Qt::LeftButton);
    QCOMPARE(third->font().weight(), int(QFont::Bold));
}

void TestTextFrame::paletteTable_data()
{
    QTest::addColumn<QColor>("given");
    QTest::addColumn<QColor>("checked");
    // clang-format off
    QTest::newRow("green")            << QColor(0, 255, 0)          << QColor(0, 255, 0);
    // A colour without a swatch checks the red one, yet the palette still reports the given colour
    // as its current one.
    QTest::newRow("not a swatch")     << QColor(10, 20, 30)         << QColor(255, 0, 0);
    QTest::newRow("half white")       << QColor(255, 255, 255, 128) << QColor(255, 255, 255);
    QTest::newRow("black")            << QColor(0, 0, 0)            << QColor(0, 0, 0);
    // clang-format on
}

void TestTextFrame::paletteTable()
{
    QFETCH(QColor, given);
    QFETCH(QColor, checked);
    IColorPalette palette;
    palette.setCurrentColor(given);
    QColor opaque = given;
    // The palette drops alpha, so half-transparent white must come back as solid white and check
    // the white swatch.
    opaque.setAlpha(255);
    QCOMPARE(palette.currentColor(), opaque);
    QVERIFY(palette.swatch(checked)->isChecked());
    int on = 0;
    for (const QColor &c :
         { QColor(255, 0, 0), QColor(0, 255, 0), QColor(255, 255, 0), QColor(255, 0, 255),
           QColor(0, 255, 255), QColor(0, 0, 0), QColor(255, 255, 255) })
        on += palette.swatch(c)->isChecked();
    // Each checked swatch adds 1, so a total of 1 over the seven colours proves that the previous
    // choice was unchecked.
    QCOMPARE(on, 1);
    // A swatch click reports its colour.
    QSignalSpy changed(&palette, &IColorPalette::sgChangeColor);
    QTest::mouseClick(palette.swatch(QColor(0, 255, 255)), Qt::LeftButton);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<QColor>(), QColor(0, 255, 255));
}

void TestTextFrame::paletteDialog()
{
    IColorPalette palette;
    palette.setCurrentColor(QColor(0, 0, 0));
    QSignalSpy changed(&palette, &IColorPalette::sgChangeColor);
    // Cancel: nothing changes.
    QTimer::singleShot(0, [] { IColorDialog::instance()->reject(); });
    // The dialog holds the test here until it closes, so the reject has to be queued before this
    // click and runs from the dialog's own event loop.
    QTest::mouseClick(palette.moreButton(), Qt::LeftButton);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(palette.currentColor(), QColor(0, 0, 0));
}

void TestTextFrame::toolBarColour()
{
    TextBoard t;
    ITextElement *text = t.placed(QStringLiteral("colour"), QPointF(100, 100));
    ICommonTextElementFrame *frame = t.frame();
    frame->setFocusForTextItem();
    ITextElementToolBar *bar = frame->textToolBar();
    IColorPalette *palette = bar->palette();
    // The colour button opens the palette centred under it and a second click closes it.
    QTest::mouseClick(bar->colorButton(), Qt::LeftButton);
    QVERIFY(palette->isVisible());
    // While the palette is open the text must not give up focus; the flag comes back once a colour
    // has been chosen and the palette has closed.
    QVERIFY(!text->canFocusOut());
    // The button's position goes through global coordinates because it lies inside the tool bar,
    // while the palette is placed relative to the board. A 30 wide button and a 130 wide palette
    // give an x offset of (30 - 130) / 2 = -50.
    const QPoint under = t.board->mapFromGlobal(bar->colorButton()->mapToGlobal(QPoint(
        (bar->colorButton()->width() - palette->width()) / 2, bar->colorButton()->height() + 20)));
    QCOMPARE(palette->pos(), under);
    // Not selected: the choice changes nothing and the palette stays open.
    text->setSelected(false);
    // Emitting the palette's signal stands in for a swatch click and tests only the tool bar's
    // response to it.
    emit palette->sgChangeColor(QColor(0, 0, 255));
    QVERIFY(palette->isVisible());
    QVERIFY(text->defaultTextColor() != QColor(0, 0, 255));
    text->setSelected(true);
    emit palette->sgChangeColor(QColor(0, 0, 255));
    QVERIFY(!palette->isVisible());
    QCOMPARE(text->defaultTextColor(), QColor(0, 0, 255));
    QVERIFY(text->canFocusOut());
    // One click opens the palette and the next closes it, this time without a colour being chosen.
    QTest::mouseClick(bar->colorButton(), Qt::LeftButton);
    QTest::mouseClick(bar->colorButton(), Qt::LeftButton);
    QVERIFY(!palette->isVisible());
}

// Supplies main() with the application object the widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestTextFrame)
#include "tst_textframe.moc"
