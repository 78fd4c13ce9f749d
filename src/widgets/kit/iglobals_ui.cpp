// Fonts, colours and ready-styled widgets of the globals header. GUI thread.

#include "kit/iglobals_ui.h"

#include "app/ilogcategories.h"

#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QDesktopServices>
#include <QDesktopWidget>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QUrl>

// Dividing 96 by the desktop's dpi cancels the growth that Qt gives point sizes at higher dpi, so
// the interface rate alone sets the scale. At rate 1.5 a design size of 12 gives 18 at 96 dpi and
// 9 at 192 dpi. The result is cut, not rounded, so changing the type of the arithmetic can move a
// size that lies on a whole number by one. dpiX must not be zero.
int uiPointSize(int size, int dpiX)
{
    // The factor is rounded to float and multiplied in float, then scaled in double.
    const float factor = float(96.0 / dpiX);
    return int(double(float(size) * factor) * IGSQUARERATE);
}

QFont uiFont(int size, int weight)
{
    // Family and point size depend on the language and the desktop's dpi at the time of the call,
    // so a font made earlier does not follow a later change. weight is on Qt 5's 0 to 99 scale,
    // where 50 is normal and 75 is bold. QApplication must exist before the first call.
    QFont font(isSimplifiedChinese() ? QStringLiteral("PingFang SC") : QStringLiteral("Arial"));
    font.setPointSize(uiPointSize(size, QApplication::desktop()->logicalDpiX()));
    font.setWeight(weight);
    font.setItalic(false);
    return font;
}

QColor accentColor()
{
    // Read at the time of the call: a style sheet built with this colour keeps it until it is
    // built again.
    return isSimplifiedChinese() ? QColor(246, 170, 0) : QColor(255, 52, 56);
}

QString fontHtml(const QString &text, const QFont &font, const QColor &color)
{
    // The point size is written as a pixel size. text goes in last, so a "%1" inside it is left
    // alone, and it goes in as HTML, so tags in it take effect.
    return QStringLiteral("<font style = 'font-family:%1; font-size:%2px; color:%3;'>%4</font>")
        .arg(font.family())
        .arg(font.pointSize())
        .arg(color.name())
        .arg(text);
}

QString tooltipHtml(const QString &text)
{
    // fontHtml takes over just the family and size of the font; the weight given here does not
    // reach the HTML.
    return fontHtml(text, uiFont(15, 50), QColor(87, 118, 118));
}

QString scrollBarStyle()
{
    // The lower limit of 4 keeps the handle wide enough to grab at small rates: 0.4 gives 3,
    // raised to 4. Half of it as radius makes the ends round: at 1.5 it is 12 thick with radius 6.
    const int thick = qMax(4, int(8 * IGSQUARERATE));
    return QStringLiteral(
               "QScrollBar:vertical {   border: none;   background: transparent;   width: %1px;"
               "   margin: 0px;} "
               "QScrollBar:horizontal {   border: none;   background: transparent;   height: %1px;"
               "   margin: 0px;} "
               "QScrollBar::handle {   background: rgba(0, 0, 0, 30%);   border-radius: %2px;} "
               "QScrollBar::handle:vertical {   min-height: 20px;} "
               "QScrollBar::handle:horizontal {   min-width: 20px;} "
               "QScrollBar::handle:hover {   background: rgba(0, 0, 0, 50%);} "
               "QScrollBar::add-line, QScrollBar::sub-line {   background: transparent;"
               "   border: none;   width: 0px;   height: 0px;} "
               "QScrollBar::add-page, QScrollBar::sub-page {   background: transparent;}")
        .arg(thick)
        .arg(thick / 2);
}

QComboBox *createComboBox(const QStringList &items, int height, const QFont &boxFont,
                          int itemHeight, const QFont &listFont, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->addItems(items);
    // A view of its own lets the drop-down list have a font apart from the box's. setView hands
    // its ownership to the box.
    auto *view = new QListView;
    view->setFont(listFont);
    box->setView(view);
    box->setFont(boxFont);
    const double sq = IGSQUARERATE;
    // The places are numbered in the order of the args below, not in the order they appear in the
    // text. The products go in unrounded, so a height of 25 at rate 1.25 is written as 31.25px.
    box->setStyleSheet(
        QStringLiteral(
            "QComboBox {   border: %1px solid rgb(204,204,204);   border-radius: %3px;   "
            "padding: %1px %2px %1px %2px;   height: %5px;   color: rgb(100,100,100);} "
            "QComboBox QAbstractItemView::item {   height: %6px;} "
            "QComboBox::drop-down {   subcontrol-origin: padding;   subcontrol-position: top "
            "right;   width: %4px;   color: rgb(100,100,100);   border-left-width: %1px;   "
            "border-left-color: rgb(204,204,204);   border-left-style: solid;   "
            "border-top-right-radius: %3px;   border-bottom-right-radius: %3px;} "
            "QComboBox::down-arrow {   width: %7px;   height: %7px;   image: "
            "url(:/ui/ui/downArrow.svg);} ")
            .arg(sq)
            .arg(2 * sq)
            .arg(3 * sq)
            .arg(30 * sq)
            .arg(height * sq)
            .arg(itemHeight * sq)
            .arg(20 * sq)
        + scrollBarStyle());
    return box;
}

QComboBox *createIconComboBox(const QStringList &items, const QStringList &icons, int height,
                              const QFont &boxFont, int itemHeight, const QFont &listFont,
                              QWidget *parent)
{
    // Created without items, because each has to be added together with its icon. Items beyond the
    // end of icons get a null icon, and surplus icons are ignored.
    QComboBox *box = createComboBox(QStringList(), height, boxFont, itemHeight, listFont, parent);
    for (int i = 0; i < items.size(); ++i)
        box->addItem(i < icons.size() ? QIcon(icons.at(i)) : QIcon(), items.at(i));
    return box;
}

QLabel *createColorLabel(const QString &text, const QColor &color, QWidget *parent)
{
    return createColorLabel(text, color, uiFont(12, QFont::Normal), parent);
}

QLabel *createColorLabel(const QString &text, const QColor &color, const QFont &font,
                         QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    // name() writes "#rrggbb" and drops the alpha, so a half-transparent colour comes out solid.
    label->setStyleSheet(
        QStringLiteral("color:%1;background-color:transparent;").arg(color.name()));
    return label;
}

QLabel *createBlackLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(uiFont(12, QFont::Normal));
    label->setStyleSheet(QStringLiteral("color:black;background-color:transparent;"));
    return label;
}

QLineEdit *createLineEdit(const QString &text, QWidget *parent)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setFont(uiFont(12, QFont::Normal));
    edit->setStyleSheet(QStringLiteral("border:none;border-radius:%1px;").arg(4 * IGSQUARERATE));
    return edit;
}

QLineEdit *createLineEdit(const QString &text, const QColor &textColor, const QColor &borderColor,
                          const QColor &backgroundColor, QWidget *parent)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setFont(uiFont(12, QFont::Normal));
    // The radius scales with the rate while the border stays one pixel wide. All three colours
    // lose their alpha through name(), so Qt::transparent as a background would come out black.
    edit->setStyleSheet(
        QStringLiteral("color:%1;border:1px solid %2;background-color:%3;border-radius:%4px;")
            .arg(textColor.name())
            .arg(borderColor.name())
            .arg(backgroundColor.name())
            .arg(4 * IGSQUARERATE));
    return edit;
}

QProgressBar *createProgressBar(Qt::Orientation orientation, int thickness, const QColor &chunk,
                                const QColor &background, QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    // Cut to whole pixels, and the radius is half of that: a thickness of 5 at rate 1.5 gives 7
    // with radius 3. Just the side across the bar is fixed; its length is left to the layout.
    const int t = int(thickness * IGSQUARERATE);
    bar->setOrientation(orientation);
    if (orientation == Qt::Horizontal)
        bar->setFixedHeight(t);
    else
        bar->setFixedWidth(t);
    bar->setStyleSheet(QStringLiteral("QProgressBar {border:none;border-radius:%1px;"
                                      "background-color:%3;}QProgressBar::chunk "
                                      "{border-radius:%1px;background-color:%2;}")
                           .arg(t / 2)
                           .arg(chunk.name())
                           .arg(background.name()));
    return bar;
}

QWidget *createSeparatorLine(int height, const QColor &color, QWidget *parent)
{
    auto *line = new QLabel(parent);
    line->setFixedHeight(int(height * IGSQUARERATE));
    // setFixedHeight has already resized the label, so height() below is the scaled height: 2 at
    // rate 1.5 gives 3 and a radius of 1. Unlike the labels, the line keeps the alpha of its
    // colour.
    line->setStyleSheet(
        QStringLiteral("border:none;background-color:rgba(%1,%2,%3,%4);border-radius:%5")
            .arg(color.red())
            .arg(color.green())
            .arg(color.blue())
            .arg(color.alpha())
            .arg(line->height() / 2));
    return line;
}

QPixmap loadLocalPixmap(const QString &path, const QSize &size)
{
    // A null image becomes a null pixmap, so a failed load passes straight through.
    return QPixmap::fromImage(loadLocalImage(path, size));
}

bool openUrl(const QString &path)
{
    if (path.isEmpty()) {
        qCDebug(lcShell) << "openUrl is empty.";
        return false;
    }
    // path is taken as a file name even when it looks like a web address. True means the request
    // was handed to the system, not that the application managed to open the file.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
