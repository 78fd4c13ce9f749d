// Sliders and the switch button: the generated looks, the slider/box/check box in step, the
// switch's knob motion.

#include "../../testtime.h"
#include "app/iglobals.h"
#include "customui/components/islider.h"
#include "customui/components/iswitchbutton.h"
#include "service/iconfigureservice.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

// Drives the slider and switch widgets through their public setters, their child widgets and
// simulated input, then compares the resulting state with fixed figures. Each test builds its own
// widgets on the stack, so the tests share only the settings made in initTestCase, which Qt Test
// runs first. Signal spies count what a widget reports, which separates a user's move from a
// silent one made by code. Knob motion is stepped by hand where exact positions matter and left to
// the timer where only the end position does.
class TestSliders : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The pixel figures expected below, such as the 65 x 24 switch, are written for a rate of
        // 1.0, so it is set before any widget is built.
        IGSQUARERATE = 1.0;
        IConfigureService::instance()->set(&ISettings::langId, QStringLiteral("1033"));
    }

    // Qt Test calls styleSheets once for each row here. The column names must match the QFETCH
    // names there, and the strings are compared whole, so every space and capital counts.
    void styleSheets_data()
    {
        QTest::addColumn<bool>("cameraLook");
        QTest::addColumn<QString>("expected");
        // clang-format off
        QTest::newRow("default look")
            << false
            << "QSlider { background: transparent; }"
               "QSlider::sub-page:horizontal {    background: #ff3438;    border: none;    border-radius: 3px;}"
               "QSlider::add-page:horizontal {    background: #dddddd;    border: none;    border-radius: 3px;}"
               "QSlider::sub-page:Vertical {    background: #dddddd;    border: none;    border-radius: 3px;}"
               "QSlider::add-page:Vertical {    background: #ff3438;    border: none;    border-radius: 3px;}"
               "QSlider::groove:horizontal {    border: none;    height: 6px;    margin: 0 10px;}"
               "QSlider::groove:vertical {    border: none;    width: 6px;    margin: 10px 0;}"
               "QSlider::handle {    border: none;    width: 16px;    height: 16px;    margin: -5px;    background: #ff3438;    border-radius: 7px;}";
        // In both rows the page radius is half the groove (6 gives 3, 2 gives 1) and the handle
        // radius is one less than half the handle (16 gives 7, 12 gives 5).
        QTest::newRow("camera dialog look 2, 12, 5")
            << true
            << "QSlider { background: transparent; }"
               "QSlider::sub-page:horizontal {    background: #666666;    border: none;    border-radius: 1px;}"
               "QSlider::add-page:horizontal {    background: #dddddd;    border: none;    border-radius: 1px;}"
               "QSlider::sub-page:Vertical {    background: #dddddd;    border: none;    border-radius: 1px;}"
               "QSlider::add-page:Vertical {    background: #666666;    border: none;    border-radius: 1px;}"
               "QSlider::groove:horizontal {    border: none;    height: 2px;    margin: 0 5px;}"
               "QSlider::groove:vertical {    border: none;    width: 2px;    margin: 5px 0;}"
               "QSlider::handle {    border: none;    width: 12px;    height: 12px;    margin: -5px;    background: #666666;    border-radius: 5px;}";
        // clang-format on
    }
    // The first row checks what the constructor alone sets. The second checks that setCustomStyle
    // replaces that sheet entirely, since any rule left over from the default look would break the
    // comparison.
    void styleSheets()
    {
        QFETCH(bool, cameraLook);
        QFETCH(QString, expected);
        ISlider slider(Qt::Horizontal);
        if (cameraLook)
            slider.setCustomStyle(2, 12, 5, QColor("#666666"), QColor("#dddddd"), false);
        QCOMPARE(slider.styleSheet(), expected);
    }

    // Swapped: only the horizontal pages, colours exchanged.
    void swappedPages()
    {
        // Unswapped, the first colour fills the horizontal sub-page. Here red is passed first but
        // must land on the add-page, and blue on the sub-page.
        const QString sheet = ISlider::styleSheetFor(1.0, 6, 16, 10, Qt::red, Qt::blue, true);
        QVERIFY(sheet.contains("sub-page:horizontal {    background: #0000ff;"));
        QVERIFY(sheet.contains("add-page:horizontal {    background: #ff0000;"));
        // The search is case sensitive: it rules out the "Vertical" page selectors, while a
        // "groove:vertical" rule would not trip it.
        QVERIFY(!sheet.contains("Vertical"));
    }

    // Moves the value from three sides in turn (the slider, setValue and the box) and checks after
    // each that the other parts followed and whether the move was reported.
    void boxAndSliderInStep()
    {
        ICustomSlider slider(Qt::Horizontal, 1);
        QSignalSpy changed(&slider, &ICustomSlider::sgValueChanged);
        // The first change made by the user is reported.
        slider.slider()->setValue(30);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(slider.valueBox()->text(), QString("30"));

        // Silent: slider and box move, nothing reported; the next move is reported again.
        slider.setValue(70, false, false);
        QCOMPARE(slider.value(), 70);
        QCOMPARE(slider.valueBox()->text(), QString("70"));
        QCOMPARE(changed.count(), 1);
        // If a silent call with nothing to change left reporting switched off, the move to 71
        // below would go unreported and the count would stay at 1.
        slider.setValue(70, false, false); // unchanged: nothing moves
        slider.slider()->setValue(71);
        QCOMPARE(changed.count(), 2);

        // Typing moves the slider without rewriting the text being typed.
        slider.valueBox()->clear();
        QCOMPARE(slider.value(), 0);
        QTest::keyClicks(slider.valueBox(), "42");
        QCOMPARE(slider.value(), 42);
        QCOMPARE(slider.valueBox()->text(), QString("42"));
        // Only the last report is compared, because emptying the box and the single keys may have
        // reported as well.
        QCOMPARE(changed.last().first().toInt(), 42);

        // An emptied box moves the slider to its minimum; the validator follows the range.
        slider.setRange(10, 50);
        slider.valueBox()->clear();
        QCOMPARE(slider.value(), 10);
        QTest::keyClicks(slider.valueBox(), "99");
        // Only the upper bound is checked, which leaves open how much of "99" the box accepts.
        QVERIFY(slider.value() <= 50);
    }

    void checkBoxStates()
    {
        ICustomSlider plain(Qt::Horizontal, 1);
        QVERIFY(!plain.isChecked());
        QVERIFY(plain.slider()->isEnabled());
        plain.setChecked(false); // no box: nothing
        QVERIFY(plain.slider()->isEnabled());
        plain.setValue(3, false, true);
        // The second argument is the check state to apply. On a slider built with its box it locks
        // the controls, as setValue(20, true, true) shows below.
        plain.setValue(4, true, true); // the hidden box governs nothing
        QVERIFY(plain.slider()->isEnabled());
        QVERIFY(plain.valueBox()->isEnabled());

        ICustomSlider automatic(true, Qt::Horizontal, 1);
        QVERIFY(automatic.isChecked());
        QVERIFY(!automatic.slider()->isEnabled());
        QVERIFY(!automatic.valueBox()->isEnabled());
        // The spy is made after construction, so the initial checked state is not counted. The two
        // reports are the click-like uncheck and the check made by setValue.
        QSignalSpy states(&automatic, &ICustomSlider::sgStateChanged);
        automatic.checkBox()->setChecked(false);
        QVERIFY(automatic.slider()->isEnabled());
        QVERIFY(automatic.valueBox()->isEnabled());
        automatic.setValue(20, true, true);
        QVERIFY(!automatic.slider()->isEnabled());
        QCOMPARE(states.count(), 2);
        QCOMPARE(states.at(0).first().toInt(), 0);
        // The states are Qt::CheckState values: 0 is unchecked and 2 is checked, 1 being the
        // partial state.
        QCOMPARE(states.at(1).first().toInt(), 2);
    }

    void sizes()
    {
        ICustomSlider horizontal(Qt::Horizontal, 2);
        QCOMPARE(horizontal.slider()->minimumWidth(), 200);
        QCOMPARE(horizontal.valueBox()->size(), QSize(60, 40));
        horizontal.setSliderLength(200);
        QCOMPARE(horizontal.slider()->width(), 200);
        ICustomSlider vertical(Qt::Vertical, 1);
        QCOMPARE(vertical.slider()->minimumHeight(), 100);
        // 30 wide unless "100" needs more: its text, the border and QLineEdit's side margins.
        QLineEdit *box = vertical.valueBox();
        QCOMPARE(box->height(), 40);
        // The font differs between machines, so the width is computed: a text 21 wide gives 28 and
        // the floor of 30 wins, a text 26 wide gives 33.
        QCOMPARE(box->width(),
                 qMax(30, box->fontMetrics().horizontalAdvance(QStringLiteral("100")) + 7));
    }

    // The knob: steps of 6 to 42, settling at 41; setChecked leaves it where it is.
    void switchKnob()
    {
        ISwitchButton button;
        QCOMPARE(button.size(), QSize(65, 24));
        QSignalSpy status(&button, &ISwitchButton::statusChanged);
        button.setSwitchStatus(true);
        QCOMPARE(status.count(), 1);
        QCOMPARE(status.last().first().toBool(), true);
        QCOMPARE(button.step(), 6);
        // 41 equals the button's width less its height, 65 - 24.
        QCOMPARE(button.endX(), 41);
        QList<int> path;
        for (int tick = 0; tick < 8; ++tick) {
            // Called by name in the same thread, the slot runs at once, so the path does not
            // depend on the timer. A renamed slot would fail here at run time, not when compiling.
            QMetaObject::invokeMethod(&button, "updateValue");
            path << button.startX();
        }
        QCOMPARE(path, QList<int>({ 6, 12, 18, 24, 30, 36, 42, 41 }));

        button.setSwitchStatus(true); // same state: reported again
        QCOMPARE(status.count(), 2);
        button.setChecked(false);
        // The state is now off while the knob still stands at 41, and nothing was reported: the
        // press below starts from this mismatch.
        QCOMPARE(button.startX(), 41);
        QCOMPARE(status.count(), 2);

        // A press turns it back from where it is, on the timer.
        QTest::mousePress(&button, Qt::LeftButton);
        QCOMPARE(button.checked(), true);
        QCOMPARE(status.last().first().toBool(), true);
        // The right button toggles just as the left one does, and this time the knob has the whole
        // way from 41 to 0 to travel.
        QTest::mousePress(&button, Qt::RightButton);
        QCOMPARE(button.checked(), false);
        QTRY_COMPARE_WITH_TIMEOUT(button.startX(), 0, kHangMs);

        // Without animation the knob jumps.
        button.setAnimation(false);
        QTest::mousePress(&button, Qt::LeftButton);
        // Compared without waiting, as no timer tick may be needed to get there.
        QCOMPARE(button.startX(), 41);
    }

    // setChecked leaves the knob in place, so the on and off pictures can differ only by colours
    // and text. The disabled picture is compared with the off one, so there only the enabled flag
    // differs.
    void switchPaints()
    {
        ISwitchButton button;
        button.setChecked(true);
        const QImage on = button.grab().toImage();
        button.setChecked(false);
        const QImage off = button.grab().toImage();
        QVERIFY(on != off); // colours and text follow the state at once
        button.setEnabled(false);
        QVERIFY(button.grab().toImage() != off);
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this .cpp and not in a
// header.
QTEST_MAIN(TestSliders)
#include "tst_sliders.moc"
