/*
 * Builds the colour pop-up and keeps the checked swatch and the stored colour in step. Each swatch
 * is filed in m_buttons under its RGBA value, which is how a colour finds its button, and a click
 * brings the colour back as the button's id. A click or a colour accepted in the dialog is stored
 * and then announced with sgChangeColor, while setCurrentColor() has no emit of its own.
 */
#include "board/item/icolorpalette.h"

#include "board/item/iframeicons.h"
#include "kit/icolordialog.h"
#include "kit/iglobals_ui.h"
#include "kit/iicolorbutton.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QToolButton>

IColorPalette::IColorPalette(QWidget *parent)
    : IBaseWidget(parent)
{
    CreateUI();
}

// Meant to run once, from the constructor: Qt does not install a second layout on a widget that
// has one.
void IColorPalette::CreateUI()
{
    // clang-format off
    const struct { const char *name; QColor color; int row, column; } swatches[] = {
        { QT_TR_NOOP("Red"),    QColor(255, 0, 0),     0, 0 },
        { QT_TR_NOOP("Green"),  QColor(0, 255, 0),     0, 1 },
        { QT_TR_NOOP("Yellow"), QColor(255, 255, 0),   0, 2 },
        { QT_TR_NOOP("Pink"),   QColor(255, 0, 255),   0, 3 },
        { QT_TR_NOOP("Cyan"),   QColor(0, 255, 255),   1, 0 },
        { QT_TR_NOOP("Black"),  QColor(0, 0, 0),       1, 1 },
        { QT_TR_NOOP("White"),  QColor(255, 255, 255), 1, 2 },
    };
    // clang-format on
    m_group = new QButtonGroup(this);
    // Checking one swatch unchecks the previous one, so setCurrentColor() needs no uncheck step.
    m_group->setExclusive(true);
    auto *grid = new QGridLayout(this);
    const int gap = int(10 * IGSQUARERATE);
    grid->setContentsMargins(gap, gap, gap, gap);
    grid->setSpacing(gap);
    for (const auto &s : swatches) {
        // The table only marks the names for translation; tr() looks them up here.
        IIColorButton2 *b
            = newColorButton(QVariant(s.color), tr(s.name), s.color, QSize(30, 30), true);
        m_group->addButton(b);
        grid->addWidget(b, s.row, s.column);
    }
    m_more = createToolButton(tr("More"), QStringLiteral(":/visualizer2/visaulizer2/more.svg"),
                              QSize(24, 24));
    grid->addWidget(m_more, 1, 3);
    connect(m_more, &QToolButton::clicked, this, &IColorPalette::onMore);
    adjustSize();
}

IIColorButton2 *IColorPalette::createColorButton2(QVariant id, QString text, QColor color,
                                                  QSize size, bool checkable)
{
    // Created without a parent; adding it to the grid gives it one.
    auto *b = new IIColorButton2(id, color, checkable, size, 0.7);
    b->setToolTip(fontHtml(text, uiFont(15, 50), QColor(87, 118, 118)));
    return b;
}

IIColorButton2 *IColorPalette::newColorButton(QVariant id, QString text, QColor color, QSize size,
                                              bool checkable)
{
    IIColorButton2 *b = createColorButton2(id, text, color, size, checkable);
    // The key includes alpha, so opaque red is filed as 0xffff0000. A second button of the same
    // colour would replace the first in the map.
    m_buttons.insert(id.value<QColor>().rgba(), b);
    connect(b, &IIToolButton::sgButtonClick, this, &IColorPalette::onSwatch);
    return b;
}

IIColorButton2 *IColorPalette::swatch(const QColor &color) const
{
    return qobject_cast<IIColorButton2 *>(m_buttons.value(color.rgba()));
}

void IColorPalette::setCurrentColor(QColor color)
{
    // The swatches are filed as opaque colours: without this, a half-transparent red, 0x80ff0000,
    // would miss the Red swatch.
    color.setAlpha(255);
    IIColorButton2 *b = swatch(color);
    if (!b)
        b = swatch(QColor(255, 0, 0));
    if (b)
        b->setChecked(true);
    // Keeps the requested colour even when Red is checked in its place, so the dialog opens on the
    // real one.
    m_current = color;
}

void IColorPalette::onSwatch(bool, QVariant id)
{
    QColor color;
    if (id.canConvert<QColor>())
        color = id.value<QColor>();
    m_current = color;
    emit sgChangeColor(color);
}

void IColorPalette::onMore()
{
    const QColor chosen = IColorDialog::instance()->getColor(m_current);
    // The dialog returns an invalid colour when it is cancelled; the current one then stays and
    // nothing is emitted.
    if (!chosen.isValid())
        return;
    setCurrentColor(chosen);
    emit sgChangeColor(chosen);
}
