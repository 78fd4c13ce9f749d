/*
 * Builds the scanner page's two button strips: a column of colour and scan modes, and a pop-up
 * that picks the scan type. In both, a button's id is also the value kept in the settings, so the
 * stored settings decide which buttons start checked. The pop-up's buttons write the choice
 * straight to the settings, where the page's capture code reads it. The pop-up also works out its
 * place from the page's buttons each time it is shown.
 */
#include "customui/scanner/iscannerbars.h"

#include "customui/components/ipagehost.h"
#include "customui/hostpages.h"
#include "customui/scanner/iscanner.h"
#include "kit/iglobals_ui.h"
#include "kit/iitoolbutton.h"
#include "kit/itexticonbutton.h"
#include "service/iconfigureservice.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Row order is the order in the column. Ids 0 to 3 go to the colour group, ids from 4 up to the
// scan mode group.
struct ModeButton
{
    // Unique across both groups, because setButtonChecked() is given the id alone.
    int id;
    const char *tooltip;
    const char *icon; // under :/scanner2/scanner2/, "1.svg" normal, "2.svg" checked
    // A false value only hides the button: it is still created and joins its group and the layout.
    bool shown;
};

// clang-format off
const ModeButton kModeButtons[] = {
    {0, QT_TRANSLATE_NOOP("IScannerLeftBar", "Color Mode"),       "colorful",       true},
    {1, QT_TRANSLATE_NOOP("IScannerLeftBar", "Stamp Mode"),       "stamp",          true},
    {2, QT_TRANSLATE_NOOP("IScannerLeftBar", "B&W Mode"),         "BW",             true},
    {3, QT_TRANSLATE_NOOP("IScannerLeftBar", "Gray Mode"),        "gray",           true},
    {4, QT_TRANSLATE_NOOP("IScannerLeftBar", "Document Mode"),    "document",       false},
    {5, QT_TRANSLATE_NOOP("IScannerLeftBar", "Book Mode"),        "book",           true},
    {6, QT_TRANSLATE_NOOP("IScannerLeftBar", "Manual Mode"),      "selected",       true},
    {7, QT_TRANSLATE_NOOP("IScannerLeftBar", "Certificate Mode"), "identification", false},
    {8, QT_TRANSLATE_NOOP("IScannerLeftBar", "Original Mode"),    "original",       false},
};
// clang-format on

} // namespace

// ---- mode column -------------------------------------------------------------------------

IScannerLeftBar::IScannerLeftBar(IKitApplication *app, QWidget *parent)
    : IBaseFrame(parent)
{
    m_app = app;
    CreateUI();
    // Needs the fixed width CreateUI() has just set: a width of 50 gives a radius of 25.
    setRadiusRounded(width() / 2.0);
    setBackgroundColor2(QColor(44, 48, 61, 204));
}

void IScannerLeftBar::CreateUI()
{
    const double s = IGSQUARERATE;
    setFixedWidth(int(50 * s));
    auto *colours = new QButtonGroup(this);
    auto *modes = new QButtonGroup(this);
    colours->setExclusive(true);
    modes->setExclusive(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, int(30 * s), 0, int(30 * s));
    layout->setSpacing(int(16 * s));
    for (const ModeButton &m : kModeButtons) {
        const QString base = QStringLiteral(":/scanner2/scanner2/") + QLatin1String(m.icon);
        IIToolButton *b
            = CreateButton2(m.id, tr(m.tooltip), base + QStringLiteral("1.svg"),
                            base + QStringLiteral("2.svg"), QSize(50, 30), true, 1, this);
        b->setVisible(m.shown);
        (m.id < 4 ? colours : modes)->addButton(b, m.id);
        // The line between colours and modes hangs on the row with id 4, though that button is
        // hidden; without the row there would be no line.
        if (m.id == 4) {
            QWidget *line = createSeparatorLine(1, QColor(204, 204, 204, 77), this);
            line->setFixedWidth(int(20 * s));
            layout->addWidget(line, 0, Qt::AlignCenter);
        }
        layout->addWidget(b, 0, Qt::AlignCenter);
    }
    // Two calls, since each exclusive group keeps its own checked button.
    setButtonChecked(appSettings().scannerColorMode, true);
    setButtonChecked(appSettings().scannerMode, true);
}

// ---- scan-type pop-up --------------------------------------------------------------------

IScannerPopupbar::IScannerPopupbar(IKitApplication *app, QWidget *parent)
    : IBaseFrame(parent)
{
    m_app = app;
    CreateUI();
    setRadiusRounded(height() / 2.0);
    setBackgroundColor2(QColor(0, 5, 22, 178));
}

void IScannerPopupbar::CreateUI()
{
    const double s = IGSQUARERATE;
    setFixedHeight(int(50 * s));
    const QString texts[] = { tr("Manual Scan"), tr("Auto Scan"), tr("Continuous Scan") };
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(int(30 * s), 0, int(30 * s), 0);
    layout->setSpacing(int(15 * s));
    // The scan types are consecutive, 9 to 11, so id 10 takes texts[1], "Auto Scan". A new type
    // needs a text too.
    for (int id = SCANNER_TYPE_MANUAL; id <= SCANNER_TYPE_CONTINUOUS; ++id) {
        IIToolButton *b = CreateButton(
            id, texts[id - SCANNER_TYPE_MANUAL], QStringLiteral(":/doccamera/doccamera/radio1.svg"),
            QStringLiteral(":/doccamera/doccamera/radio2.svg"),
            QStringLiteral(":/doccamera/doccamera/radio3.svg"), QSize(1, 24), true,
            Qt::ToolButtonTextBesideIcon, 8, 0, this);
        if (auto *radio = qobject_cast<ITextIconButton *>(b)) {
            radio->setNormalColor(QColor(176, 176, 176));
            radio->setHoverColor(Qt::white);
            radio->setCheckedColor(Qt::white);
        }
        // The id is captured by value, as the loop variable is gone when the click comes.
        connect(b, &IIToolButton::sgButtonClick, this, [id](bool, QVariant) {
            IConfigureService::instance()->set(&ISettings::scannerType, id);
        });
        m_group->addButton(b, id);
        layout->addWidget(b, 0, Qt::AlignCenter);
    }
    // button() gives null for a stored type outside the group; then no radio button starts
    // checked.
    if (QAbstractButton *checked = m_group->button(appSettings().scannerType))
        checked->setChecked(true);
    adjustSize();
}

void IScannerPopupbar::setFrameVisible(const bool &visible)
{
    if (!visible) {
        IBaseFrame::setFrameVisible(false);
        return;
    }
    IPageHost *host = IPageHost::of(m_app);
    IScanner *page = scannerOf(host);
    // Falls back on the parent when the host gives no page; with neither, the pop-up is shown
    // where it last was.
    if (!page)
        page = qobject_cast<IScanner *>(parentWidget());
    auto place = [this, page] {
        if (!page || !parentWidget())
            return;
        adjustSize();
        const QPoint p = parentWidget()->mapFromGlobal(page->buttonGlobslPos(2));
        // Centred 25 scaled pixels right of the button's position, with its bottom edge there. At
        // scale 1, a button at x 400 and a width of 300 give a left edge of 275.
        move(p.x() + int(25 * IGSQUARERATE) - width() / 2, p.y() - height());
    };
    place();
    raise();
    IBaseFrame::setFrameVisible(true);
    place(); // the radio buttons widen themselves to their text once shown
}
