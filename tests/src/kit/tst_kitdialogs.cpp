/*
 * Drives the kit's dialogs, message boxes and colour dialog with synthetic mouse and key events
 * and checks results, signals, geometry and pixels. Blocking calls such as exec(), showMsg() and
 * getColor() are tested by first arming whenModal() with an action; a timer then runs that action
 * inside the dialog's own event loop, and the action has to end the dialog so that the call
 * returns. Helpers find buttons by text or work out where the painted close button lies. The tests
 * share global state, namely the scale IGSQUARERATE, the key hook and the installed translators,
 * so a test that changes one puts it back.
 */
#include "../testtime.h"
#include "app/iappstate.h"
#include "app/iglobals.h"
#include "kit/icolordialog.h"
#include "kit/icustomwidget.h"
#include "kit/iicolorbutton.h"
#include "kit/iitoolbutton.h"
#include "kit/imsgbox.h"

#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <functional>

namespace {

// Runs action once the next modal dialog is up (inside exec()).
void whenModal(std::function<void(QDialog *)> action)
{
    // On the heap because the timer must outlive this function: it returns at once, and the caller
    // then blocks in exec(), whose event loop delivers the timeouts. Arm it before the blocking
    // call, since code after that call does not run until the dialog has ended.
    auto *poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, action] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            if (dialog->isVisible()) {
                // Stopped before the action runs, so that events processed during the action
                // cannot fire the timer and start the action a second time.
                poll->stop();
                // Deletion is deferred because this lambda is still executing and belongs to the
                // connection; deleting the timer directly would destroy the lambda and the
                // captured action in mid-call.
                poll->deleteLater();
                action(dialog);
            }
        }
    });
    poll->start();
}

// Matches the visible text exactly, so a translated button must be looked up by its translation.
// Returns null when no button carries the text.
IIToolButton *buttonWithText(QWidget *dialog, const QString &text)
{
    for (IIToolButton *b : dialog->findChildren<IIToolButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// The close button is found by position, not as a child widget. It is a square of 20 design
// pixels, 16 from the right edge and centred vertically in a strip 40 high. At scale 1 and width
// 400 the square starts at (364, 10), so the centre is (374, 20). The result depends on the
// current width, so call it after resizing.
QPoint closeButtonCentre(QWidget *dialog)
{
    const double s = IGSQUARERATE;
    const int c = int(20 * s);
    return QRectF(dialog->width() - 16 * s - c, (40 * s - c) / 2, c, c).center().toPoint();
}

// Has the same signature as pressEscape(), so either can be handed straight to whenModal().
void clickClose(QDialog *dialog)
{
    QTest::mouseClick(dialog, Qt::LeftButton, Qt::NoModifier, closeButtonCentre(dialog));
}

// Mouse events as the window system sends them, button state included.
void sendMouse(QWidget *w, QEvent::Type type, QPoint local, Qt::MouseButtons buttons)
{
    // Qt's convention for mouse events: a move names no causing button and reports held ones only
    // in buttons, while a release names the left button but no longer lists it as held. The global
    // position is taken from where the widget is at the time of sending, so it shifts if an
    // earlier event moved the window.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, local, w->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void pressEscape(QDialog *dialog)
{
    QTest::keyClick(dialog, Qt::Key_Escape);
}

// Translates the box's "Cancel" into a text wider than the button.
class LongCancel : public QTranslator
{
public:
    // Limited to one source text in the IMsgBox context. The null string returned otherwise means
    // "no translation here", so other texts keep their source wording.
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        if (qstrcmp(context, "IMsgBox") == 0 && qstrcmp(source, "Cancel") == 0)
            return QStringLiteral("Abbrechen und alles verwerfen");
        return QString();
    }
    // The base class judges by loaded translation data, and none is loaded here, so the override
    // has to report that there is content.
    bool isEmpty() const override { return false; }
};

} // namespace

// Qt Test runs the private slots in order of declaration, initTestCase() first, and repeats a test
// once for each row of the slot with the same name plus _data.
class TestKitDialogs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // With scale 1 design pixels equal screen pixels, so the tests can compare against plain
        // numbers such as a button width of 80 or a label width of 300.
        IGSQUARERATE = 1.0;
        appState().softwareName = QStringLiteral("Pallarix");
    }

    void closeButtonNeedsPressAndRelease();
    void dragByTitleStrip();
    void moveIconBlocksCloseUntilDragged();
    void escapeRejectsWithoutClose();
    void titleSetters();
    void keysReachTheHook();

    void messageBoxResults_data();
    void messageBoxResults();
    void messageBoxEndings_data();
    void messageBoxEndings();
    void messageBoxLayout();
    void messageBoxCancelWidth();

    void colourDialogSelect();
    void colourDialogEndings_data();
    void colourDialogEndings();
    void colourDialogSwatchesAndPages();
    void colourDialogPicksFromField();
};

// Every key of a dialog reaches the hook set from above, once; none after the hook is cleared.
void TestKitDialogs::keysReachTheHook()
{
    // The hook is static and holds this local list by reference, so it must be cleared before the
    // list goes out of scope. The key sent after clearing must leave the count at 2.
    QList<int> keys;
    ICustomWidget::setKeyHook([&keys](const QKeyEvent *event) { keys << event->key(); });
    ICustomWidget dialog(QStringLiteral("Title"), true, nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClick(&dialog, Qt::Key_F10);
    QTest::keyClick(&dialog, Qt::Key_F9);
    QCOMPARE(keys, QList<int>({ Qt::Key_F10, Qt::Key_F9 }));
    ICustomWidget::setKeyHook({});
    QTest::keyClick(&dialog, Qt::Key_F10);
    QCOMPARE(keys.size(), 2);
}

// Closing takes a press and a release on the button. Move state is on, so the unchanged position
// also shows that a press on the button does not start a window drag.
void TestKitDialogs::closeButtonNeedsPressAndRelease()
{
    ICustomWidget dialog(QStringLiteral("Title"), true, nullptr);
    dialog.setMoveState(true);
    dialog.resize(400, 300);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QSignalSpy closed(&dialog, &ICustomWidget::sgClose);
    const QPoint onClose = closeButtonCentre(&dialog);
    const QPoint before = dialog.pos();

    // Pressed on the button, dragged and released elsewhere: stays open and unmoved.
    sendMouse(&dialog, QEvent::MouseButtonPress, onClose, Qt::LeftButton);
    // From (374, 20) at width 400 this goes to (274, 70), well off the button and below the title
    // strip.
    sendMouse(&dialog, QEvent::MouseMove, onClose + QPoint(-100, 50), Qt::LeftButton);
    sendMouse(&dialog, QEvent::MouseButtonRelease, onClose + QPoint(-100, 50), Qt::NoButton);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.pos(), before);
    QCOMPARE(closed.count(), 0);

    // A full click hides the dialog and emits sgClose exactly once; the aborted press before it
    // must not have added to the count.
    QTest::mouseClick(&dialog, Qt::LeftButton, Qt::NoModifier, onClose);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(closed.count(), 1);
}

// Checks the edge of the draggable strip: a press at y = 40 moves the window, one at y = 41 does
// not. A widget built without a title has no draggable strip, even with move state on.
void TestKitDialogs::dragByTitleStrip()
{
    ICustomWidget dialog(QStringLiteral("Title"), false, nullptr);
    dialog.setMoveState(true);
    dialog.setGeometry(100, 100, 400, 300);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Positioned again once exposed, because a window manager may place a window elsewhere when it
    // is first shown and the checks below use absolute positions.
    dialog.move(100, 100);

    // The target is fixed in global coordinates before the window moves. Local positions are
    // worked out anew for each event, because the move shifts the window under the pointer: after
    // a drag by (30, 20) the release is again at the local point of the press.
    auto drag = [&](QPoint from, QPoint by) {
        QMouseEvent pressEvent(QEvent::MouseButtonPress, from, dialog.mapToGlobal(from),
                               Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &pressEvent);
        const QPoint globalTo = dialog.mapToGlobal(from) + by;
        QMouseEvent moveEvent(QEvent::MouseMove, dialog.mapFromGlobal(globalTo), globalTo,
                              Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &moveEvent);
        QMouseEvent releaseEvent(QEvent::MouseButtonRelease, dialog.mapFromGlobal(globalTo),
                                 globalTo, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &releaseEvent);
    };
    drag(QPoint(200, 40), QPoint(30, 20)); // the strip's bottom line counts
    QCOMPARE(dialog.pos(), QPoint(130, 120));
    // The window is still at (130, 120) from the first drag and has to stay there.
    drag(QPoint(200, 41), QPoint(30, 20)); // below the strip: no drag
    QCOMPARE(dialog.pos(), QPoint(130, 120));

    ICustomWidget untitled(nullptr);
    untitled.setMoveState(true);
    untitled.setGeometry(100, 100, 400, 300);
    untitled.show();
    QVERIFY(QTest::qWaitForWindowExposed(&untitled));
    untitled.move(100, 100);
    // (10, 10) would lie inside the strip of a titled dialog. The global points are written out
    // for a window at (100, 100), and the pointer travels (50, 50) without taking the window
    // along.
    QMouseEvent pressEvent(QEvent::MouseButtonPress, QPoint(10, 10), QPoint(110, 110),
                           Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&untitled, &pressEvent);
    QMouseEvent moveEvent(QEvent::MouseMove, QPoint(60, 60), QPoint(160, 160), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&untitled, &moveEvent);
    QCOMPARE(untitled.pos(), QPoint(100, 100));
}

// While the move icon is set, a click on the close button is ignored. One drag by the title strip
// clears the icon, after which the same click closes the dialog.
void TestKitDialogs::moveIconBlocksCloseUntilDragged()
{
    ICustomWidget dialog(QStringLiteral("Magnifier"), true, nullptr);
    dialog.setMoveState(true);
    dialog.setMoveIcon(true);
    dialog.resize(300, 200);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(&dialog, Qt::LeftButton, Qt::NoModifier, closeButtonCentre(&dialog));
    QVERIFY(dialog.isVisible());

    sendMouse(&dialog, QEvent::MouseButtonPress, QPoint(100, 20), Qt::LeftButton);
    sendMouse(&dialog, QEvent::MouseMove, QPoint(120, 25), Qt::LeftButton);
    // The local point equals that of the press because the window is expected to have followed the
    // pointer by (20, 5).
    sendMouse(&dialog, QEvent::MouseButtonRelease, QPoint(100, 20), Qt::NoButton);
    QVERIFY(!dialog.hasMoveIcon());
    QTest::mouseClick(&dialog, Qt::LeftButton, Qt::NoModifier, closeButtonCentre(&dialog));
    QVERIFY(!dialog.isVisible());
}

// Escape ends exec() with Rejected but does not emit sgClose, unlike the close button. Code that
// listens to sgClose alone will not notice this ending.
void TestKitDialogs::escapeRejectsWithoutClose()
{
    ICustomWidget dialog(QStringLiteral("Title"), true, nullptr);
    QSignalSpy closed(&dialog, &ICustomWidget::sgClose);
    whenModal(pressEscape);
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(closed.count(), 0);
}

// The single call to setTitle() and the separate setters for text, size and position must paint
// the same image. The left-aligned image is compared too, since otherwise a position that had no
// effect would pass unnoticed.
void TestKitDialogs::titleSetters()
{
    ICustomWidget dialog(QStringLiteral("Title"), true, nullptr);
    dialog.resize(300, 200);
    dialog.setTitle(QStringLiteral("Centred"), 14, ICustomWidget::CENTER);
    const QImage centred = dialog.grab().toImage();
    dialog.setTitleTxt(QStringLiteral("Centred")); // back to the left
    dialog.setTitleFontSize(14);
    const QImage left = dialog.grab().toImage();
    dialog.setTitlePos(ICustomWidget::CENTER);
    QCOMPARE(dialog.grab().toImage(), centred);
    QVERIFY(left != centred);

    // The border pen is centred on the body's outline: half of it lies inside. A width of 2
    // design pixels is a 2-pixel pen at scale 1 and a 3-pixel pen at scale 1.5.
    dialog.setBackgroundColor(Qt::white);
    dialog.setBorder(2, Qt::red);
    QImage bordered = dialog.grab().toImage();
    // Row 150 of 200 is below the title strip and away from the corners, so column 0 shows only
    // the left border.
    QCOMPARE(bordered.pixelColor(0, 150), QColor(Qt::red));
    QCOMPARE(bordered.pixelColor(1, 150), QColor(Qt::white));
    // Raised only around setBorder() and restored before painting: the pen width is fixed when the
    // border is set, not when it is drawn.
    IGSQUARERATE = 1.5;
    dialog.setBorder(2, Qt::red);
    IGSQUARERATE = 1.0;
    bordered = dialog.grab().toImage();
    QCOMPARE(bordered.pixelColor(0, 150), QColor(Qt::red));
    // Of the 3-pixel pen 1.5 pixels lie inside, so column 0 is fully red and column 1 half
    // covered. Half red over white leaves green near 128, hence the limit of 160.
    QVERIFY(bordered.pixelColor(1, 150).green() < 160);
    QCOMPARE(bordered.pixelColor(2, 150), QColor(Qt::white));
    // Width 0 has to mean no border at all, although a QPen of width 0 would by itself still draw
    // a one-pixel line.
    dialog.setBorder(0, Qt::red);
    QCOMPARE(dialog.grab().toImage().pixelColor(0, 150), QColor(Qt::white));
}

// The buttons column lists the expected identifiers from left to right, so a row checks order as
// well as presence. Types 6 and -1 lie outside the range 0 to 5 of the other rows and must fall
// back to a single Ok button.
void TestKitDialogs::messageBoxResults_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("press");
    QTest::addColumn<int>("result");
    // clang-format off
    QTest::newRow("yes/no: Yes")            << 0  << QStringList{"Yes", "No"}           << "Yes"    << int(QMessageBox::Yes);
    QTest::newRow("yes/no: No")             << 0  << QStringList{"Yes", "No"}           << "No"     << int(QMessageBox::No);
    QTest::newRow("yes/no/cancel: Yes")     << 1  << QStringList{"Yes", "No", "Cancel"} << "Yes"    << int(QMessageBox::Yes);
    QTest::newRow("yes/no/cancel: No")      << 1  << QStringList{"Yes", "No", "Cancel"} << "No"     << int(QMessageBox::No);
    QTest::newRow("yes/no/cancel: Cancel")  << 1  << QStringList{"Yes", "No", "Cancel"} << "Cancel" << int(QMessageBox::Cancel);
    QTest::newRow("ok/cancel: Ok")          << 2  << QStringList{"Ok", "Cancel"}        << "Ok"     << int(QMessageBox::Ok);
    QTest::newRow("ok/cancel: Cancel")      << 2  << QStringList{"Ok", "Cancel"}        << "Cancel" << int(QMessageBox::Cancel);
    QTest::newRow("cancel: Cancel")         << 3  << QStringList{"Cancel"}              << "Cancel" << int(QMessageBox::Cancel);
    QTest::newRow("ok: Ok")                 << 4  << QStringList{"Ok"}                  << "Ok"     << int(QMessageBox::Ok);
    QTest::newRow("yes/no/save: Yes")       << 5  << QStringList{"Yes", "No", "Save"}   << "Yes"    << int(QMessageBox::Yes);
    QTest::newRow("yes/no/save: No")        << 5  << QStringList{"Yes", "No", "Save"}   << "No"     << int(QMessageBox::No);
    QTest::newRow("yes/no/save: Save")      << 5  << QStringList{"Yes", "No", "Save"}   << "Save"   << int(QMessageBox::Save);
    QTest::newRow("type 6 is ok")           << 6  << QStringList{"Ok"}                  << "Ok"     << int(QMessageBox::Ok);
    QTest::newRow("type -1 is ok")          << -1 << QStringList{"Ok"}                  << "Ok"     << int(QMessageBox::Ok);
    // clang-format on
}

// The lambda may capture locals by reference because it runs while showMsg() is still blocking. It
// records the buttons before the click that ends the box.
void TestKitDialogs::messageBoxResults()
{
    QFETCH(int, type);
    QFETCH(QStringList, buttons);
    QFETCH(QString, press);
    QFETCH(int, result);

    QStringList shown;
    whenModal([&](QDialog *box) {
        // findChildren() returns widgets in object-tree order, which need not be the order on
        // screen, so they are sorted by x.
        QList<IIToolButton *> all = box->findChildren<IIToolButton *>();
        std::sort(all.begin(), all.end(),
                  [](IIToolButton *a, IIToolButton *b) { return a->x() < b->x(); });
        for (IIToolButton *b : all)
            shown << b->buttonIdentifier().toString();
        QTest::mouseClick(buttonWithText(box, press), Qt::LeftButton);
    });
    QCOMPARE(IMsgBox::showMsg(QStringLiteral("Delete the picture?"), IMsgBox::_ButtonsType(type),
                              appState().softwareName, nullptr),
             result);
    QCOMPARE(shown, buttons);
}

// Leaving the box without pressing a button yields Cancel, even for types 0, 4 and 5, which offer
// no Cancel button. Callers must therefore expect Cancel from a box that shows only Ok.
void TestKitDialogs::messageBoxEndings_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("escape");
    QTest::newRow("yes/no closed") << 0 << false;
    QTest::newRow("yes/no escape") << 0 << true;
    QTest::newRow("ok closed") << 4 << false;
    QTest::newRow("yes/no/save escape") << 5 << true;
}

void TestKitDialogs::messageBoxEndings()
{
    QFETCH(int, type);
    QFETCH(bool, escape);
    whenModal(escape ? pressEscape : clickClose);
    // This overload takes the title before the type; the one in messageBoxResults() takes the type
    // before the title.
    QCOMPARE(IMsgBox::showMsg(QStringLiteral("Text"), QStringLiteral("Title"),
                              IMsgBox::_ButtonsType(type), nullptr),
             int(QMessageBox::Cancel));
}

void TestKitDialogs::messageBoxLayout()
{
    QString title;
    int okWidth = 0;
    whenModal([&](QDialog *box) {
        // Despite the variable's name, the first label holds the message text, as the comparison
        // with "Saved." shows.
        title = box->findChildren<QLabel *>().value(0)->text();
        okWidth = buttonWithText(box, "Ok")->width();
        QTest::mouseClick(buttonWithText(box, "Ok"), Qt::LeftButton);
    });
    // The short overload, given only a text and a parent, shows a box with an Ok button.
    QCOMPARE(IMsgBox::showMsg(QStringLiteral("Saved."), nullptr), int(QMessageBox::Ok));
    QCOMPARE(title, QStringLiteral("Saved."));
    QCOMPARE(okWidth, 80);

    // These two boxes are shown without exec(), so nothing blocks and they can be measured
    // directly. The long text has 720 characters and cannot fit on one line of at most 400 pixels,
    // so wrapping must make its box clearly taller.
    IMsgBox shortBox(QStringLiteral("Hi"), IMsgBox::MSG_OK, appState().softwareName, nullptr);
    IMsgBox longBox(QString(QStringLiteral("A very long message that must wrap. ")).repeated(20),
                    IMsgBox::MSG_OK, appState().softwareName, nullptr);
    QLabel *shortLabel = shortBox.findChild<QLabel *>();
    QLabel *longLabel = longBox.findChild<QLabel *>();
    shortBox.show();
    longBox.show();
    QCOMPARE(shortLabel->width(), 300);
    QVERIFY(longLabel->width() >= 300 && longLabel->width() <= 400);
    QVERIFY(longBox.height() > shortBox.height() + 40);
    // The label's minimum of 300 plus two margins of 10 on either side gives at least 340.
    QVERIFY(shortBox.width() >= 300 + 2 * 10 + 2 * 10);
}

void TestKitDialogs::messageBoxCancelWidth()
{
    // Built before the translator is installed, to fix the normal width: a short "Cancel" leaves
    // the button at 80.
    IMsgBox plain(QStringLiteral("Text"), IMsgBox::MSG_OK_CANCEL, appState().softwareName, nullptr);
    QCOMPARE(buttonWithText(&plain, "Cancel")->width(), 80);

    LongCancel translator;
    QCoreApplication::installTranslator(&translator);
    // clang-format off
    const QList<IMsgBox::_ButtonsType> types = {IMsgBox::MSG_YES_NO_CANCEL, IMsgBox::MSG_OK_CANCEL, IMsgBox::MSG_CANCEL};
    // clang-format on
    for (IMsgBox::_ButtonsType type : types) {
        // Created while the translator is active, so that its button already carries the long
        // text. The three types are those that include a Cancel button.
        IMsgBox box(QStringLiteral("Text"), type, appState().softwareName, nullptr);
        IIToolButton *cancel = buttonWithText(&box, "Abbrechen und alles verwerfen");
        QVERIFY(cancel);
        const int textWidth = QFontMetrics(cancel->font()).horizontalAdvance(cancel->text());
        // Makes sure the text really exceeds the normal width with the font in use; otherwise the
        // next check would say nothing about widening.
        QVERIFY(textWidth > 80);
        QCOMPARE(cancel->width(), textWidth);
        // The identifier stays untranslated, so code can tell buttons apart by it in any language.
        QCOMPARE(cancel->buttonIdentifier(), QVariant(QStringLiteral("Cancel")));
    }
    QCoreApplication::removeTranslator(&translator);
}

// A start colour that is a preset opens with its swatch checked and its name in the label. Hex FF,
// 63 and 47 are 255, 99 and 71, and the label shows the name in lower case.
void TestKitDialogs::colourDialogSelect()
{
    IColorDialog dialog(nullptr);
    QString labelAtStart;
    IIColorButton2 *checkedAtStart = nullptr;
    whenModal([&](QDialog *d) {
        labelAtStart = d->findChildren<QLabel *>().last()->text();
        for (auto *s : d->findChildren<IIColorButton2 *>())
            if (s->isChecked())
                checkedAtStart = s;
        QTest::mouseClick(buttonWithText(d, "Select"), Qt::LeftButton);
    });
    QCOMPARE(dialog.getColor(QColor("#FF6347")), QColor(255, 99, 71));
    QCOMPARE(labelAtStart, QStringLiteral("#ff6347"));
    QVERIFY(checkedAtStart);
    QCOMPARE(checkedAtStart->color(), QColor(255, 99, 71));

    // A colour that is no preset opens on the first preset.
    whenModal([&](QDialog *d) { QTest::mouseClick(buttonWithText(d, "Select"), Qt::LeftButton); });
    // The same dialog object is used again. Pressing Select at once returns the first preset, not
    // the colour passed in, so (1, 2, 3) is lost.
    QCOMPARE(dialog.getColor(QColor(1, 2, 3)), QColor("#E0FFFF"));
}

void TestKitDialogs::colourDialogEndings_data()
{
    QTest::addColumn<int>("ending");
    QTest::newRow("Cancel") << 0;
    QTest::newRow("close button") << 1;
    QTest::newRow("Escape") << 2;
}

// All three ways out give an invalid QColor, not the start colour. Callers have to test isValid()
// before using the result.
void TestKitDialogs::colourDialogEndings()
{
    QFETCH(int, ending);
    IColorDialog dialog(nullptr);
    whenModal([ending](QDialog *d) {
        if (ending == 0)
            QTest::mouseClick(buttonWithText(d, "Cancel"), Qt::LeftButton);
        else if (ending == 1)
            clickClose(d);
        else
            pressEscape(d);
    });
    const QColor result = dialog.getColor(QColor("#FF6347"));
    QVERIFY(!result.isValid());
}

void TestKitDialogs::colourDialogSwatchesAndPages()
{
    IColorDialog dialog(nullptr);
    // Looked up before the dialog runs; the pointers stay usable in the lambda because the
    // swatches belong to the dialog, which lives until the end of the test.
    auto *coral = qobject_cast<IIColorButton2 *>(dialog.button(QColor("#FF7F50")));
    auto *tomato = qobject_cast<IIColorButton2 *>(dialog.button(QColor("#FF6347")));
    QVERIFY(coral && tomato);
    QCOMPARE(dialog.findChildren<IIColorButton2 *>().size(), 30);

    QColor result;
    whenModal([&](QDialog *d) {
        // Swatches are exclusive: clicking the checked one does not uncheck it, and checking coral
        // unchecks tomato, so one stays selected.
        QTest::mouseClick(tomato, Qt::LeftButton); // already checked: stays checked
        QVERIFY(tomato->isChecked());
        QTest::mouseClick(coral, Qt::LeftButton);
        QVERIFY(coral->isChecked());
        QVERIFY(!tomato->isChecked());
        auto *pages = d->findChild<QStackedLayout *>();
        // More and Back switch between page 0 and page 1, each visible only on its own page. The
        // trip must not disturb the selection: Select afterwards still returns coral.
        QTest::mouseClick(buttonWithText(d, "More"), Qt::LeftButton);
        QCOMPARE(pages->currentIndex(), 1);
        QVERIFY(buttonWithText(d, "Back")->isVisible());
        QVERIFY(!buttonWithText(d, "More")->isVisible());
        QTest::mouseClick(buttonWithText(d, "Back"), Qt::LeftButton);
        QCOMPARE(pages->currentIndex(), 0);
        QTest::mouseClick(buttonWithText(d, "Select"), Qt::LeftButton);
    });
    result = dialog.getColor(QColor("#FF6347"));
    QCOMPARE(result, QColor("#FF7F50"));
}

// Select must return the picked colour while the second page is still open, without going back to
// the swatches.
void TestKitDialogs::colourDialogPicksFromField()
{
    IColorDialog dialog(nullptr);
    QColor expected;
    whenModal([&](QDialog *d) {
        QTest::mouseClick(buttonWithText(d, "More"), Qt::LeftButton);
        auto *pages = d->findChild<QStackedLayout *>();
        auto *picker = qobject_cast<QToolButton *>(pages->currentWidget());
        QVERIFY(picker);
        // Middle height, a fifth of the way along: the pure hue band.
        const QPoint at(100, 150);
        // The expected colour is read from the icon the button shows, at the same point that is
        // clicked, so the two agree only if the icon fills the button from its top left corner.
        expected = picker->icon().pixmap(picker->iconSize()).toImage().pixelColor(at);
        // The simulated click carries its own position but does not move the real pointer. Placing
        // the pointer there as well makes both sources agree, whichever the picker reads.
        QCursor::setPos(picker->mapToGlobal(at));
        QTest::mouseClick(picker, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseClick(buttonWithText(d, "Select"), Qt::LeftButton);
    });
    const QColor result = dialog.getColor(QColor("#FF6347"));
    QVERIFY(expected.isValid());
    // Passing through name() reduces the colour to "#rrggbb", dropping alpha, before it is
    // compared.
    QCOMPARE(result, QColor(expected.name()));
    // Guards against both colours being equally wrong, for instance from a blank icon. A fifth of
    // the hue circle is 72 degrees: green at full, red at 0.8 * 255 = 204 and no blue, which meets
    // these limits.
    QVERIFY(result.red() > 200 && result.green() > 200 && result.blue() < 60); // yellow
}

// The test class is declared in this source file, not in a header, so its moc output has to be
// included here, after the class definition.
QTEST_MAIN(TestKitDialogs)
#include "tst_kitdialogs.moc"
