/*
 * Builds the kit's tool buttons in ten styles, one constructor for each look. Apart from the bare
 * first style, they scale a design size by IGSQUARERATE and set up text, icons or one of the
 * style-sheet templates below, so hover, pressed and checked looks come from Qt without any
 * painting here. Every constructor ends in connectClick, which turns clicked into sgButtonClick
 * with the button's id. The bar styles also measure the checked icon to choose a tile it stands
 * out against.
 */
#include "iitoolbutton.h"

#include "kit/iglobals_ui.h"
#include "kitresources.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QLabel>

namespace {

// clang-format off
const char *const kRoundedTextQss = "QToolButton{border:none;%1; background-color:%2;color:#dddddd;}QToolButton:hover{color:#7d8a99;}QToolButton:pressed{color:#ed840f;}";
// When several states match, the later rule wins. Checked stands last, so a checked button keeps
// image %3 under the mouse and even while disabled.
const char *const kImageCheckableQss = "QToolButton{border:none;background-color:transparent;image: url(%1);padding:%4px;}QToolButton:hover{image: url(%2);}QToolButton:pressed{image: url(%3);}QToolButton:disabled{image: url(%2);}QToolButton:checked{image: url(%3);}";
const char *const kImageQss = "QToolButton{border:none;background-color:transparent;image: url(%1);padding:%4px;}QToolButton:hover{image: url(%2);}QToolButton:disabled{image: url(%2);}QToolButton:pressed{image: url(%3);}";
// %1 takes a finished fragment from RadiusTypeQss, which may lack its closing semicolon; the
// template supplies it.
const char *const kTabQss = "QToolButton{border:none;%1;padding:%2px;color:#ffffff;background-color:#435364;}QToolButton:hover{background-color:#556476;}QToolButton:pressed{background-color:#ed840f;}QToolButton:checked{background-color:#ed840f;}";
const char *const kGradientCheckableQss = "QToolButton{border:none;background-color:transparent;image: url(%1);border-radius:%2px;padding:%5px;}QToolButton:hover{background-color:%3;border:1px solid black;}QToolButton:pressed{background-color:%4;border:1px solid black;}QToolButton:checked{background-color:%4;border:1px solid black;}";
const char *const kGradientQss = "QToolButton{border:none;background-color:transparent;image: url(%1);border-radius:%2px;padding:%5px;}QToolButton:hover{background-color:%3;border:1px solid black;}QToolButton:pressed{background-color:%4;border:1px solid black;}";
const char *const kTwoIconCheckableQss = "QToolButton{border:none;background-color:%1;image: url(%3);border-radius:%5px;padding:%6px;}QToolButton:hover{background-color:%2;image: url(%3);}QToolButton:pressed{background-color:%2;image: url(%4);}QToolButton:checked{background-color:%2;image: url(%4);}";
const char *const kTwoIconQss = "QToolButton{border:none;background-color:%1;image: url(%3);border-radius:%5px;padding:%6px;}QToolButton:hover{background-color:%2;image: url(%3);}QToolButton:pressed{background-color:%2;image: url(%4);}";
const char *const kIconTextQss = "QToolButton{border:none;color:%1}";
// The transparent bottom border at rest is as wide as the accent bar of the checked state, so the
// icon doesn't jump when the button is checked.
const char *const kBottomBarQss = "QToolButton{border:none;background-color:transparent;image:url(%1);padding:%2px;border-bottom:%5px solid transparent;}QToolButton:hover{background-color:%3;}QToolButton:pressed{background-color:%7;image: url(%4);}QToolButton:checked{background-color:%7;image: url(%4); border-bottom:%5px solid %6;}";
// As in the bottom bar, a transparent border holds the place of the accent bar. Hover already
// shows the checked icon and tile, so the bar alone tells a checked button from a hovered one.
const char *const kLeftBarQss = "QToolButton{border:none;background-color:transparent;image:url(%1);margin:%2px;border-left:%4px solid transparent;border-radius:%7px;}QToolButton:hover{background-color:%6;image: url(%3);}QToolButton:checked{background-color:%6;image: url(%3); border-left:%4px solid %5;}";
const char *const kBarlessQss = "QToolButton{border:none;background-color:transparent;image: url(%1);padding:%2px;}QToolButton:hover{background-color:%3;}QToolButton:pressed{background-color:%3;image: url(%4);}";
const char *const kColourTextQss = "QToolButton{border:none;color:%1;background-color:%2;%5}QToolButton:hover{color:%3;background-color:%4;}QToolButton:disabled{color:%6;background-color:%7;}";
// The order of the rules matters: checked comes after hover, so a checked button doesn't change
// under the mouse, and disabled comes last, so it overrides both.
const char *const kColourTextCheckableQss = "QToolButton{border:none;color:%1;background-color:%2;%7}QToolButton:hover{color:%5;background-color:%6;}QToolButton:checked{color:%3;background-color:%4;}QToolButton:disabled{color:%8;background-color:%9;}";
// border-image stretches the icon over the whole child button.
const char *const kCompositeIconQss = "QToolButton{border:none;border-image:url(%1);}QToolButton:disabled{border-image:url(%2);}";
const char *const kCompositeLabelQss = "QLabel{color:%1;}QLabel:disabled{color:%2;}";
const char *const kCompositeQss = "QToolButton{background:transparent;}";
// clang-format on

// Mean lightness (0..255) of an icon's opaque pixels; 255 for an icon that draws nothing.
int iconLightness(const QString &path)
{
    // Called here as well as in connectClick, because style 8 measures its icon while building the
    // style sheet, before connectClick runs. An icon that can't be drawn at this point would stay
    // in the cache as 255.
    initKitResources();
    // Lives as long as the program, keyed by path, so each icon is rendered once and a file
    // changed later under the same path isn't measured again. There is no lock: GUI thread only.
    static QHash<QString, int> known;
    const auto it = known.constFind(path);
    if (it != known.constEnd())
        return *it;
    // ARGB32 stores colours not multiplied by alpha, so half-clear pixels don't count as darker
    // than they are, and its four bytes per pixel are what the QRgb cast below needs.
    const QImage image
        = QIcon(path).pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    qint64 sum = 0, weight = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int a = qAlpha(line[x]);
            // Weighted by alpha, so clear pixels don't count and soft edges count little. One
            // opaque black pixel and one white pixel of alpha 85 give 255 * 85 / 340 = 63, a dark
            // icon.
            sum += qint64(qGray(line[x])) * a;
            weight += a;
        }
    }
    // Without this case an icon that draws nothing would divide by zero. With 255 it counts as
    // light and gets the faint tile.
    const int lightness = weight > 0 ? int(sum / weight) : 255;
    known.insert(path, lightness);
    return lightness;
}

// Behind the checked icon of a dark bar: a light tile under a dark icon, a faint one under a
// light icon, so the checked tool stands out either way.
QString checkedTile(const QString &checkedIcon)
{
    return iconLightness(checkedIcon) < 128 ? QStringLiteral("#e4e7ec")
                                            : QStringLiteral("rgba(255,255,255,46)");
}

} // namespace

// Keeps the alpha, as an integer from 0 to 255, which QColor::name() would drop; the faded
// disabled colours of style 9 depend on that.
QString colorToRgba(const QColor &color)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

QSize IIToolButton::scaledSize(const QSize &designSize)
{
    // Cuts each side to whole pixels: 25 at rate 1.25 is 31.25 and becomes 31.
    return QSize(int(designSize.width() * IGSQUARERATE), int(designSize.height() * IGSQUARERATE));
}

int IIToolButton::scaled(double n)
{
    return int(n * IGSQUARERATE);
}

// To be called once per button, since a second connection would emit sgButtonClick twice for a
// click. The id is read when the click comes. A button that isn't checkable reports checked as
// false.
void IIToolButton::connectClick()
{
    initKitResources();
    connect(this, &QToolButton::clicked, this,
            [this](bool checked) { emit sgButtonClick(checked, m_id); });
}

void IIToolButton::setKitToolTip(const QString &text)
{
    setToolTip(tooltipHtml(text));
}

// Returns declarations for use inside a rule, with radius put into every %1 of the chosen text.
// radius is in final pixels, so callers scale it first. The fragments for several corners end
// without a semicolon, which the template must add if something follows. An unknown type gives an
// empty string and so square corners.
QString IIToolButton::RadiusTypeQss(IIToolButton::RadiusType type, int radius)
{
    QString qss;
    switch (type) {
    case AllCorners:
        qss = QStringLiteral("border-top-left-radius:%1px;border-bottom-left-radius:%1;"
                             "border-top-right-radius:%1px;border-bottom-right-radius:%1");
        break;
    case LeftCorners:
        qss = QStringLiteral("border-top-left-radius:%1px;border-bottom-left-radius:%1");
        break;
    case RightCorners:
        qss = QStringLiteral("border-top-right-radius:%1px;border-bottom-right-radius:%1");
        break;
    case TopCorners:
        qss = QStringLiteral("border-top-left-radius:%1px;border-top-right-radius:%1");
        break;
    case BottomCorners:
        qss = QStringLiteral("border-bottom-left-radius:%1px;border-bottom-right-radius:%1");
        break;
    case TopLeftCorner:
        qss = QStringLiteral("border-top-left-radius:%1px;");
        break;
    case TopRightCorner:
        qss = QStringLiteral("border-top-right-radius:%1px;");
        break;
    case BottomLeftCorner:
        qss = QStringLiteral("border-bottom-left-radius:%1px;");
        break;
    case BottomRightCorner:
        qss = QStringLiteral("border-bottom-right-radius:%1px;");
        break;
    default:
        return QString();
    }
    return qss.arg(radius);
}

// Style 1
IIToolButton::IIToolButton(QVariant id, QWidget *parent)
    : QToolButton(parent)
    , m_id(id)
{
    // Sets neither size nor look and leaves both to the caller or a subclass; IIColorButton paints
    // itself on top of this style.
    connectClick();
}

// Style 2
IIToolButton::IIToolButton(QVariant id, const QString &text, QSize size, QColor background,
                           int radius, QWidget *parent)
    : QToolButton(parent)
    , m_checkable(false)
    , m_imageMode(false)
    , m_size(scaledSize(size))
    , m_text(text)
    , m_id(id)
{
    setFixedSize(m_size);
    setText(text);
    setFont(uiFont(12, 75));
    // The corner text must be complete before it goes in: a marker left inside it would be taken
    // for a place and receive the background colour. name() drops the background's alpha.
    setStyleSheet(QString::fromLatin1(kRoundedTextQss)
                      .arg(RadiusTypeQss(AllCorners, scaled(radius)))
                      .arg(background.name()));
    connectClick();
}

// Style 3
IIToolButton::IIToolButton(QVariant id, const QString &text, const QString &normalImage,
                           const QString &hoverImage, const QString &pressedImage, QSize size,
                           bool checkable, bool imageMode, QWidget *parent)
    : QToolButton(parent)
    , m_checkable(checkable)
    , m_imageMode(imageMode)
    , m_size(scaledSize(size))
    , m_text(text)
    , m_icon(normalImage)
    , m_hoverIcon(hoverImage)
    , m_checkedIcon(pressedImage)
    , m_id(id)
{
    setCheckable(checkable);
    setFixedSize(m_size);
    // In image mode the style sheet draws the picture and the text becomes the tool tip. Otherwise
    // the text stands beside a square icon as high as the button, and the hover and pressed images
    // are kept in their fields without being shown.
    if (imageMode) {
        // Both templates number their places alike, so one chain of args fills either. Keep the
        // numbering in step when changing one of them.
        setStyleSheet(QString::fromLatin1(checkable ? kImageCheckableQss : kImageQss)
                          .arg(normalImage)
                          .arg(hoverImage)
                          .arg(pressedImage)
                          .arg(0 * IGSQUARERATE));
        setKitToolTip(text);
    } else {
        setText(text);
        setFont(uiFont(12, 50));
        setIcon(QIcon(normalImage));
        setIconSize(QSize(m_size.height(), m_size.height()));
        setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    connectClick();
}

// Style 4
IIToolButton::IIToolButton(QVariant id, const QString &text, QSize size,
                           IIToolButton::RadiusType type, bool checkable, QWidget *parent)
    : QToolButton(parent)
    , m_checkable(checkable)
    , m_size(scaledSize(size))
    , m_text(text)
    , m_id(id)
{
    setCheckable(checkable);
    setFixedSize(m_size);
    setText(text);
    setFont(uiFont(16, 50));
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    // type picks the corners to round, so tabs placed side by side can be rounded at the outer
    // ends of the row alone. The design radius of 8 becomes 12 at rate 1.5.
    setStyleSheet(
        QString::fromLatin1(kTabQss).arg(RadiusTypeQss(type, scaled(8))).arg(0 * IGSQUARERATE));
    connectClick();
}

// Style 5
IIToolButton::IIToolButton(QVariant id, const QString &tooltip, const QString &icon, bool checkable,
                           QSize size, int padding, QWidget *parent)
    : QToolButton(parent)
    , m_checkable(checkable)
    , m_size(scaledSize(size))
    , m_icon(icon)
    , m_id(id)
{
    setCheckable(checkable);
    setFixedSize(m_size);
    // At rest the button has no background; hover shows the shaded gradient, pressed and checked
    // the flat one. The two templates share their numbering and differ in the checked rule.
    setStyleSheet(QString::fromLatin1(checkable ? kGradientCheckableQss : kGradientQss)
                      .arg(icon)
                      .arg(4 * IGSQUARERATE)
                      .arg(shadedGradient)
                      .arg(flatGradient)
                      .arg(padding * IGSQUARERATE));
    setKitToolTip(tooltip);
    connectClick();
}

// Style 6
IIToolButton::IIToolButton(QVariant id, const QString &tooltip, const QString &icon,
                           const QString &checkedIcon, bool checkable, QSize size, int padding,
                           QWidget *parent)
    : QToolButton(parent)
    , m_checkable(checkable)
    , m_size(scaledSize(size))
    , m_icon(icon)
    , m_checkedIcon(checkedIcon)
    , m_id(id)
{
    setCheckable(checkable);
    setFixedSize(m_size);
    // The gradients change places: a checkable button rests on the shaded one and turns flat when
    // hovered or checked, a plain one rests flat and turns shaded. These two args use up %1 and
    // %2, so the next line starts at %3 for both.
    const QString qss = checkable
        ? QString::fromLatin1(kTwoIconCheckableQss).arg(shadedGradient).arg(flatGradient)
        : QString::fromLatin1(kTwoIconQss).arg(flatGradient).arg(shadedGradient);
    setStyleSheet(qss.arg(icon).arg(checkedIcon).arg(2 * IGSQUARERATE).arg(padding * IGSQUARERATE));
    setKitToolTip(tooltip);
    connectClick();
}

// Style 7
IIToolButton::IIToolButton(QVariant id, QString text, QString icon, QSize size,
                           Qt::ToolButtonStyle style, QColor textColor, QWidget *parent)
    : QToolButton(parent)
    , m_size(scaledSize(size))
    , m_icon(icon)
    , m_id(id)
{
    setFont(uiFont(12, 50));
    // These two styles carry a caption and get no fixed size, so the button can grow with its
    // text. Otherwise the button is held to the icon size and the text moves into the tool tip.
    const bool textStyle
        = style == Qt::ToolButtonTextUnderIcon || style == Qt::ToolButtonTextBesideIcon;
    if (style == Qt::ToolButtonTextUnderIcon)
        setText(text);
    else if (style == Qt::ToolButtonTextBesideIcon)
        setText(QStringLiteral("  ") + text);
    setIcon(QIcon(icon));
    setIconSize(m_size);
    setStyleSheet(QString::fromLatin1(kIconTextQss).arg(textColor.name()));
    setToolButtonStyle(style);
    if (!textStyle) {
        setFixedSize(m_size);
        setKitToolTip(text);
    }
    connectClick();
}

// Style 8
IIToolButton::IIToolButton(QVariant id, QString tooltip, QString icon, QString checkedIcon,
                           QSize size, bool checkable, int indicator, QWidget *parent)
    : QToolButton(parent)
    , m_checkable(checkable)
    , m_size(scaledSize(size))
    , m_icon(icon)
    , m_checkedIcon(checkedIcon)
    , m_id(id)
{
    setCheckable(checkable);
    setFixedSize(m_size);
    const QString hoverBackground = QStringLiteral("#131720");
    // For a checkable button indicator must be 0, a bar along the bottom, or 1, a bar on the left.
    // The icon is drawn by the style sheet alone, so with another value nothing would show it. A
    // plain button ignores indicator and has no bar.
    if (checkable && indicator == 0) {
        // The accent colour and the tile are fixed at construction. Lengths go in unrounded: at
        // rate 1.5 the padding is 15px and the bar 4.5px.
        setStyleSheet(QString::fromLatin1(kBottomBarQss)
                          .arg(icon)
                          .arg(10 * IGSQUARERATE)
                          .arg(hoverBackground)
                          .arg(checkedIcon)
                          .arg(3 * IGSQUARERATE)
                          .arg(accentColor().name())
                          .arg(checkedTile(checkedIcon)));
    } else if (checkable && indicator == 1) {
        setStyleSheet(QString::fromLatin1(kLeftBarQss)
                          .arg(icon)
                          .arg(4 * IGSQUARERATE)
                          .arg(checkedIcon)
                          .arg(3 * IGSQUARERATE)
                          .arg(accentColor().name())
                          .arg(checkedTile(checkedIcon))
                          .arg(4 * IGSQUARERATE));
    } else if (!checkable) {
        setStyleSheet(QString::fromLatin1(kBarlessQss)
                          .arg(icon)
                          .arg(10 * IGSQUARERATE)
                          .arg(hoverBackground)
                          .arg(checkedIcon));
    }
    setKitToolTip(tooltip);
    connectClick();
}

// Style 9
IIToolButton::IIToolButton(QVariant id, QString text, QSize size, QColor textColor,
                           QColor background, QColor checkedTextColor, QColor checkedBackground,
                           int radius, QWidget *parent)
    : QToolButton(parent)
    , m_size(scaledSize(size))
    , m_id(id)
{
    const int w = m_size.width();
    const int h = m_size.height();
    // Radius 0 asks for fully round ends: a design height of 30 at rate 1.5 is 45 high with radius
    // 22. Any other radius is used as given, unscaled.
    const int r = radius == 0 ? h / 2 : radius;
    // Hover: the same text on a background a step lighter (a dark button) or darker (a light
    // one), never the faded look of a disabled button.
    const QColor hoverText = textColor;
    // lighter(140) multiplies the HSV value by 1.4, so a grey of 60 becomes 84, while black has
    // value 0 and stays black. darker(112) divides it by 1.12, so 224 becomes 200.
    const QColor hoverBackground
        = background.lightness() < 128 ? background.lighter(140) : background.darker(112);
    // Disabled: faint text on a faint background, unlike either live state.
    QColor disabledText = textColor;
    disabledText.setAlpha(90);
    QColor disabledBackground = background;
    // A third of the original alpha, so an opaque background drops from 255 to 85 and a fully
    // clear one stays clear.
    disabledBackground.setAlpha(background.alpha() / 3);
    // Two transparent checked colours mean a plain button. Give both or neither: with just one set
    // the button becomes checkable, and the transparent one, written by name(), turns black.
    if (checkedTextColor == QColor(Qt::transparent)
        && checkedBackground == QColor(Qt::transparent)) {
        setStyleSheet(QString::fromLatin1(kColourTextQss)
                          .arg(textColor.name())
                          .arg(background.name())
                          .arg(colorToRgba(hoverText))
                          .arg(colorToRgba(hoverBackground))
                          .arg(RadiusTypeQss(AllCorners, r))
                          .arg(colorToRgba(disabledText))
                          .arg(colorToRgba(disabledBackground)));
    } else {
        setCheckable(true);
        setStyleSheet(QString::fromLatin1(kColourTextCheckableQss)
                          .arg(textColor.name())
                          .arg(background.name())
                          .arg(checkedTextColor.name())
                          .arg(checkedBackground.name())
                          .arg(colorToRgba(hoverText))
                          .arg(colorToRgba(hoverBackground))
                          .arg(RadiusTypeQss(AllCorners, r))
                          .arg(colorToRgba(disabledText))
                          .arg(colorToRgba(disabledBackground)));
    }
    // Kit buttons have no mnemonics: "B&W" shows its ampersand.
    setText(QString(text).replace(QLatin1Char('&'), QLatin1String("&&")));
    // Must come before the measuring below, which uses the button's current font.
    setFont(uiFont(12, 50));
    // Measures the text as passed in, since a doubled ampersand is drawn as one: "B&W" counts as
    // three characters, not four.
    const int textWidth = QFontMetrics(font()).horizontalAdvance(text);
    // The added height leaves half of it free on either side, which keeps the text clear of fully
    // round ends. With w 120, h 45 and a text 100 wide the button becomes 145 wide; a short text
    // keeps the design width.
    setFixedSize(qMax(w, textWidth + h), h);
    connectClick();
}

// Style 10
IIToolButton::IIToolButton(QVariant id, QString text, QString icon, QString disabledIcon,
                           QColor textColor, QColor disabledTextColor, QSize size, QWidget *parent)
    : QToolButton(parent)
    , m_size(scaledSize(size))
    , m_id(id)
{
    setFixedSize(m_size);
    const int h = m_size.height();

    // Icon and label are children of this button, so disabling it disables them too, and both
    // switch to their disabled look together.
    auto *iconChild = new QToolButton(this);
    iconChild->setFixedSize(h, h);
    iconChild->setStyleSheet(QString::fromLatin1(kCompositeIconQss).arg(icon).arg(disabledIcon));

    auto *label = new QLabel(text, this);
    label->setFont(uiFont(12, 50));
    label->setStyleSheet(QString::fromLatin1(kCompositeLabelQss)
                             .arg(textColor.name())
                             .arg(disabledTextColor.name()));

    // Icon, gap and label are placed from left to right without margins, so the square icon fills
    // the height of the button.
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(iconChild);
    layout->addSpacing(scaled(10));
    layout->addWidget(label);

    // A parent's style sheet reaches its children, so this rule applies to the icon child as well.
    // The child's own sheet sets just border and border-image, so its icon is still drawn, over a
    // clear background.
    setStyleSheet(QString::fromLatin1(kCompositeQss));
    connectClick();
}
