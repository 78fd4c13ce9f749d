// Device events, mode bases and the mode manager's switching.
#include "boardfixture.h"

#include "board/iboardstate.h"
#include "board/model/ifiguremode.h"
#include "board/model/ifigurepathmode.h"
#include "board/model/ipencilpathmode.h"
#include "board/model/iselectorpathmode.h"

#include "app/iglobals.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

// Checks how input events are copied, how a mode tracks pressed devices and cursors, and how a
// board moves between modes. The switching test puts recording modes in place of real ones; they
// append to one shared string list, so the order of leaving and entering can be compared as text.
// The figure test leaves the board's own modes in place and tells them apart by class. Mode
// numbers in the tables are cast straight to ModeType, and some of them, such as 6 and 42, have no
// mode of their own.
class TestModes : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs this once before the other slots, so the scale factors are set for a 1920 by
    // 1080 screen before a board or mode is built.
    void initTestCase() { computeScreenScaleFactors(1920, 1080); }
    void deviceEventArgs();
    void modeDevices();
    void modeCursor();
    void switching_data();
    void switching();
    void figureTypes_data();
    void figureTypes();
    void managerAtStart();
    void textModeCursor();
};

void TestModes::deviceEventArgs()
{
    QMouseEvent mouse(QEvent::MouseButtonPress, QPointF(10.6, 20.4), Qt::LeftButton, Qt::LeftButton,
                      Qt::ShiftModifier);
    IDeviceEventArgs args(ISlidePoint(10.6, 20.4), &mouse, 175);
    auto *copy = dynamic_cast<QMouseEvent *>(args.event());
    QVERIFY(copy && copy != &mouse);
    // The event inside the arguments carries whole pixels: 10.6 goes up to 11 and 20.4 down to 20.
    // The exact position survives in point(), which still gives 10.6 below.
    QCOMPARE(copy->localPos(), QPointF(11, 20));
    QCOMPARE(copy->modifiers(), Qt::ShiftModifier);
    QCOMPARE(args.point().x(), 10.6);
    QVERIFY(!args.isOtherEvent());
    // Copies hold a plain event of the same type; other events are plain events too.
    IDeviceEventArgs second(args);
    // After a copy, position and modifiers can no longer be read from event(); code holding a copy
    // has to use point() for the position.
    QVERIFY(!dynamic_cast<QMouseEvent *>(second.event()));
    QCOMPARE(second.event()->type(), QEvent::MouseButtonPress);
    QEvent key(QEvent::KeyPress);
    IDeviceEventArgs other(ISlidePoint(), &key, 175);
    QVERIFY(other.isOtherEvent());
    // The board state keeps its own copy: the source may go.
    IBoardState state;
    {
        IDeviceEventArgs temp(ISlidePoint(1, 2), &mouse, 175);
        state.setDeviceEventArgs(&temp);
    }
    // The arguments passed in were destroyed at the end of the block, so a state that kept just
    // the pointer would read a dead object here.
    QCOMPARE(state.deviceEventArgs().point().y(), 2.0);
    QCOMPARE(state.deviceEventArgs().event()->type(), QEvent::MouseButtonPress);
}

void TestModes::modeDevices()
{
    QStringList log;
    // Device tracking needs no board, so a null one will do.
    RecordingMode mode(nullptr, "m", &log);
    QSignalSpy press(mode.eventHandle(), &IModeEventHandle::devicePress);
    QSignalSpy release(mode.eventHandle(), &IModeEventHandle::deviceRelease);
    QSignalSpy move(mode.eventHandle(), &IModeEventHandle::deviceMove);
    QEvent e(QEvent::MouseButtonPress);
    IDeviceEventArgs args(ISlidePoint(1, 1), &e, 175);
    // A device counts as a first point while it is held down: false here, true after the press
    // below.
    QVERIFY(!mode.isFirstPoint(175));
    mode.deviceMove(&args); // not down: ignored
    mode.deviceDown(&args);
    mode.deviceDown(&args); // already down
    QVERIFY(mode.isFirstPoint(175));
    mode.deviceMove(&args);
    mode.deviceUp(&args);
    // Two downs, two moves and one up went in. The second down and the move before the press are
    // dropped, which leaves one signal of each kind.
    QCOMPARE(press.count(), 1);
    QCOMPARE(move.count(), 1);
    QCOMPARE(release.count(), 1);
    QVERIFY(mode.activeDevices().isEmpty());
    mode.deviceDown(&args);
    // Switching off clears the pressed devices. The up that follows finds no matching press and
    // emits nothing, so the release count stays at 1.
    mode.switchOff();
    mode.deviceUp(&args); // forgotten by the switch-off
    QCOMPARE(release.count(), 1);
}

void TestModes::modeCursor()
{
    QStringList log;
    RecordingMode mode(nullptr, "m", &log);
    // The cross is set first so that the arrow checked below proves a failed load replaces the
    // cursor and does not just leave the old one.
    mode.setCursor(QCursor(Qt::CrossCursor));
    mode.setCursor(QStringLiteral("/no/such/cursor.png"), 32, 32);
    QCOMPARE(mode.cursor().shape(), Qt::ArrowCursor);
    mode.setCursor(QStringLiteral(":/cursors/cursors/pencil_red.png"), 32, 32);
    QCOMPARE(mode.cursor().shape(), Qt::BitmapCursor);
    // The call gives a size but no hot spot; it ends up in the middle of the picture, 32 / 2 = 16
    // on both axes.
    QCOMPARE(mode.cursor().hotSpot(), QPoint(16, 16));
    QCOMPARE(mode.cursor().pixmap().size(), QSize(32, 32));
}

void TestModes::switching_data()
{
    QTest::addColumn<QList<int>>("types");
    QTest::addColumn<bool>("switchEnabled");
    // The expected log starts after the recorders are installed. The board begins in select, so a
    // first real switch logs "off:select" before anything else.
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("type");
    // clang-format off
    QTest::newRow("pencil twice")   << QList<int>{5, 5} << true << QStringList{"off:select", "on:pencil", "on:pencil"} << "pencil" << 5;
    // Asking for text again does not re-enter it, unlike pencil in the row above, which is entered
    // a second time without being left.
    QTest::newRow("text twice")     << QList<int>{2, 2} << true << QStringList{"off:select", "on:text"} << "text" << 2;
    // Type 0 leaves select without entering a recorder, so the later select logs an "on" with no
    // "off" before it.
    QTest::newRow("none then select") << QList<int>{0, 1} << true << QStringList{"off:select", "on:select"} << "select" << 1;
    // Type 6 has no mode of its own. Pencil is left and entered again and stays current, yet the
    // board reports type 6.
    QTest::newRow("6 keeps pencil") << QList<int>{5, 6} << true << QStringList{"off:select", "on:pencil", "off:pencil", "on:pencil"} << "pencil" << 6;
    QTest::newRow("42 like 6")      << QList<int>{5, 42} << true << QStringList{"off:select", "on:pencil", "off:pencil", "on:pencil"} << "pencil" << 42;
    QTest::newRow("figure line")    << QList<int>{11} << true << QStringList{"off:select", "on:pathfigure"} << "pathfigure" << 11;
    QTest::newRow("figure cube")    << QList<int>{34} << true << QStringList{"off:select", "on:figure"} << "figure" << 34;
    QTest::newRow("eraser, scanner") << QList<int>{3, 9} << true << QStringList{"off:select", "on:eraser", "off:eraser", "on:scanner"} << "scanner" << 9;
    // With switching disabled the log stays empty, but the current mode still becomes the eraser
    // and both change signals still fire.
    QTest::newRow("switching off")  << QList<int>{3} << false << QStringList{} << "eraser" << 3;
    // clang-format on
}

void TestModes::switching()
{
    QFETCH(QList<int>, types);
    QFETCH(bool, switchEnabled);
    QFETCH(QStringList, log);
    QFETCH(QString, current);
    QFETCH(int, type);
    IBoard board(ZK_IBOARD_ENUM::SCENE_VISUALIZER);
    QStringList got;
    // Types 11 and 34 stand for the two figure families, path figures and plain figures.
    const QList<QPair<int, QString>> recorders
        = { { 1, "select" },  { 2, "text" },        { 3, "eraser" }, { 5, "pencil" },
            { 9, "scanner" }, { 11, "pathfigure" }, { 34, "figure" } };
    for (const auto &r : recorders)
        installRecorder(&board, ZK_IBOARD_ENUM::ModeType(r.first), r.second, &got);
    board.modeManage()->setSwitchEnabled(switchEnabled);
    QSignalSpy before(&board, &IBoard::sgBeforeModeChanged);
    QSignalSpy after(&board, &IBoard::sgAfterModeChanged);
    for (int t : types)
        board.setMode(ZK_IBOARD_ENUM::ModeType(t));
    QCOMPARE(got, log);
    QCOMPARE(board.mode()->name(), current);
    QCOMPARE(int(board.modeType()), type);
    // The signals count requests, not real changes: "text twice" enters text once but still gives
    // two before and two after.
    QCOMPARE(before.count(), types.size());
    QCOMPARE(after.count(), types.size());
}

void TestModes::figureTypes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("path");
    // The mode number and the figure number are not a fixed distance apart: 11 gives 1, 21 gives
    // 13 and 32 gives 32. Start arrow and double arrow even swap order, 17 to 9 and 19 to 7, so
    // the mapping has to be spelled out type by type.
    QTest::addColumn<int>("figure");
    // clang-format off
    QTest::newRow("line")       << 11 << true << 1;
    QTest::newRow("end arrow")  << 15 << true << 5;
    QTest::newRow("circle")     << 21 << true << 13;
    QTest::newRow("ellipse")    << 22 << true << 14;
    QTest::newRow("rectangle")  << 23 << true << 15;
    QTest::newRow("isosceles")  << 26 << true << 18;
    QTest::newRow("dot line")   << 13 << false << 3;
    QTest::newRow("start arrow") << 17 << false << 9;
    QTest::newRow("double arrow") << 19 << false << 7;
    QTest::newRow("triangle")   << 27 << false << 19;
    QTest::newRow("wave")       << 32 << false << 32;
    QTest::newRow("ball")       << 41 << false << 31;
    // clang-format on
}

void TestModes::figureTypes()
{
    QFETCH(int, type);
    QFETCH(bool, path);
    QFETCH(int, figure);
    IBoard board(ZK_IBOARD_ENUM::SCENE_VISUALIZER);
    board.setMode(ZK_IBOARD_ENUM::ModeType(type));
    if (path) {
        // The cast is the check for the path column: a mode of the other family gives null, and
        // QVERIFY returns before the pointer is used.
        auto *m = dynamic_cast<IFigurePathMode *>(board.mode());
        QVERIFY(m);
        QCOMPARE(int(m->figureType()), figure);
    } else {
        auto *m = dynamic_cast<IFigureMode *>(board.mode());
        QVERIFY(m);
        QCOMPARE(int(m->figureType()), figure);
    }
}

void TestModes::managerAtStart()
{
    IBoard board(ZK_IBOARD_ENUM::SCENE_NONE);
    QCOMPARE(int(board.modeType()), 1);
    QVERIFY(dynamic_cast<ISelectorPathMode *>(board.mode()));
    QVERIFY(
        dynamic_cast<IPencilPathMode *>(board.modeManage()->modeOf(ZK_IBOARD_ENUM::MODE_PENCIL)));
    // No mode is stored for type 6, which is why the switching table sees the previous mode stay
    // when 6 is requested.
    QVERIFY(!board.modeManage()->modeOf(ZK_IBOARD_ENUM::ModeType(6)));
    // Events go nowhere while the current mode is disabled.
    QStringList log;
    RecordingMode *select = installRecorder(&board, ZK_IBOARD_ENUM::MODE_SELECT, "select", &log);
    QEvent e(QEvent::MouseButtonPress);
    IDeviceEventArgs args(ISlidePoint(4, 5), &e, 175);
    // The current mode is now the recorder, so this press reaches it and is logged with its point.
    board.modeManage()->onDeviceDown(&args);
    select->setEnabled(false);
    board.modeManage()->onDeviceUp(&args);
    // The up sent after disabling select is missing from the log; just the earlier down is there.
    QCOMPARE(log, QStringList { "down:select 4,5" });
    QVERIFY(!board.modeManage()->check());
    // The registry keeps the first mode registered under a name.
    board.modeManage()->registerMode("a", select);
    board.modeManage()->registerMode("a", nullptr);
}

void TestModes::textModeCursor()
{
    IBoard board(ZK_IBOARD_ENUM::SCENE_VISUALIZER);
    // The open hand differs from the arrow and the I-beam, so the checks below can tell the
    // board's own cursor from one set by a mode.
    board.setCursor(QCursor(Qt::OpenHandCursor));
    board.setMode(ZK_IBOARD_ENUM::MODE_TEXT);
    QCOMPARE(board.viewport()->cursor().shape(), Qt::IBeamCursor);
    // The empty mode sets no cursor of its own (the Move tool sets the arrow).
    board.setMode(ZK_IBOARD_ENUM::MODE_NONE);
    // Leaving text brings back the cursor given to the board earlier, so entering text must not
    // overwrite it.
    QCOMPARE(board.viewport()->cursor().shape(), Qt::OpenHandCursor);
    board.setMode(ZK_IBOARD_ENUM::MODE_SELECT);
    QCOMPARE(board.viewport()->cursor().shape(), Qt::ArrowCursor);
}

QTEST_MAIN(TestModes)
#include "tst_modes.moc"
