/*
 * Carries values between the pen panels' controls, IConfigureService and the board. The
 * constructors build the widgets first, because restoring a stored value needs the sliders and
 * buttons to exist. After that a click or slider move reaches a slot that passes the value on.
 * Showing goes through IPenFrame::setFrameVisible, which places the panel and calls aboutToShow,
 * so a subclass can bring the board or its preview up to date before the panel appears.
 */
#include "customui/visualizer/ipenframes.h"

#include "board/iboardservice.h"
#include "customui/components/ipagehost.h"
#include "customui/components/islider.h"
#include "customui/hostpages.h"
#include "customui/visualizer/iboardtoolbar.h"
#include "customui/visualizer/ivisualizer.h"
#include "kit/icolordialog.h"
#include "kit/iglobals_ui.h"
#include "kit/iicolorbutton.h"
#include "kit/iitoolbutton.h"
#include "service/iconfigureservice.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

namespace {

// The scaled margin is cut to a whole number, so a rate of 1.25 gives 12. The layout is installed
// on the panel, and a QWidget takes just one, so call this once per panel.
QHBoxLayout *panelLayout(QWidget *panel)
{
    auto *layout = new QHBoxLayout(panel);
    const int m = int(10 * IGSQUARERATE);
    layout->setContentsMargins(m, m, m, m);
    layout->setSpacing(m);
    return layout;
}

// The slider of the transparency and eraser panels: white handle and filled part.
ICustomSlider *panelSlider(QWidget *parent)
{
    auto *slider = new ICustomSlider(Qt::Horizontal, 1, parent);
    slider->setCustomStyle(2, 12, 5, Qt::white, QColor("#888888"), false);
    return slider;
}

} // namespace

IPenFrame::IPenFrame(IKitApplication *app, QVariant buttonId, int offset, QWidget *parent)
    : IBaseFrame(parent)
    , m_buttonId(std::move(buttonId))
    , m_offset(offset)
{
    m_app = app;
    setBackgroundColor2(QColor(0, 5, 22, 180));
}

// The position is worked out anew at every showing. Without a page, tool bar or parent the panel
// still shows, at its former place.
void IPenFrame::setFrameVisible(const bool &visible)
{
    if (!visible) {
        setVisible(false);
        return;
    }
    IPageHost *host = IPageHost::of(m_app);
    IVisualizer *page = visualizerOf(host);
    if (page && page->boardToolBar && parentWidget()) {
        const QPoint at
            = parentWidget()->mapFromGlobal(page->boardToolBar->buttonGlobslPos(m_buttonId));
        move(int(at.x() + m_offset * IGSQUARERATE), int(at.y() + 12 * IGSQUARERATE - height() / 2));
    }
    aboutToShow();
    setVisible(true);
}

IEraseFrame::IEraseFrame(IKitApplication *app, QWidget *parent)
    : IPenFrame(app, 6, 63, parent)
{
    QHBoxLayout *layout = panelLayout(this);
    layout->addWidget(createColorLabel(tr("Eraser:"), QColor("#cccccc"), this));
    m_slider = panelSlider(this);
    m_slider->setRange(20, 200);
    layout->addWidget(m_slider);
    connect(m_slider, &ICustomSlider::sgValueChanged, this, &IEraseFrame::slChangeValue);
    m_slider->setValue(appSettings().eraseSize, true, true);
    adjustSize();
}

void IEraseFrame::slChangeValue(int value)
{
    IConfigureService::instance()->setEraseSize(value);
}

void IEraseFrame::aboutToShow()
{
    // The tool bar's Eraser button set 100 on the board just before.
    IConfigureService::instance()->setEraseSize(appSettings().eraseSize);
}

// CreateUI() must come first, as setColor() looks for a preset button to check. setColor() also
// emits sgColor, but nothing outside can be connected yet, so the first colour has to be read from
// color().
IColorFrame::IColorFrame(IKitApplication *app, QWidget *parent)
    : IPenFrame(app, 8, 50, parent)
{
    CreateUI();
    connect(this, &IBaseFrame::sgButtonClick, this, &IColorFrame::slButtonClick);
    setColor(appSettings().pencilColor);
}

void IColorFrame::CreateUI()
{
    static const struct
    {
        const char *tip;
        const char *color;
    } presets[] = { { QT_TR_NOOP("Red"), "#ff0000" },   { QT_TR_NOOP("Green"), "#00ff00" },
                    { QT_TR_NOOP("Blue"), "#0000ff" },  { QT_TR_NOOP("Yellow"), "#ffff00" },
                    { QT_TR_NOOP("Pink"), "#ff00ff" },  { QT_TR_NOOP("Cyan"), "#00ffff" },
                    { QT_TR_NOOP("Black"), "#000000" }, { QT_TR_NOOP("White"), "#ffffff" } };
    QHBoxLayout *layout = panelLayout(this);
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    const QSize size(int(30 * IGSQUARERATE), int(30 * IGSQUARERATE));
    // The colour itself is the button's id, so slButtonClick() finds the preset from an equal
    // colour without an index table.
    for (const auto &p : presets) {
        const QColor c(p.color);
        IIToolButton *b = CreateColorButton(QVariant(c), tr(p.tip), c, size, true, 0.7, this);
        group->addButton(b);
        layout->addWidget(b);
    }
    IIToolButton *more
        = CreateButton2(9, tr("More"), QStringLiteral(":/visualizer2/visaulizer2/more.svg"),
                        QSize(int(26 * IGSQUARERATE), int(26 * IGSQUARERATE)),
                        Qt::ToolButtonIconOnly, QColor("#333333"), this);
    connect(more, &QAbstractButton::clicked, this, &IColorFrame::slMore, Qt::DirectConnection);
    layout->addWidget(more);
    adjustSize();
}

void IColorFrame::setColor(const QColor &color)
{
    slButtonClick(true, QVariant(color));
}

void IColorFrame::slButtonClick(bool checked, QVariant id)
{
    if (IIToolButton *b = button(id))
        b->setChecked(checked);
    // An id that isn't a colour, such as the 9 of the More button, would convert to an invalid
    // QColor, so it stops here before reaching the pen colour.
    if (id.type() != QVariant::Color)
        return;
    m_color = id.value<QColor>();
    IConfigureService::instance()->setPencilColor(m_color);
    emit sgColor(m_color);
}

// An invalid result from the dialog leaves the colour as it was; a valid one takes the same path
// as a preset, through setColor().
void IColorFrame::slMore()
{
    const QColor chosen = IColorDialog::instance()->getColor(m_color);
    if (chosen.isValid())
        setColor(chosen);
}

// The handler ignores the checked flag, so a click on the shape already selected selects it again
// instead of clearing it. Button 0 is checked to agree with the initial m_figure.
IFigureFrame::IFigureFrame(IKitApplication *app, QWidget *parent)
    : IPenFrame(app, 4, 63, parent)
{
    CreateUI();
    connect(
        this, &IBaseFrame::sgButtonClick, this,
        [this](bool, QVariant id) { setButtonSelectState(id, true); }, Qt::DirectConnection);
    setButtonChecked(0, true);
}

void IFigureFrame::CreateUI()
{
    // Rows stand in display order, while the ids are the ones setFigure() switches on: the arrow
    // line comes second but has id 5. A new shape needs a row here, a case there and a wider loop
    // in setButtonSelectState().
    static const struct
    {
        int id;
        const char *tip;
        const char *icon;
    } shapes[] = { { 0, QT_TR_NOOP("Straight line"), "fline.svg" },
                   { 5, QT_TR_NOOP("Arrow line"), "farrow.svg" },
                   { 1, QT_TR_NOOP("Circle"), "fcricle.svg" },
                   { 2, QT_TR_NOOP("Oval"), "fellipse.svg" },
                   { 3, QT_TR_NOOP("Triangle"), "ftriangle.svg" },
                   { 4, QT_TR_NOOP("Rectangle"), "frectangle.svg" } };
    QHBoxLayout *layout = panelLayout(this);
    const QSize size(int(30 * IGSQUARERATE), int(30 * IGSQUARERATE));
    for (const auto &s : shapes) {
        layout->addWidget(
            CreateButton(s.id, tr(s.tip),
                         QStringLiteral(":/visualizer/visaulizer/figure/") + QLatin1String(s.icon),
                         true, size, 8, this));
    }
    adjustSize();
}

void IFigureFrame::setFigure(QVariant id)
{
    IBoardService *service = IBoardService::instance();
    const auto none = ZK_IBOARD_ENUM::SCENE_NONE;
    // toInt() also returns 0 when it fails, and 0 is the straight line, so ok is what keeps an
    // unusable id from switching the board.
    bool ok = false;
    const int shape = id.toInt(&ok);
    if (!ok)
        return;
    switch (shape) {
    case 0:
        service->switchFigureLine(none);
        break;
    case 1:
        service->switchFigureCircle(none);
        break;
    case 2:
        service->switchFigureEllipse(none);
        break;
    case 3:
        service->switchFigureTriangle(none);
        break;
    case 4:
        service->switchFigureRectangle(none);
        break;
    case 5:
        service->switchFigureEndArrow(none);
        break;
    default:
        break;
    }
}

// With select true the six buttons are cleared, then the wanted one is checked and sent to the
// board if it exists: id 3 leaves the triangle checked, id 9 would leave none and the board as it
// was. With false neither buttons nor board change. Either way m_figure takes the id, which
// aboutToShow() applies at the next showing.
void IFigureFrame::setButtonSelectState(QVariant id, bool select)
{
    if (select) {
        for (int i = 0; i <= 5; ++i)
            setButtonChecked(i, false);
        if (button(id)) {
            setButtonChecked(id, true);
            setFigure(id);
        }
    }
    m_figure = id;
}

void IFigureFrame::aboutToShow()
{
    setFigure(m_figure);
}

// Stored line style 2 maps to entry 1 (dashed) and other values to entry 0; the handler maps back
// to 2 and 1. It is connected after the index is restored, so loading the style writes nothing
// back, whereas setThickness() does hand the stored thickness to the service again.
IThicknessFrame::IThicknessFrame(IKitApplication *app, QWidget *parent)
    : IPenFrame(app, 9, 50, parent)
{
    CreateUI();
    connect(this, &IBaseFrame::sgButtonClick, this, &IThicknessFrame::slButtonClick);
    setThickness(appSettings().pencilThickness);
    m_lineStyle->setCurrentIndex(appSettings().pencilLineStyle == 2 ? 1 : 0);
    connect(m_lineStyle, &QComboBox::currentTextChanged, this, [this] {
        IConfigureService::instance()->setPencilLinestyle(m_lineStyle->currentIndex() == 1 ? 2 : 1);
    });
}

void IThicknessFrame::CreateUI()
{
    static const struct
    {
        int id;
        const char *tip;
        double radius;
    } dots[] = { { 1, QT_TR_NOOP("1 thickness"), 0.2 },   { 3, QT_TR_NOOP("3 thickness"), 0.3 },
                 { 5, QT_TR_NOOP("5 thickness"), 0.4 },   { 7, QT_TR_NOOP("7 thickness"), 0.5 },
                 { 10, QT_TR_NOOP("10 thickness"), 0.6 }, { 20, QT_TR_NOOP("20 thickness"), 0.7 },
                 { 30, QT_TR_NOOP("30 thickness"), 0.8 } };
    QHBoxLayout *layout = panelLayout(this);
    const int side = int(24 * IGSQUARERATE);
    auto *icon = new QLabel(this);
    icon->setFixedSize(side, side);
    icon->setPixmap(QIcon(QStringLiteral(":/visualizer2/visaulizer2/thickness2.svg"))
                        .pixmap(QSize(side, side)));
    icon->setScaledContents(true);
    layout->addWidget(icon);
    const QFont font = uiFont(8, 50);
    m_lineStyle = createIconComboBox(
        { tr("Solid line"), tr("Dashed line") },
        { QStringLiteral(":/utils/utils/line1.svg"), QStringLiteral(":/utils/utils/line2.svg") },
        20, font, 20, font, this);
    layout->addWidget(m_lineStyle);
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    for (const auto &d : dots) {
        IIToolButton *b = CreateColorButton(d.id, tr(d.tip), Qt::white, QSize(side, side), true,
                                            d.radius, this);
        group->addButton(b);
        layout->addWidget(b);
    }
    m_dots = group;
    adjustSize();
}

void IThicknessFrame::setThickness(const int &thickness)
{
    slButtonClick(true, QVariant(thickness));
}

void IThicknessFrame::slButtonClick(bool checked, QVariant id)
{
    if (IIToolButton *b = button(id)) {
        b->setChecked(checked);
    } else if (QAbstractButton *on = m_dots->checkedButton()) {
        // A thickness without a dot leaves none checked.
        m_dots->setExclusive(false);
        // An exclusive QButtonGroup doesn't let its checked button be unchecked, so exclusivity is
        // off just around this call. A thickness of 12, for example, has to switch off a checked
        // 10.
        on->setChecked(false);
        m_dots->setExclusive(true);
    }
    m_thickness = id.toInt();
    IConfigureService::instance()->setPenciThickness(m_thickness);
}

ITransparentFrame::ITransparentFrame(IKitApplication *app, QWidget *parent)
    : IPenFrame(app, 10, 50, parent)
{
    CreateUI();
    // A stored value above 100 shows as 100 and is stored so at the first hiding.
    m_slider->setValue(appSettings().pencilTransparent, true, true);
}

void ITransparentFrame::CreateUI()
{
    QHBoxLayout *layout = panelLayout(this);
    layout->addWidget(createColorLabel(tr("Transparency:"), QColor("#cccccc"), this));
    m_slider = panelSlider(this);
    layout->addWidget(m_slider);
    // The slider is connected before the swatch exists, which is why slChangeValue() tests
    // m_preview. The same test covers a failed qobject_cast below.
    connect(m_slider, &ICustomSlider::sgValueChanged, this, &ITransparentFrame::slChangeValue);
    const int side = int(24 * IGSQUARERATE);
    m_preview = qobject_cast<IIColorButton2 *>(
        CreateColorButton(0, tr("Color"), IConfigureService::instance()->pencilColor(),
                          QSize(side, side), false, 0.7, this));
    layout->addWidget(m_preview);
    adjustSize();
}

int ITransparentFrame::previewAlpha(int percent)
{
    return IBoardService::opacityFromPercent(percent == 1 ? 2 : percent);
}

// Changes just the swatch: the pen colour is read afresh and given the alpha for this percent,
// while the stored transparency waits for setFrameVisible(false).
void ITransparentFrame::slChangeValue(int value)
{
    if (!m_preview)
        return;
    QColor c = IConfigureService::instance()->pencilColor();
    c.setAlpha(previewAlpha(value));
    m_preview->setColor(c);
}

// The pen colour may have changed while the panel was hidden, so the swatch is recoloured at the
// stored percent.
void ITransparentFrame::aboutToShow()
{
    slChangeValue(appSettings().pencilTransparent);
}

// The value is stored before the base class hides the panel, and at every call with false, even if
// the panel is already hidden.
void ITransparentFrame::setFrameVisible(const bool &visible)
{
    if (!visible)
        IConfigureService::instance()->setPencilTransparent(m_slider->value());
    IPenFrame::setFrameVisible(visible);
}
