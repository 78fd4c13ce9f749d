/*
 * Builds the two floating bars of the document camera page: a vertical one for the capture area
 * and view tools, and a horizontal pop-up for colour mode and processing options. Each constructor
 * creates its buttons first and sets the corner radius afterwards, because the radius is taken
 * from the finished size. The choices are kept in the buttons' check marks, and the getters read
 * them from there when asked. Buttons are reached by number through button(id), so the ids in the
 * tables and the ids used in the methods must stay in step.
 */
#include "customui/doccamera/idoccameraleftbar.h"

#include "customui/components/ipagehost.h"
#include "customui/doccamera/idoccamera.h"
#include "customui/hostpages.h"
#include "kit/iglobals_ui.h"
#include "kit/iitoolbutton.h"
#include "kit/itexticonbutton.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// The name is appended as it stands, so the caller supplies the extension. The pop-up passes a
// bare stem and adds its own state suffixes.
QString icon(const char *name)
{
    return QStringLiteral(":/doccamera/doccamera/") + QLatin1String(name);
}

} // namespace

// ---- left bar --------------------------------------------------------------------------------

IDoccameraLeftbar::IDoccameraLeftbar(IKitApplication *app, QWidget *parent)
    : IBaseFrame(parent)
{
    m_app = app;
    CreateUI();
    // Half the width gives round ends: at a scale of 1 the bar is 50 wide and the radius 25.
    // CreateUI must have fixed the width by now.
    setRadiusRounded(width() / 2.0);
    setBackgroundColor2(QColor(44, 48, 61, 204));
}

void IDoccameraLeftbar::CreateUI()
{
    const double s = IGSQUARERATE;
    const QSize area(50, 30), tool(24, 24);
    struct AreaButton
    {
        int id;
        QString tip;
        const char *normal, *checked;
    };
    const AreaButton areas[] = {
        { 1, tr("Original image"), "fullselect1.svg", "fullselect2.svg" },
        { 2, tr("Auto edging"), "autoselect1.svg", "autoselect2.svg" },
        { 3, tr("Manual mode"), "select1.svg", "select2.svg" },
    };
    struct ToolButton
    {
        int id;
        QString tip;
        const char *normal, *hover;
    };
    // The order of the rows is the order on screen from top to bottom; the ids only identify the
    // buttons and need not ascend.
    const ToolButton tools[] = {
        { 8, tr("Auto focus"), "focus1.svg", "focus2.svg" },
        { 9, tr("Image calibration"), "focus1.svg", "focus2.svg" },
        { 4, tr("Rotate"), "rotate1.svg", "rotate2.svg" },
        { 5, tr("Zoom in"), "+1.svg", "+2.svg" },
        { 6, tr("Zoom out"), "-1.svg", "-2.svg" },
        { 7, tr("Reset"), "fullscreen1.svg", "fullscreen2.svg" },
    };

    setFixedWidth(int(50 * s));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, int(30 * s), 0, int(30 * s));
    layout->setSpacing(int(20 * s));
    modeGroup.setExclusive(true);
    for (const AreaButton &a : areas) {
        IIToolButton *b
            = CreateButton2(a.id, a.tip, icon(a.normal), icon(a.checked), area, true, 1, this);
        // The group counts from 0 while the buttons count from 1, so "Manual mode" (button 3) is
        // checked as 2, the value doccameraMode() returns.
        modeGroup.addButton(b, a.id - 1);
        layout->addWidget(b, 0, Qt::AlignCenter);
    }
    // Without a checked button the group would report -1 until the first click.
    button(1)->setChecked(true);
    QWidget *line = createSeparatorLine(int(1 * s), QColor(204, 204, 204, 77), this);
    line->setFixedWidth(int(20 * s));
    layout->addWidget(line, 0, Qt::AlignCenter);
    for (const ToolButton &t : tools)
        layout->addWidget(CreateButton(t.id, t.tip, icon(t.normal), icon(t.hover), icon(t.hover),
                                       tool, false, true, this),
                          0, Qt::AlignCenter);
    // Buttons 8 and 9 share the same icons and neighbouring places. A hidden widget takes no room
    // in the layout, so 9 leaves no gap.
    button(9)->setVisible(false);
    // Text recognition of the corrected live frame.
    layout->addWidget(CreateButton2(10, tr("OCR"), QSize(int(40 * s), int(24 * s)), Qt::white,
                                    QColor(255, 255, 255, 30), Qt::transparent, Qt::transparent,
                                    int(4 * s), this),
                      0, Qt::AlignCenter);
    button(10)->setToolTip(tr("Text recognition of the document under the camera"));
    adjustSize();
}

// Any page mode except 2 is treated as Document. In mode 2 the user cannot press the area buttons,
// yet the code still selects button 2.
void IDoccameraLeftbar::switchMode(int pageMode)
{
    const bool document = pageMode != 2;
    for (int id : { 1, 2, 3 })
        setButtonEnable(id, document);
    IIToolButton *b = button(document ? 1 : 2);
    // setChecked() does not emit clicked, so the signal is sent by hand and listeners react as to
    // a real press, even if the button was checked already. click() would not do here, since it
    // ignores a disabled button, which button 2 is in page mode 2.
    b->setChecked(true);
    emit b->clicked(true);
}

int IDoccameraLeftbar::doccameraMode() const
{
    return modeGroup.checkedId();
}

// ---- options pop-up --------------------------------------------------------------------------

IDoccameraPopupbar::IDoccameraPopupbar(IKitApplication *app, QWidget *parent)
    : IBaseFrame(parent)
{
    m_app = app;
    CreateUI();
    setRadiusRounded(height() / 2.0);
    setBackgroundColor2(QColor(0, 5, 22, 178));
}

void IDoccameraPopupbar::CreateUI()
{
    const double s = IGSQUARERATE;
    const QString texts[] = { tr("Color"),
                              tr("Stamp"),
                              tr("Black and white"),
                              tr("Grayscale"),
                              tr("Remove black borders"),
                              tr("Remove background color"),
                              tr("Barcode&QR code") };
    setFixedHeight(int(50 * s));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(int(30 * s), 0, int(30 * s), 0);
    layout->setSpacing(int(15 * s));
    colorGroup.setExclusive(true);
    // The id is also the index into texts, so both must keep the same order: 0 to 3 are the colour
    // modes, 4 to 6 the independent options.
    for (int id = 0; id < 7; ++id) {
        const char *kind = id < 4 ? "radio" : "checkbox";
        const QString base = icon(kind);
        IIToolButton *b
            = CreateButton(id, texts[id], base + QStringLiteral("1.svg"),
                           base + QStringLiteral("2.svg"), base + QStringLiteral("3.svg"),
                           QSize(1, 24), true, Qt::ToolButtonTextBesideIcon, 8, 16, this);
        // The text colours can be set only on this button type; another type would keep its own.
        if (auto *t = qobject_cast<ITextIconButton *>(b)) {
            t->setNormalColor(QColor(176, 176, 176));
            t->setHoverColor(Qt::white);
            t->setCheckedColor(Qt::white);
        }
        // Only the colour modes exclude each other. Their group id equals the button id, so
        // colorMode() returns 0 to 3.
        if (id < 4)
            colorGroup.addButton(b, id);
        layout->addWidget(b, 0, Qt::AlignCenter);
    }
    button(0)->setChecked(true);
    adjustSize();
}

void IDoccameraPopupbar::setFrameVisible(const bool &visible, int pageMode)
{
    if (visible) {
        // Must come before the move: it may hide button 6 and shrink the bar, and the position is
        // worked out from the resulting width and height.
        switchMode(pageMode);
        IPageHost *host = IPageHost::of(m_app);
        IDoccamera *page = doccameraOf(host);
        // Without a page or a parent the bar still appears, at the position it had before.
        if (page && parentWidget()) {
            // Centred over the button, ending at its top edge.
            const QPoint p = parentWidget()->mapFromGlobal(page->buttonGlobslPos(5));
            // With the button's left edge at 300, a button 40 wide and a bar 400 wide, the bar
            // starts at 300 + 20 - 200 = 120.
            const int half = page->button(5) ? page->button(5)->width() / 2 : 0;
            move(p.x() + half - width() / 2, p.y() - height());
        }
        // Brings the bar in front of sibling widgets it may overlap.
        raise();
    }
    IBaseFrame::setFrameVisible(visible);
}

void IDoccameraPopupbar::switchMode(int pageMode)
{
    button(6)->setVisible(pageMode == 1);
    adjustSize();
}

int IDoccameraPopupbar::colorMode() const
{
    return colorGroup.checkedId();
}

bool IDoccameraPopupbar::hasRemoveBlackBorder()
{
    return isChecked(4);
}

bool IDoccameraPopupbar::hasRemoveGrayBottom()
{
    return isChecked(5);
}

bool IDoccameraPopupbar::hasBarcodeIdentify()
{
    return isChecked(6);
}
