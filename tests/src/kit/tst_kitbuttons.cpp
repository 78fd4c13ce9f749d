/*
 * Checks the look and behaviour of the tool button family: style sheets compared character by
 * character, sizes at two scales, rendered pixels, and the signal sent on a click. The table tests
 * hold factories instead of buttons, so that a button is built only after the test has set
 * IGSQUARERATE, which its constructor uses. The pixel tests place a button on a coloured bar with
 * onBar() and measure the picture. Scale and language are process-wide, so init() puts both back
 * before each test. A change to any generated style sheet, even in the order of its rules, has to
 * be repeated in the expected strings here.
 */
#include "kit/iglobals_ui.h"
#include "kit/iicolorbutton.h"
#include "kit/iitoolbutton.h"
#include "kit/itexticonbutton.h"
#include "service/iconfigureservice.h"

#include <QBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using Factory = IIToolButton *(*)();
// Lets a test table store the function pointer as a column and QFETCH read it back. The lambdas
// used as factories capture nothing, which is what allows them to convert to this type.
Q_DECLARE_METATYPE(Factory)

namespace {

// About 0.8533, a factor that leaves fractions nearly everywhere, so the rows built with it show
// which values are truncated, rounded or kept as decimals.
const double kSmall = 1024.0 / 1200.0; // a 1024-pixel-wide screen
const QString kIcon = QStringLiteral(":/utils/utils/point1.svg");
const QString kHover = QStringLiteral(":/utils/utils/point3.svg");
const QString kChecked = QStringLiteral(":/utils/utils/point4.svg");
// Marks rows whose button has no fixed size; styleAndSize() then expects the maximum size to be
// Qt's unlimited default.
const QSize kNotFixed(-1, -1);

QString allCorners(int r)
{
    // Of each pair only the first value carries "px" and the last has no semicolon, exactly as the
    // button writes it. Callers add whatever separator their style uses.
    return QStringLiteral("border-top-left-radius:%1px;border-bottom-left-radius:%1;"
                          "border-top-right-radius:%1px;border-bottom-right-radius:%1")
        .arg(r);
}

} // namespace

class TestKitButtons : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        IGSQUARERATE = 1.0;
        // style8AccentFollowsLanguage() changes this shared setting, and the accent colour in
        // other expected style sheets depends on it.
        IConfigureService::instance()->set(&ISettings::langId, QStringLiteral("1033"));
    }

    // Fixed size, style sheet and checkability of every look at two scale factors.
    void styleAndSize_data();
    void styleAndSize();

    void radiusTypeQss_data();
    void radiusTypeQss();
    void style9WidensForLongText();
    void style7TextStyles();
    void style8AccentFollowsLanguage();
    void clickReportsStateAndId_data();
    void clickReportsStateAndId();
    void textIconButtonLooks();
    void textIconButtonBackground();
    void textIconButtonWidth();
    void colorButtonSelectionRing();
    void checkedToolStandsOutOnDarkBar_data();
    void checkedToolStandsOutOnDarkBar();
    void disabledTextButtonLooksDisabled_data();
    void disabledTextButtonLooksDisabled();
    void textButtonShowsAmpersand();
};

namespace {

// The button drawn on a dark bar, as the pages' bars are.
QImage onBar(QWidget *button, const QString &colour)
{
    QWidget bar;
    bar.setAttribute(Qt::WA_StyledBackground);
    bar.setStyleSheet(QStringLiteral("background-color:%1;").arg(colour));
    // Leaves a margin of 4 pixels on all sides, so the button's rectangle in the picture starts at
    // (4, 4). The callers rely on that offset.
    bar.resize(button->size() + QSize(8, 8));
    button->setParent(&bar);
    button->move(4, 4);
    const QImage image = bar.grab().toImage();
    // The callers own their buttons, mostly on the stack. Without this the bar would delete the
    // button as its child when it goes out of scope.
    button->setParent(nullptr);
    return image;
}

QImage onDarkBar(QWidget *button)
{
    return onBar(button, QStringLiteral("#2b2f3a"));
}

// Lightness spread over the button's inner square (the icon and what lies behind it).
int innerSpread(const QImage &image, const QRect &button)
{
    // Cuts a quarter off each side. A 52x48 button at (4, 4) leaves columns 17 to 42 and rows 16
    // to 39, which keeps the indicator bar along the edge out of the measurement.
    const QRect inner = button.adjusted(button.width() / 4, button.height() / 4,
                                        -button.width() / 4, -button.height() / 4);
    // Starting from the opposite ends makes the first pixel set both values. An area of one colour
    // gives 0, and black beside white gives 255.
    int low = 255, high = 0;
    for (int y = inner.top(); y <= inner.bottom(); ++y) {
        for (int x = inner.left(); x <= inner.right(); ++x) {
            const int v = qGray(image.pixel(x, y));
            low = qMin(low, v);
            high = qMax(high, v);
        }
    }
    return high - low;
}

} // namespace

// The indicator column picks where the checked mark is drawn: 0 is a bar along the bottom, 1 a bar
// on the left, as the style 8 rows of styleAndSize_data() show.
void TestKitButtons::checkedToolStandsOutOnDarkBar_data()
{
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("checkedIcon");
    QTest::addColumn<int>("indicator");
    // clang-format off
    // The Document tool bar, the Doccamera and Scanner left bars.
    QTest::newRow("document arrow")  << ":/document2/document2/mouse1.svg" << ":/document2/document2/mouse2.svg" << 0;
    QTest::newRow("document filter") << ":/document2/document2/filter1.svg" << ":/document2/document2/filter2.svg" << 0;
    QTest::newRow("doccamera area")  << ":/doccamera/doccamera/fullselect1.svg" << ":/doccamera/doccamera/fullselect2.svg" << 1;
    QTest::newRow("scanner colour")  << ":/scanner2/scanner2/colorful1.svg" << ":/scanner2/scanner2/colorful2.svg" << 1;
    QTest::newRow("light checked")   << ":/doccamera/doccamera/idcard1.svg" << ":/doccamera/doccamera/idcard2.svg" << 1;
    // clang-format on
}

void TestKitButtons::checkedToolStandsOutOnDarkBar()
{
    QFETCH(QString, icon);
    QFETCH(QString, checkedIcon);
    QFETCH(int, indicator);
    // The second scale doubles the button to 104x96, so the icon has to stand out at a larger
    // rendering too.
    for (double scale : { 1.0, 2.0 }) {
        IGSQUARERATE = scale;
        IIToolButton button(1, QString("tip"), icon, checkedIcon, QSize(52, 48), true, indicator);
        button.setChecked(true);
        const QImage image = onDarkBar(&button);
        const int spread = innerSpread(image, QRect(QPoint(4, 4), button.size()));
        // An icon that blends into its own highlight gives a small spread even though both are
        // drawn, so the limit is set on contrast within the button and not against the bar.
        QVERIFY2(spread > 120, qPrintable(QString("scale %1: spread %2").arg(scale).arg(spread)));
    }
}

// The panel colour matters because the disabled background is partly transparent and takes on the
// colour of what lies behind it.
void TestKitButtons::disabledTextButtonLooksDisabled_data()
{
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QString>("panel");
    // The batch panel's Cancel and the dialogs' light buttons; the export dialogs' Start.
    QTest::newRow("light on dark bar")
        << QColor(0x33, 0x33, 0x33) << QColor(0xdd, 0xdd, 0xdd) << "#2b2f3a";
    QTest::newRow("dark on light panel") << QColor(Qt::white) << QColor(44, 48, 61) << "#f0f0f0";
}

void TestKitButtons::disabledTextButtonLooksDisabled()
{
    QFETCH(QColor, text);
    QFETCH(QColor, background);
    QFETCH(QString, panel);
    // The last argument is the corner radius; 0 gives fully round ends, half the button's height.
    IIToolButton button(0, QString("Start"), QSize(90, 32), text, background, Qt::transparent,
                        Qt::transparent, 0);
    // Samples plain background to the left of the centred caption. For the 90x32 button this is 4
    // + 15 = 19 across and 4 + 16 = 20 down.
    const QPoint middle(4 + button.width() / 6, 4 + button.height() / 2);
    const int enabled = qGray(onBar(&button, panel).pixel(middle));
    // The pointer rests on a button after its click: hovered, it still looks live.
    button.setAttribute(Qt::WA_UnderMouse, true);
    // The attribute is set by hand to put the button in its hover state without moving a real
    // pointer, and cleared again so that it cannot colour the disabled picture.
    const int hovered = qGray(onBar(&button, panel).pixel(middle));
    button.setAttribute(Qt::WA_UnderMouse, false);
    button.setEnabled(false);
    // For the dark button the enabled grey is 48. Disabled, its background has an alpha of 85, a
    // third, so over the panel's 240 it comes to about 48 / 3 + 240 * 2 / 3 = 176, far beyond the
    // limit of 60.
    const int disabled = qGray(onBar(&button, panel).pixel(middle));
    const QString grey
        = QString("enabled %1, hovered %2, disabled %3").arg(enabled).arg(hovered).arg(disabled);
    QVERIFY2(qAbs(enabled - disabled) > 60, qPrintable(grey));
    QVERIFY2(qAbs(hovered - disabled) > 50, qPrintable(grey));
    QVERIFY2(hovered != enabled, qPrintable(grey));
}

void TestKitButtons::textButtonShowsAmpersand()
{
    IIToolButton button(9, QString("B&W"), QSize(100, 26), Qt::white, QColor(85, 85, 85), Qt::white,
                        QColor(44, 48, 61), 2);
    // Qt takes a single ampersand in a button's text as the mark of a shortcut key and does not
    // draw it, so the button has to double it.
    QVERIFY(button.text() == QLatin1String("B&&W"));
    // The width is measured on the caption as drawn, with one ampersand.
    QVERIFY(button.width() >= button.fontMetrics().horizontalAdvance(QStringLiteral("B&W")));
}

// Each row names the style number, the scale and the factory, then the expected size, style sheet
// and checkability. The factories come first, then the expected sheets, some of them as lambdas
// where the scale or a flag changes part of the text.
void TestKitButtons::styleAndSize_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<Factory>("make");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("qss");
    QTest::addColumn<bool>("checkable");

    const Factory s2
        = [] { return new IIToolButton(1, "Go", QSize(100, 40), QColor(44, 48, 61), 7); };
    const Factory s3a = [] {
        return new IIToolButton(1, "tip", kIcon, kHover, kChecked, QSize(32, 32), true, true);
    };
    const Factory s3b = [] {
        return new IIToolButton(1, "tip", kIcon, kHover, kChecked, QSize(32, 32), false, true);
    };
    // With the last flag off the button shows its text and gets no style sheet at all.
    const Factory s3text = [] {
        return new IIToolButton(1, "Text", kIcon, kHover, kChecked, QSize(32, 32), false, false);
    };
    const Factory s4 = [] {
        return new IIToolButton(1, "Tab", QSize(120, 36), IIToolButton::LeftCorners, true);
    };
    const Factory s5a = [] { return new IIToolButton(1, "tip", kIcon, true, QSize(32, 32), 4); };
    const Factory s5b = [] { return new IIToolButton(1, "tip", kIcon, false, QSize(32, 32), 4); };
    const Factory s6a
        = [] { return new IIToolButton(1, "tip", kIcon, kChecked, true, QSize(40, 40), 6); };
    const Factory s6b
        = [] { return new IIToolButton(1, "tip", kIcon, kChecked, false, QSize(40, 40), 6); };
    const Factory s7 = [] {
        return new IIToolButton(1, QString("Cam"), kIcon, QSize(40, 40), Qt::ToolButtonIconOnly,
                                QColor(221, 221, 221));
    };
    const Factory s7beside = [] {
        return new IIToolButton(1, QString("Cam"), kIcon, QSize(40, 40),
                                Qt::ToolButtonTextBesideIcon, QColor(221, 221, 221));
    };
    const Factory s8a = [] {
        return new IIToolButton(1, QString("tip"), kIcon, kChecked, QSize(48, 48), true, 0);
    };
    // Differs from the factory above only in the indicator: 1 moves the accent bar from the bottom
    // to the left and brings a margin and rounded corners with it.
    const Factory s8b = [] {
        return new IIToolButton(1, QString("tip"), kIcon, kChecked, QSize(48, 48), true, 1);
    };
    // When the button is not checkable the indicator has no effect, so even 5 gives the plain
    // look.
    const Factory s8c = [] {
        return new IIToolButton(1, QString("tip"), kIcon, kChecked, QSize(48, 48), false, 5);
    };
    // A checkable button with an indicator other than 0 or 1 gets an empty style sheet but keeps
    // its size and checkability.
    const Factory s8none = [] {
        return new IIToolButton(1, QString("tip"), kIcon, kChecked, QSize(48, 48), true, 2);
    };
    const Factory s9a = [] {
        return new IIToolButton(1, QString("Ok"), QSize(80, 30), Qt::white, QColor(44, 48, 61),
                                Qt::transparent, Qt::transparent, 0);
    };
    // A radius other than 0 is used as given, even at the small scale, so both rows of this
    // factory expect 6.
    const Factory s9b = [] {
        return new IIToolButton(1, QString("On"), QSize(80, 30), Qt::white, QColor(85, 85, 85),
                                Qt::transparent, QColor(237, 132, 15), 6);
    };
    const Factory s10 = [] {
        return new IIToolButton(1, QString("Print"), kIcon, kHover, Qt::white, Qt::gray,
                                QSize(160, 40));
    };
    // The cast gives the lambda the return type that Factory requires; without it the lambda would
    // not convert.
    const Factory swatch = [] {
        return static_cast<IIToolButton *>(
            new IIColorButton2(1, QColor(255, 99, 71), true, QSize(30, 30), 0.7));
    };
    const Factory wheel = [] {
        return static_cast<IIToolButton *>(
            new IIColorButton(1, Qt::transparent, true, QSize(30, 30)));
    };
    const Factory textIcon = [] {
        return static_cast<IIToolButton *>(
            new ITextIconButton(1, "A", kIcon, kHover, kChecked, QSize(140, 30), true,
                                Qt::ToolButtonTextBesideIcon, 10, 0));
    };

    // The order of the rules is part of the look: where two of equal weight apply, the later one
    // wins. Here the checked rule stands last, while the sheet for the button that cannot be
    // checked ends with the pressed rule.
    const QString t3a = "QToolButton{border:none;background-color:transparent;image: "
                        "url(:/utils/utils/point1.svg);padding:0px;}QToolButton:hover{image: "
                        "url(:/utils/utils/point3.svg);}QToolButton:pressed{image: "
                        "url(:/utils/utils/point4.svg);}QToolButton:disabled{image: "
                        "url(:/utils/utils/point3.svg);}QToolButton:checked{image: "
                        "url(:/utils/utils/point4.svg);}";
    const QString t3b = "QToolButton{border:none;background-color:transparent;image: "
                        "url(:/utils/utils/point1.svg);padding:0px;}QToolButton:hover{image: "
                        "url(:/utils/utils/point3.svg);}QToolButton:disabled{image: "
                        "url(:/utils/utils/point3.svg);}QToolButton:pressed{image: "
                        "url(:/utils/utils/point4.svg);}";
    const QString shaded = shadedGradient;
    const QString flat = flatGradient;
    auto t4 = [](int r) {
        return QString("QToolButton{border:none;border-top-left-radius:%1px;border-bottom-left-"
                       "radius:%1;padding:0px;color:#ffffff;background-color:#435364;}QToolButton:"
                       "hover{background-color:#556476;}QToolButton:pressed{background-color:#"
                       "ed840f;}QToolButton:checked{background-color:#ed840f;}")
            .arg(r);
    };
    // The same number serves as corner radius and padding. The checked rule is added only for a
    // checkable button; the other rules are common to both.
    auto t5 = [&](const QString &n, bool checkable) {
        QString s = "QToolButton{border:none;background-color:transparent;image: "
                    "url(:/utils/utils/point1.svg);border-radius:"
            + n + "px;padding:" + n + "px;}QToolButton:hover{background-color:" + shaded
            + ";border:1px solid black;}QToolButton:pressed{background-color:" + flat
            + ";border:1px solid black;}";
        return checkable
            ? s + "QToolButton:checked{background-color:" + flat + ";border:1px solid black;}"
            : s;
    };
    auto t6 = [&](const QString &radius, const QString &padding, bool checkable) {
        // The two gradients change places with the flag: a checkable button rests on the shaded
        // one and turns flat when hovered, pressed or checked, while a plain button rests on the
        // flat one and turns shaded.
        const QString rest = checkable ? flat : shaded;
        QString s = "QToolButton{border:none;background-color:" + (checkable ? shaded : flat)
            + ";image: url(:/utils/utils/point1.svg);border-radius:" + radius
            + "px;padding:" + padding + "px;}QToolButton:hover{background-color:" + rest
            + ";image: url(:/utils/utils/point1.svg);}QToolButton:pressed{background-color:" + rest
            + ";image: url(:/utils/utils/point4.svg);}";
        return checkable ? s + "QToolButton:checked{background-color:" + rest
                + ";image: url(:/utils/utils/point4.svg);}"
                         : s;
    };
    // The bar is there from the start as a transparent border and only changes colour when
    // checked, so the icon does not shift.
    auto t8a = [](const QString &pad, const QString &bar) {
        return "QToolButton{border:none;background-color:transparent;image:url(:/utils/utils/"
               "point1.svg);padding:"
            + pad + "px;border-bottom:" + bar
            + "px solid "
              "transparent;}QToolButton:hover{background-color:#131720;}QToolButton:pressed{"
              "background-color:rgba(255,255,255,46);image: "
              "url(:/utils/utils/"
              "point4.svg);}QToolButton:checked{background-color:rgba(255,255,255,46);image: "
              "url(:/utils/utils/point4.svg); border-bottom:"
            + bar + "px solid #ff3438;}";
    };
    // One value sets both the margin and the corner radius, and the bar is a left border that
    // stays transparent until the button is checked.
    auto t8b = [](const QString &margin, const QString &bar) {
        return "QToolButton{border:none;background-color:transparent;image:url(:/utils/utils/"
               "point1.svg);margin:"
            + margin + "px;border-left:" + bar + "px solid transparent;border-radius:" + margin
            + "px;}QToolButton:hover{background-color:rgba(255,255,255,46);image: "
              "url(:/utils/utils/"
              "point4.svg);}QToolButton:checked{background-color:rgba(255,255,255,46);image: "
              "url(:/utils/utils/point4.svg); border-left:"
            + bar + "px solid #ff3438;}";
    };
    auto t8c = [](const QString &pad) {
        return "QToolButton{border:none;background-color:transparent;image: "
               "url(:/utils/utils/point1.svg);padding:"
            + pad
            + "px;}QToolButton:hover{background-color:#131720;}QToolButton:pressed{background-"
              "color:#131720;image: url(:/utils/utils/point4.svg);}";
    };
    auto t9a = [](int r) {
        return "QToolButton{border:none;color:#ffffff;background-color:#2c303d;" + allCorners(r)
            + "}QToolButton:hover{color:rgba(255,255,255,255);background-color:rgba(62,67,85,255);}"
              "QToolButton:disabled{color:rgba(255,255,255,90);background-color:rgba(44,48,61,85);"
              "}";
    };
    const QString t9b = "QToolButton{border:none;color:#ffffff;background-color:#555555;"
        + allCorners(6)
        + "}QToolButton:hover{color:rgba(255,255,255,255);background-color:rgba(119,119,119,255);}"
          "QToolButton:checked{color:#000000;background-color:#ed840f;}QToolButton:disabled{color:"
          "rgba(255,255,255,90);background-color:rgba(85,85,85,85);}";
    // The checked rule differs in its two outer gradient stops, which go from fully transparent to
    // a faint white around the colour.
    auto swatchQss = [](const QString &r) {
        return "QToolButton{border:none;border-radius:" + r
            + "px;background-color: qradialgradient(spread:pad, cx:0.5, cy:0.5, radius:0.7, "
              "fx:0.5, fy:0.5, stop:0 rgba(255, 99, 71, 255), stop:0.479904 rgba(255, 99, 71, "
              "255), stop:0.522685 rgba(0, 0, 0, 0), stop:1 rgba(0, 0, 0, "
              "0));}QToolButton::checked{background-color: qradialgradient(spread:pad, cx:0.5, "
              "cy:0.5, radius:0.7, fx:0.5, fy:0.5, stop:0 rgba(255, 99, 71, 255), stop:0.479904 "
              "rgba(255, 99, 71, 255), stop:0.522685 rgba(255, 255, 255, 40), stop:1 rgba(255, "
              "255, 255, 40));}";
    };

    // clang-format off
    QTest::newRow("2 text @1")          << 1.0    << s2       << QSize(100, 40) << "QToolButton{border:none;" + allCorners(7) + "; background-color:#2c303d;color:#dddddd;}QToolButton:hover{color:#7d8a99;}QToolButton:pressed{color:#ed840f;}" << false;
    // Size and radius are scaled and cut to whole pixels: 100 gives 85.33, so 85, and the radius 7
    // gives 5.97, so 5.
    QTest::newRow("2 text @0.85")       << kSmall << s2       << QSize(85, 34)  << "QToolButton{border:none;" + allCorners(5) + "; background-color:#2c303d;color:#dddddd;}QToolButton:hover{color:#7d8a99;}QToolButton:pressed{color:#ed840f;}" << false;
    QTest::newRow("3 image checkable @1")    << 1.0    << s3a << QSize(32, 32) << t3a << true;
    QTest::newRow("3 image checkable @0.85") << kSmall << s3a << QSize(27, 27) << t3a << true;
    QTest::newRow("3 image @1")         << 1.0    << s3b      << QSize(32, 32)  << t3b << false;
    QTest::newRow("3 text mode @0.85")  << kSmall << s3text   << QSize(27, 27)  << QString() << false;
    QTest::newRow("4 tab @1")           << 1.0    << s4       << QSize(120, 36) << t4(8) << true;
    QTest::newRow("4 tab @0.85")        << kSmall << s4       << QSize(102, 30) << t4(6) << true;
    QTest::newRow("5 checkable @1")     << 1.0    << s5a      << QSize(32, 32)  << t5("4", true) << true;
    // Here the radius stays a decimal: 4 * 0.8533 is written with six significant digits as
    // 3.41333, while the size is still cut from 27.3 to 27.
    QTest::newRow("5 checkable @0.85")  << kSmall << s5a      << QSize(27, 27)  << t5("3.41333", true) << true;
    QTest::newRow("5 plain @1")         << 1.0    << s5b      << QSize(32, 32)  << t5("4", false) << false;
    QTest::newRow("6 checkable @1")     << 1.0    << s6a      << QSize(40, 40)  << t6("2", "6", true) << true;
    // The 6 passed in is the padding, which becomes 5.12; the radius is a 2 of the button's own,
    // which becomes 1.70667.
    QTest::newRow("6 plain @0.85")      << kSmall << s6b      << QSize(34, 34)  << t6("1.70667", "5.12", false) << false;
    QTest::newRow("7 icon only @1")     << 1.0    << s7       << QSize(40, 40)  << "QToolButton{border:none;color:#dddddd}" << false;
    QTest::newRow("7 icon only @0.85")  << kSmall << s7       << QSize(34, 34)  << "QToolButton{border:none;color:#dddddd}" << false;
    // With its text beside the icon the button must be free to grow, so no fixed size is expected.
    QTest::newRow("7 beside @1")        << 1.0    << s7beside << kNotFixed      << "QToolButton{border:none;color:#dddddd}" << false;
    QTest::newRow("8 bottom bar @1")    << 1.0    << s8a      << QSize(48, 48)  << t8a("10", "3") << true;
    QTest::newRow("8 bottom bar @0.85") << kSmall << s8a      << QSize(40, 40)  << t8a("8.53333", "2.56") << true;
    QTest::newRow("8 left bar @1")      << 1.0    << s8b      << QSize(48, 48)  << t8b("4", "3") << true;
    QTest::newRow("8 left bar @0.85")   << kSmall << s8b      << QSize(40, 40)  << t8b("3.41333", "2.56") << true;
    QTest::newRow("8 plain @1")         << 1.0    << s8c      << QSize(48, 48)  << t8c("10") << false;
    QTest::newRow("8 other indicator")  << 1.0    << s8none   << QSize(48, 48)  << QString() << true;
    QTest::newRow("9 plain @1")         << 1.0    << s9a      << QSize(80, 30)  << t9a(15) << false;
    // The radius follows the scaled height: 30 becomes 25, and half of that is cut to 12.
    QTest::newRow("9 plain @0.85")      << kSmall << s9a      << QSize(68, 25)  << t9a(12) << false;
    QTest::newRow("9 checkable @1")     << 1.0    << s9b      << QSize(80, 30)  << t9b << true;
    QTest::newRow("9 checkable @0.85")  << kSmall << s9b      << QSize(68, 25)  << t9b << true;
    QTest::newRow("10 composite @1")    << 1.0    << s10      << QSize(160, 40) << "QToolButton{background:transparent;}" << false;
    QTest::newRow("10 composite @0.85") << kSmall << s10      << QSize(136, 34) << "QToolButton{background:transparent;}" << false;
    QTest::newRow("swatch @1")          << 1.0    << swatch   << QSize(30, 30)  << swatchQss("6") << true;
    // The swatch rounds 25.6 up to 26, while the wheel below cuts the same value to 25. The two
    // classes scale on their own, so the rows keep them apart.
    QTest::newRow("swatch @0.85 rounds") << kSmall << swatch  << QSize(26, 26)  << swatchQss("5.12") << true;
    QTest::newRow("wheel @1")           << 1.0    << wheel    << QSize(30, 30)  << QString() << true;
    QTest::newRow("wheel @0.85 truncates") << kSmall << wheel << QSize(25, 25)  << QString() << true;
    QTest::newRow("text icon @1")       << 1.0    << textIcon << QSize(140, 30) << "border:none;" << true;
    // clang-format on
}

void TestKitButtons::styleAndSize()
{
    QFETCH(double, scale);
    QFETCH(Factory, make);
    QFETCH(QSize, size);
    QFETCH(QString, qss);
    QFETCH(bool, checkable);

    // Must come before make(), because size and style sheet are worked out while the button is
    // being built.
    IGSQUARERATE = scale;
    std::unique_ptr<IIToolButton> button(make());
    if (size == kNotFixed) {
        QCOMPARE(button->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    } else {
        // A fixed size in Qt is an equal minimum and maximum, so both are checked.
        QCOMPARE(button->minimumSize(), size);
        QCOMPARE(button->maximumSize(), size);
    }
    QCOMPARE(button->styleSheet(), qss);
    QCOMPARE(button->isCheckable(), checkable);
}

void TestKitButtons::radiusTypeQss_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("qss");
    // clang-format off
    QTest::newRow("all")          << 1  << "border-top-left-radius:5px;border-bottom-left-radius:5;border-top-right-radius:5px;border-bottom-right-radius:5";
    QTest::newRow("left")         << 2  << "border-top-left-radius:5px;border-bottom-left-radius:5";
    QTest::newRow("right")        << 3  << "border-top-right-radius:5px;border-bottom-right-radius:5";
    QTest::newRow("top")          << 4  << "border-top-left-radius:5px;border-top-right-radius:5";
    QTest::newRow("bottom")       << 5  << "border-bottom-left-radius:5px;border-bottom-right-radius:5";
    // A single corner ends with a semicolon, while the groups of two or four corners above do not.
    // Code that joins these strings to others depends on the difference.
    QTest::newRow("top left")     << 6  << "border-top-left-radius:5px;";
    QTest::newRow("top right")    << 7  << "border-top-right-radius:5px;";
    QTest::newRow("bottom left")  << 8  << "border-bottom-left-radius:5px;";
    QTest::newRow("bottom right") << 9  << "border-bottom-right-radius:5px;";
    // The values just outside the range 1 to 9 must give an empty string, not the corners of a
    // neighbouring type.
    QTest::newRow("zero")         << 0  << "";
    QTest::newRow("ten")          << 10 << "";
    // clang-format on
}

void TestKitButtons::radiusTypeQss()
{
    QFETCH(int, type);
    QFETCH(QString, qss);
    IIToolButton button(0);
    // The cast lets the table pass 0 and 10, which stand for no group of corners. The radius 5
    // appears unscaled in the result.
    QCOMPARE(button.RadiusTypeQss(IIToolButton::RadiusType(type), 5), qss);
}

void TestKitButtons::style9WidensForLongText()
{
    const QString text = QStringLiteral("A rather long button caption");
    IIToolButton button(1, text, QSize(100, 40), Qt::white, Qt::black, Qt::transparent,
                        Qt::transparent, 0);
    const int textWidth = QFontMetrics(uiFont(12, 50)).horizontalAdvance(text);
    // Guards the test itself: only a caption wider than 60 makes text + 40 exceed the requested
    // 100, so that the button has to widen.
    QVERIFY(textWidth > 60);
    // The 40 is the room kept around the caption. The font must be the one the button uses, or the
    // two widths would not agree.
    QCOMPARE(button.width(), textWidth + 40);
    QCOMPARE(button.height(), 40);
}

void TestKitButtons::style7TextStyles()
{
    IIToolButton beside(1, QString("Cam"), kIcon, QSize(40, 40), Qt::ToolButtonTextBesideIcon,
                        Qt::white);
    // The two leading spaces form the gap between icon and caption. As the caption is visible, the
    // tool tip stays empty.
    QCOMPARE(beside.text(), QStringLiteral("  Cam"));
    QVERIFY(beside.toolTip().isEmpty());
    QCOMPARE(beside.iconSize(), QSize(40, 40));

    IIToolButton iconOnly(1, QString("Cam"), kIcon, QSize(40, 40), Qt::ToolButtonIconOnly,
                          Qt::white);
    QVERIFY(iconOnly.text().isEmpty());
    // Without a visible caption the name moves to the tool tip, wrapped in rich text, so only the
    // end of the markup is compared.
    QVERIFY(iconOnly.toolTip().contains(QStringLiteral(">Cam</font>")));
}

void TestKitButtons::style8AccentFollowsLanguage()
{
    IIToolButton english(1, QString("tip"), kIcon, kChecked, QSize(48, 48), true, 0);
    QVERIFY(english.styleSheet().endsWith(QStringLiteral("solid #ff3438;}")));
    IConfigureService::instance()->set(&ISettings::langId, QStringLiteral("2052"));
    // A second button is built after the change, so what is tested is the accent chosen at
    // construction. Nothing here says that an existing button changes colour.
    IIToolButton chinese(1, QString("tip"), kIcon, kChecked, QSize(48, 48), true, 0);
    QVERIFY(chinese.styleSheet().endsWith(QStringLiteral("solid #f6aa00;}")));
}

// The buttons here take a text as their id where other tests pass a number, so the test also shows
// that the id comes back unchanged in the signal.
void TestKitButtons::clickReportsStateAndId_data()
{
    QTest::addColumn<Factory>("make");
    QTest::addColumn<bool>("checkable");
    const Factory s4 = [] {
        return new IIToolButton(QString("tab"), "Tab", QSize(120, 36), IIToolButton::AllCorners,
                                true);
    };
    const Factory s2
        = [] { return new IIToolButton(QString("tab"), "Go", QSize(100, 40), Qt::black, 7); };
    const Factory textIcon = [] {
        return static_cast<IIToolButton *>(
            new ITextIconButton(QString("tab"), "A", kIcon, kHover, kChecked, QSize(140, 30), true,
                                Qt::ToolButtonTextBesideIcon, 10, 0));
    };
    const Factory wheel = [] {
        return static_cast<IIToolButton *>(
            new IIColorButton(QString("tab"), Qt::transparent, true, QSize(30, 30)));
    };
    QTest::newRow("checkable style 4") << s4 << true;
    QTest::newRow("plain style 2") << s2 << false;
    QTest::newRow("text and icon") << textIcon << true;
    QTest::newRow("colour wheel") << wheel << true;
}

void TestKitButtons::clickReportsStateAndId()
{
    QFETCH(Factory, make);
    QFETCH(bool, checkable);
    std::unique_ptr<IIToolButton> button(make());
    QSignalSpy spy(button.get(), &IIToolButton::sgButtonClick);

    QTest::mouseClick(button.get(), Qt::LeftButton);
    QTest::mouseClick(button.get(), Qt::LeftButton);
    QCOMPARE(spy.count(), 2);
    // The first click turns a checkable button on and reports true; a plain one reports false. The
    // second click reports false for both, since it turns the checkable one off again.
    QCOMPARE(spy.at(0).at(0).toBool(), checkable);
    QCOMPARE(spy.at(1).at(0).toBool(), false);
    QCOMPARE(spy.at(0).at(1), QVariant(QString("tab")));

    button->setChecked(true);
    // Setting the state from code must stay silent. A page can then update its buttons without
    // setting off the actions tied to a click.
    QCOMPARE(spy.count(), 2);
}

void TestKitButtons::textIconButtonLooks()
{
    ITextIconButton plain(1, "Open", kIcon, kHover, kChecked, QSize(140, 30), false,
                          Qt::ToolButtonTextBesideIcon, 10, 0);
    plain.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plain));
    auto *label = plain.findChild<QLabel *>();
    QVERIFY(label);
    QCOMPARE(label->styleSheet(), QStringLiteral("color:#dddddd;"));

    // The event is sent directly, so the result does not depend on where the real pointer is.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&plain, &enter);
    QCOMPARE(label->styleSheet(), QStringLiteral("color:#7d8a99"));
    QTest::mousePress(&plain, Qt::LeftButton);
    QCOMPARE(label->styleSheet(), QStringLiteral("color:#ed840f"));
    QTest::mouseRelease(&plain, Qt::LeftButton);
    QCOMPARE(label->styleSheet(), QStringLiteral("color:#dddddd")); // normal, mouse still over it

    ITextIconButton checkable(2, "Pen", kIcon, kHover, kChecked, QSize(140, 30), true,
                              Qt::ToolButtonTextBesideIcon, 10, 0);
    auto *checkLabel = checkable.findChild<QLabel *>();
    QSignalSpy spy(&checkable, &IIToolButton::sgButtonClick);
    checkable.setChecked(true);
    // The label is a child with its own style sheet, so it has to follow every change of state,
    // including one made from code.
    QCOMPARE(checkLabel->styleSheet(), QStringLiteral("color:#ed840f"));
    QCOMPARE(spy.count(), 0);
    QApplication::sendEvent(&checkable, &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&checkable, &leave);
    // Leaving restores the colour of the current state, which is the checked one here, and not the
    // normal colour.
    QCOMPARE(checkLabel->styleSheet(), QStringLiteral("color:#ed840f"));
    QTest::mouseClick(&checkable, Qt::LeftButton); // unchecks
    QCOMPARE(spy.count(), 1);
    QCOMPARE(checkLabel->styleSheet(), QStringLiteral("color:#dddddd"));

    checkable.setEnabled(false);
    QApplication::sendEvent(&checkable, &enter);
    // A disabled button ignores the pointer, so its label keeps the normal colour.
    QCOMPARE(checkLabel->styleSheet(), QStringLiteral("color:#dddddd"));
}

void TestKitButtons::textIconButtonBackground()
{
    ITextIconButton button(1, "Open", kIcon, kHover, kChecked, QSize(140, 30), false,
                           Qt::ToolButtonTextBesideIcon, 10, 0);
    QCOMPARE(button.styleSheet(), QStringLiteral("border:none;"));
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&button, &enter);
    QCOMPARE(button.styleSheet(), QStringLiteral("border:none;")); // no background mode yet

    // The first background colour switches the button to another layout: a smaller icon, side
    // margins of 15, and rounded ends with a radius of half the height of 30.
    button.setBGNormalColor(QColor(10, 20, 30, 40));
    auto *icon = button.findChild<QToolButton *>();
    QCOMPARE(icon->iconSize(), QSize(12, 12));
    QCOMPARE(button.layout()->contentsMargins(), QMargins(15, 0, 15, 0));
    QCOMPARE(button.styleSheet(),
             QStringLiteral("background-color:rgba(10,20,30,40);border-radius:15px;"));
    // Setting the hover colour alone is not enough to show it; the Enter event that follows
    // applies it. A colour given without alpha is written as 255.
    button.setBGHoverColor(QColor(1, 2, 3));
    QApplication::sendEvent(&button, &enter);
    QCOMPARE(button.styleSheet(),
             QStringLiteral("background-color:rgba(1,2,3,255);border-radius:15px;"));
}

void TestKitButtons::textIconButtonWidth()
{
    ITextIconButton shortText(1, "A", kIcon, kHover, kChecked, QSize(140, 30), false,
                              Qt::ToolButtonTextBesideIcon, 10, 0);
    auto *icon = shortText.findChild<QToolButton *>();
    QCOMPARE(icon->iconSize(), QSize(26, 26));
    // A caption that fits leaves the requested width alone, so 140 acts as a minimum.
    QCOMPARE(shortText.width(), 140);

    const QString text = QStringLiteral("A caption that is far wider than the button");
    ITextIconButton longText(1, text, kIcon, kHover, kChecked, QSize(140, 30), false,
                             Qt::ToolButtonTextBesideIcon, 10, 0);
    const int textWidth = QFontMetrics(uiFont(12, 50)).horizontalAdvance(text);
    const int iconWidth = longText.findChild<QToolButton *>()->width();
    // The 10 is the spacing passed to the constructor. The icon's width is read from the button
    // itself, because it depends on the height and not on the caption.
    QCOMPARE(longText.width(), textWidth + 10 + iconWidth);
    QCOMPARE(longText.height(), 30);
}

void TestKitButtons::colorButtonSelectionRing()
{
    // 30x30 at scale 1: c = 2, swatch inset by 4, ring from radius 13 to 15.
    IIColorButton button(1, QColor(0, 0, 255), true, QSize(30, 30));
    // Renders the button anew on each call, so every check sees the state at that moment.
    auto alphaAt = [&](int x, int y) { return button.grab().toImage().pixelColor(x, y).alpha(); };
    const int ringX = 15 + 14; // on the ring, right of the centre
    // The swatch has radius 15 - 4 = 11 and the ring starts at 13, so a point 12 from the centre
    // falls between them.
    const int gapX = 15 + 12; // between swatch and ring
    QCOMPARE(alphaAt(ringX, 15), 0);
    QTest::mouseClick(&button, Qt::LeftButton);
    QVERIFY(button.selectState());
    QVERIFY(alphaAt(ringX, 15) > 200);
    QVERIFY(alphaAt(gapX, 15) < 40); // antialiasing only
    // The ring must leave the colour in the middle untouched.
    QCOMPARE(button.grab().toImage().pixelColor(15, 15), QColor(0, 0, 255));
    button.setSelectState(false);
    // The selection and the checked state are one: clearing the first has to clear the second, and
    // the ring disappears with them.
    QVERIFY(!button.isChecked());
    QCOMPARE(alphaAt(ringX, 15), 0);
}

QTEST_MAIN(TestKitButtons)
#include "tst_kitbuttons.moc"
