/*
 * Checks the button registry of IBaseFrame through its public calls. Factories build buttons under
 * an id, and a click on one comes back through sgButtonClick with the checked state and an id. The
 * other calls look a button up by id to read or change its state. The last two tests cover the
 * frame's painted background and its slide into place. Bars are built inside the test that uses
 * them and are the parent of their buttons, so no test depends on what another registered.
 */
#include "../testtime.h"
#include "kit/ibaseframe.h"
#include "kit/iglobals_ui.h"
#include "kit/iicolorbutton.h"
#include "kit/iitoolbutton.h"
#include "kit/itexticonbutton.h"

#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString kPointIcon = QStringLiteral(":/utils/utils/point1.svg");

// A page or bar as the system builds them: buttons made by the registry's factories.
class Bar : public IBaseFrame
{
public:
    // The token comes in as a plain int because slideAnimation's data column holds ints; the cast
    // back to ITOKEN happens here alone.
    explicit Bar(int token = DOCUMENT) { m_token = ITOKEN(token); }
};

} // namespace

class TestKitRegistry : public QObject
{
    Q_OBJECT
private slots:
    // QTest calls init before each test function and each data row, so all of them start from the
    // same value whatever ran before.
    void init() { IGSQUARERATE = 1.0; }

    void clicksArriveWithStateAndId();
    void registryOperations();
    void duplicateRegistration();
    void factoriesBuildTheNamedButtons();
    void backgroundPainting();
    void slideAnimation_data();
    void slideAnimation();
};

void TestKitRegistry::clicksArriveWithStateAndId()
{
    Bar bar;
    IIToolButton *pen = bar.CreateButton2(QString("pen"), "tip", kPointIcon, kPointIcon,
                                          QSize(48, 48), true, 0, &bar);
    IIToolButton *save = bar.CreateButton2(7, "Save", QSize(80, 30), Qt::white, Qt::black,
                                           Qt::transparent, Qt::transparent, 0, &bar);
    IIToolButton *tab
        = bar.CreateButton(QString("tab"), "Tab", kPointIcon, kPointIcon, kPointIcon,
                           QSize(140, 30), true, Qt::ToolButtonTextBesideIcon, 10, 0, &bar);
    // Argument 0 of the signal is the checked state after the click, argument 1 the id as a
    // QVariant.
    QSignalSpy spy(&bar, &IBaseFrame::sgButtonClick);

    // The pen is clicked twice to show it toggling: true, then false. The save button doesn't
    // toggle, so its click reports false, and its id comes back as the number 7, not as text.
    QTest::mouseClick(pen, Qt::LeftButton);
    QTest::mouseClick(save, Qt::LeftButton);
    QTest::mouseClick(pen, Qt::LeftButton);
    QTest::mouseClick(tab, Qt::LeftButton);
    QCOMPARE(spy.count(), 4);
    // clang-format off
    const QList<QPair<bool, QVariant>> expected = {
        {true, QString("pen")}, {false, 7}, {false, QString("pen")}, {true, QString("tab")},
    };
    // clang-format on
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(spy.at(i).at(0).toBool(), expected[i].first);
        QCOMPARE(spy.at(i).at(1), expected[i].second);
    }
}

void TestKitRegistry::registryOperations()
{
    Bar bar;
    IIToolButton *pen = bar.CreateButton(1, "tip", kPointIcon, true, QSize(32, 32), 4, &bar);
    QSignalSpy spy(&bar, &IBaseFrame::sgButtonClick);

    QCOMPARE(bar.button(1), pen);
    QCOMPARE(bar.button(1.0), pen); // numbers compare by value
    // Neither an unregistered number nor a string that merely starts with the digit 1 may find
    // button 1.
    QVERIFY(!bar.button(2));
    QVERIFY(!bar.button(QString("1x")));

    bar.setButtonChecked(1, true);
    QVERIFY(bar.isChecked(1));
    // Setting the state from code must stay silent: the signal stands for a user's click, and a
    // page restoring its buttons would otherwise set off their actions.
    QCOMPARE(spy.count(), 0);
    bar.setButtonEnable(1, false);
    QVERIFY(!bar.isEnable(1));
    QVERIFY(!pen->isEnabled());

    // Unknown ids: nothing happens, lookups answer false or the origin.
    bar.setButtonChecked(99, true);
    bar.setButtonEnable(99, true);
    QVERIFY(!bar.isChecked(99));
    QVERIFY(!bar.isEnable(99));
    QCOMPARE(bar.buttonGlobslPos(99), QPoint(0, 0));
    QVERIFY(!bar.button(99));

    // With the bar at the screen's origin and the button at (30, 40), a correct answer can't be
    // mistaken for the (0, 0) given for an unknown id.
    bar.move(0, 0);
    pen->move(30, 40);
    QCOMPARE(bar.buttonGlobslPos(1), pen->mapToGlobal(QPoint(0, 0)));
}

void TestKitRegistry::duplicateRegistration()
{
    Bar bar;
    IIToolButton *first = bar.CreateButton(QString("a"), "One", QSize(80, 30), Qt::black, 4, &bar);
    // Built directly, so it isn't registered yet; its own id "b" differs on purpose from the key
    // "a" used in the next line.
    auto *second = new IIToolButton(QString("b"), "Two", QSize(80, 30), Qt::black, 4, &bar);
    bar.insertButton(QString("a"), second);
    QCOMPARE(bar.button(QString("a")), second);

    QSignalSpy spy(&bar, &IBaseFrame::sgButtonClick);
    QTest::mouseClick(first, Qt::LeftButton);
    QTest::mouseClick(second, Qt::LeftButton);
    // The later registration takes over the lookup of "a", yet the first button stays connected,
    // so both clicks arrive.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(1), QVariant(QString("a")));
    QCOMPARE(spy.at(1).at(1), QVariant(QString("b"))); // the constructor's id

    // The same button registered twice reports each click twice.
    bar.insertButton(QString("b"), second);
    // Dropping the two earlier signals leaves only those of the next click to count.
    spy.clear();
    QTest::mouseClick(second, Qt::LeftButton);
    QCOMPARE(spy.count(), 2);
}

void TestKitRegistry::factoriesBuildTheNamedButtons()
{
    Bar bar;
    auto *wheel = bar.CreateButton(1, "Colour", Qt::transparent, QSize(30, 30), true, &bar);
    auto *swatch
        = bar.CreateColorButton(QColor(Qt::red), "Red", Qt::red, QSize(30, 30), true, 0.7, &bar);
    auto *indicator = bar.CreateButton(3, "Line", kPointIcon, QSize(140, 30), true,
                                       Qt::ToolButtonTextBesideIcon, 6, 4, &bar);
    // The factories are told apart by the class they build; qobject_cast gives null for a wrong
    // one.
    QVERIFY(qobject_cast<IIColorButton *>(wheel));
    QVERIFY(qobject_cast<IIColorButton2 *>(swatch));
    QVERIFY(qobject_cast<ITextIconButton *>(indicator));
    QCOMPARE(wheel->parent(), &bar);
    // The first two factories turn their text into the rich-text tooltip.
    QCOMPARE(swatch->toolTip(), fontHtml("Red", uiFont(15, 50), QColor(87, 118, 118)));
    // A colour serves as an id too: the first argument of CreateColorButton is the key.
    QCOMPARE(bar.button(QColor(Qt::red)), swatch);
}

void TestKitRegistry::backgroundPainting()
{
    Bar bar;
    bar.resize(60, 40);
    bar.setRadiusRounded(12);
    // grab() renders the widget into a pixmap, so the bar needn't be shown.
    QImage square = bar.grab().toImage();
    QCOMPARE(square.pixelColor(0, 0), QColor(44, 48, 61)); // square corners whatever the radius

    bar.setAttribute(Qt::WA_TranslucentBackground);
    bar.setBackgroundColor2(QColor(200, 10, 10));
    QImage rounded = bar.grab().toImage();
    QCOMPARE(rounded.pixelColor(30, 20), QColor(200, 10, 10));
    // The corner pixel lies about 16 pixels from the arc's centre at (12, 12), beyond the radius
    // of 12, so the background colour must not reach it.
    QVERIFY(rounded.pixelColor(0, 0) != QColor(200, 10, 10));
}

void TestKitRegistry::slideAnimation_data()
{
    QTest::addColumn<int>("token");
    QTest::addColumn<QRect>("start");
    QTest::newRow("scanner from the right") << int(IBaseFrame::SCANNER) << QRect(400, 20, 200, 100);
    // At x = -200 a page 200 wide lies wholly outside the host's left edge; y stays 20, so the
    // slide is level.
    QTest::newRow("document from the left")
        << int(IBaseFrame::DOCUMENT) << QRect(-200, 20, 200, 100);
    QTest::newRow("visualizer from the left")
        << int(IBaseFrame::VISUALIZER) << QRect(-200, 20, 200, 100);
}

void TestKitRegistry::slideAnimation()
{
    QFETCH(int, token);
    QFETCH(QRect, start);
    QWidget host;
    host.resize(800, 600);
    // The host deletes the page, and the animation found below it, when the test returns.
    auto *page = new Bar(token);
    page->setParent(&host);
    // The geometry at the time of the call is where the slide must end.
    page->setGeometry(10, 20, 200, 100);

    page->runAnimation(); // hidden: nothing
    QVERIFY(!page->findChild<QPropertyAnimation *>());

    host.show();
    page->runAnimation();
    // The animation is a child of the page, which is how the test reaches it and, above, shows
    // that a hidden page starts none.
    auto *animation = page->findChild<QPropertyAnimation *>();
    QVERIFY(animation);
    QCOMPARE(animation->duration(), 800);
    QCOMPARE(animation->startValue().toRect(), start);
    QCOMPARE(animation->endValue().toRect(), QRect(10, 20, 200, 100));
    // Rounded to whole pixels the page may stand at its place a tick before the end.
    QTRY_COMPARE_WITH_TIMEOUT(animation->state(), QAbstractAnimation::Stopped, kHangMs);
    QCOMPARE(page->geometry(), QRect(10, 20, 200, 100));
}

QTEST_MAIN(TestKitRegistry)
#include "tst_kitregistry.moc"
