/*
 * Checks the short notices that ITimeMsgBox shows over a window: how long they hold, how they fade
 * and close, and where they are placed. Most tests make a box as a child of an 800x600 frame, call
 * showMessageBox() and then watch the box's opacity effect, its fade animation and its visibility
 * while the event loop runs. A notice goes through a hold at full opacity, a fade and a close, and
 * a new one must restart that sequence from any point. The clocks start before the call that shows
 * the box, so their lower limits hold however slow the machine is.
 */
#include "../testtime.h"
#include "app/iglobals.h"
#include "kit/itimemsgbox.h"

#include <QElapsedTimer>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTest>

namespace {

// Passing this point asks for a centred box instead of naming a place; positions() checks both
// uses.
const QPoint kCentred(-1000, -1000);

double opacityOf(ITimeMsgBox *box)
{
    // A box without the effect gives -1, which fails the comparisons with 1.0 that the tests make
    // first.
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(box->graphicsEffect());
    return effect ? effect->opacity() : -1.0;
}

} // namespace

class TestITimeMsgBox : public QObject
{
    Q_OBJECT
private slots:
    // Once is enough here, since no test in this class changes the scale.
    void initTestCase() { IGSQUARERATE = 1.0; }

    void holdFadeAndClose();
    void newNoticeDuringFadeGetsFullTime();
    void longNoticeHoldsToBeRead();
    void positions();
    void keepsClearOfLabels();
    void topLevelBox();
};

// A centred box moves just below (or, with no room, above) the other labels shown in its
// window: another box (the board's zoom readout) and a lasting notice.
void TestITimeMsgBox::keepsClearOfLabels()
{
    QWidget frame;
    frame.resize(800, 600);
    frame.show();
    QWidget *page = new QWidget(&frame);
    page->setGeometry(0, 0, 800, 600);
    page->show();
    ITimeMsgBox readout(page);
    readout.showMessageBox(QStringLiteral("98%"), 1000, kCentred);
    ITimeMsgBox toast(&frame);
    toast.showMessageBox(QStringLiteral("Failed to open the device, please verify the device..."),
                         1000, kCentred);
    // The readout sits in the page and the toast in the frame, so the readout's rectangle is
    // mapped to the frame before the two are compared.
    const QRect readoutAt(readout.mapTo(&frame, QPoint(0, 0)), readout.size());
    QVERIFY(!toast.geometry().intersects(readoutAt));
    // Only the vertical place gives way to other labels; the box stays centred across the window.
    QCOMPARE(toast.x(), (frame.width() - toast.width()) / 2);

    // A notice filling the lower half: the box goes above the readout.
    QLabel notice(&frame);
    notice.setProperty("pallarixNotice", true);
    // QRect::bottom() is the last row inside the rectangle. A readout ending at row 314 gives a
    // notice from 315 with height 600 - 314 - 1 = 285, which reaches the frame's last row.
    notice.setGeometry(0, readoutAt.bottom() + 1, 800, 600 - readoutAt.bottom() - 1);
    notice.show();
    toast.showMessageBox(QStringLiteral("Again"), 1000, kCentred);
    QVERIFY(!toast.geometry().intersects(readoutAt));
    QVERIFY(!toast.geometry().intersects(notice.geometry()));
    QVERIFY(toast.geometry().bottom() < readoutAt.top());
}

void TestITimeMsgBox::holdFadeAndClose()
{
    QWidget frame;
    frame.resize(800, 600);
    frame.show();
    ITimeMsgBox box(&frame);
    QVERIFY(!box.isVisible());

    QElapsedTimer clock;
    clock.start();
    box.showMessageBox(QStringLiteral("Saved"), 1000, kCentred);
    QVERIFY(box.isVisible());
    QCOMPARE(box.findChild<QLabel *>()->text(), QStringLiteral("Saved"));
    QCOMPARE(opacityOf(&box), 1.0);

    // A child box fades visibly: its opacity falls before it closes.
    QTRY_VERIFY_WITH_TIMEOUT(opacityOf(&box) < 0.8, kHangMs);
    QVERIFY2(clock.elapsed() >= 1000, QByteArray::number(clock.elapsed()));
    QVERIFY(box.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!box.isVisible(), kHangMs);
    // One second of hold and one of fade, so the box cannot be gone before two seconds have
    // passed.
    QVERIFY2(clock.elapsed() >= 2000, QByteArray::number(clock.elapsed()));
}

void TestITimeMsgBox::newNoticeDuringFadeGetsFullTime()
{
    QWidget frame;
    frame.resize(800, 600);
    frame.show();
    ITimeMsgBox box(&frame);
    box.showMessageBox(QStringLiteral("First"), 1000, kCentred);
    // The pointer is read again after the second notice, so the box must use the same animation
    // object for every notice.
    auto *fade = box.findChild<QPropertyAnimation *>();
    QVERIFY(fade);
    QTRY_COMPARE_WITH_TIMEOUT(fade->state(), QAbstractAnimation::Running, kHangMs);
    // Waits until the opacity has really dropped, so that finding 1.0 after the second notice
    // proves a reset.
    QTRY_VERIFY_WITH_TIMEOUT(opacityOf(&box) < 0.9, kHangMs);

    QElapsedTimer clock;
    clock.start();
    box.showMessageBox(QStringLiteral("Second"), 1000, kCentred);
    QCOMPARE(fade->state(), QAbstractAnimation::Stopped);
    QCOMPARE(opacityOf(&box), 1.0);
    QCOMPARE(box.findChild<QLabel *>()->text(), QStringLiteral("Second"));

    // The old fade's end must not close the new notice: it holds a full second, then fades.
    QTRY_COMPARE_WITH_TIMEOUT(fade->state(), QAbstractAnimation::Running, kHangMs);
    QVERIFY2(clock.elapsed() >= 1000, QByteArray::number(clock.elapsed()));
    QTRY_VERIFY_WITH_TIMEOUT(!box.isVisible(), kHangMs);
    QVERIFY2(clock.elapsed() >= 2000, QByteArray::number(clock.elapsed()));
}

// A failure that says what to do (two sentences) stays readable long enough to read it, not
// the second a "Saved" gets.
void TestITimeMsgBox::longNoticeHoldsToBeRead()
{
    QWidget frame;
    frame.resize(800, 600);
    frame.show();
    ITimeMsgBox box(&frame);
    QElapsedTimer clock;
    clock.start();
    box.showMessageBox(QStringLiteral("No book pages were found. Lay the open book on the dark "
                                      "base, wholly inside the picture with its spine upright, "
                                      "and scan again."),
                       1000, kCentred);
    auto *fade = box.findChild<QPropertyAnimation *>();
    QVERIFY(fade);
    // Three seconds is longer than the hold of 1000 passed in plus its fade, so a box that took
    // that time literally would be gone by now.
    QTest::qWait(3000);
    QVERIFY(box.isVisible());
    QCOMPARE(opacityOf(&box), 1.0);
    QCOMPARE(fade->state(), QAbstractAnimation::Stopped);
    // It still goes by itself.
    QTRY_VERIFY_WITH_TIMEOUT(!box.isVisible(), 8000 + kHangMs);
    QVERIFY2(clock.elapsed() >= 5000, QByteArray::number(clock.elapsed()));
}

void TestITimeMsgBox::positions()
{
    QWidget frame;
    frame.resize(800, 600);
    ITimeMsgBox box(&frame);
    box.showMessageBox(QStringLiteral("Centred"), 1000, kCentred);
    QCOMPARE(box.pos(), QPoint((800 - box.width()) / 2, (600 - box.height()) / 2));
    box.showMessageBox(QStringLiteral("There"), QPoint(15, 25));
    QCOMPARE(box.pos(), QPoint(15, 25));
    box.showMessageBoxForTop(QStringLiteral("Resolution 1920x1080"));
    // The top variant centres the box across the parent only and puts it at a fixed height of 120.
    QCOMPARE(box.pos(), QPoint((800 - box.width()) / 2, 120));
    box.hide();
}

void TestITimeMsgBox::topLevelBox()
{
    ITimeMsgBox *top = ITimeMsgBox::instanceTop();
    // The same object must come back on each call, since callers share its one window.
    QCOMPARE(top, ITimeMsgBox::instanceTop());
    QVERIFY(top->isWindow());
    const Qt::WindowFlags flags = top->windowFlags();
    QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
    // Window types share bits, so the whole type field is compared. Qt::SplashScreen, for example,
    // contains all the bits of Qt::Tool and would pass a plain flag test.
    QVERIFY((flags & Qt::WindowType_Mask) == Qt::Tool);

    top->showMessageBox(QStringLiteral("Over a dialog"), 1000, kCentred);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The available area need not start at (0, 0): with a 40 pixel panel along the top, area.y()
    // is 40 and has to be added.
    QCOMPARE(top->pos(),
             QPoint(area.x() + (area.width() - top->width()) / 2,
                    area.y() + (area.height() - top->height()) / 2));
    QTRY_VERIFY_WITH_TIMEOUT(!top->isVisible(), kHangMs);
}

QTEST_MAIN(TestITimeMsgBox)
#include "tst_itimemsgbox.moc"
