/*
 * Builds the form for paper size, resolution, background colour and content place, and delivers
 * its state as a list of seven texts. formatData reads the list from the controls themselves. A
 * preset in the size box only writes the two size fields, whose own change signals lead on to
 * doDataChange; the other controls call it directly. doDataChange mends an empty or zero size
 * before it emits. m_announce mutes it while initData resets the form, so that showing the page
 * sends one list and not one for each control.
 */
#include "customui/document/iunifiedformatwidget.h"

#include "app/iappstate.h"
#include "kit/icolordialog.h"
#include "kit/iglobals_ui.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

std::function<QColor(const QColor &)> IUnifiedFormatWidget::pickColor
    = [](const QColor &c) { return IColorDialog::instance()->getColor(c); };

namespace {

// Paper sizes in mm by the Size box's index; "Customize" starts from A4 portrait.
const int paperSizes[5][2]
    = { { 420, 297 }, { 297, 420 }, { 297, 210 }, { 210, 297 }, { 210, 297 } };

// A non-zero integer text.
bool nonZero(const QString &text)
{
    bool ok = false;
    // Empty text, or a number beyond int, clears ok; "0" and "000" parse and fail the second test.
    const int v = text.toInt(&ok);
    return ok && v != 0;
}

} // namespace

IUnifiedFormatWidget::IUnifiedFormatWidget(IKitApplication *app, QWidget *parent)
    : IBaseFrame(parent)
{
    m_app = app;
    CreateUI();
    setBackgroundColor(QColor(245, 245, 245));
}

void IUnifiedFormatWidget::CreateUI()
{
    const double r = IGSQUARERATE;
    const QFont font = uiFont(12, 50);
    const QColor heading(0x99, 0x99, 0x99), field(0x33, 0x33, 0x33);
    auto combo = [&](const QStringList &items) {
        QComboBox *box = createComboBox(items, 25, font, 25, font, this);
        box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return box;
    };
    auto label = [&](const QString &text, const QColor &c) {
        return createColorLabel(text, c, font, this);
    };
    auto edit = [&](const QString &text) {
        QLineEdit *e = createLineEdit(text, this);
        e->setFont(font);
        // The validator lets an unfinished number stand while it is typed, so "2" and "21" on the
        // way to "210" reach the change slots too.
        e->setValidator(new QIntValidator(100, 500, e));
        e->setMaxLength(3);
        e->setAlignment(Qt::AlignCenter);
        e->setStyleSheet(QStringLiteral("QLineEdit{border:1px solid rgb(204,204,204);color:rgb("
                                        "100,100,100);border-radius:%1px;}QLineEdit:disabled{"
                                        "background:rgb(242,242,242);}")
                             .arg(2 * r));
        return e;
    };
    m_size = combo({ tr("A3-Horizontal"), tr("A3-Vertical"), tr("A4-Horizontal"), tr("A4-Vertical"),
                     tr("Customize") });
    // A4-Vertical, which agrees with the 210 and 297 put into the locked size fields below.
    // initData returns to the same indexes, so a changed default has to be changed there as well.
    m_size->setCurrentIndex(3);
    m_dpi = combo({ QStringLiteral("72"), QStringLiteral("96"), QStringLiteral("150"),
                    QStringLiteral("200"), QStringLiteral("250"), QStringLiteral("300"),
                    QStringLiteral("350") });
    m_dpi->setCurrentIndex(5);
    m_vertical = combo({ tr("Top Edges"), tr("Centered"), tr("Bottom Edges") });
    m_vertical->setCurrentIndex(1);
    m_horizontal = combo({ tr("Align Left"), tr("Centered"), tr("Align Right") });
    m_horizontal->setCurrentIndex(1);
    m_adjust = combo({ tr("No Change"), tr("Maximize"), tr("Overspread") });
    m_width = edit(QStringLiteral("210"));
    m_height = edit(QStringLiteral("297"));
    m_width->setEnabled(false);
    m_height->setEnabled(false);
    m_color = new QToolButton(this);
    m_color->setFixedHeight(int(26 * r));
    m_color->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_color->setStyleSheet(QStringLiteral("QToolButton{border:1px solid rgb(204,204,204);"
                                          "background-color:white;border-radius:4px;}"));
    // The property is the stored colour that formatData reads; the style sheet only shows it.
    m_color->setProperty("color", QStringLiteral("#ffffff"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(int(20 * r), int(15 * r), int(20 * r), int(10 * r));
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(int(15 * r));
    grid->setVerticalSpacing(int(15 * r));
    grid->addWidget(label(tr("Background Settings"), heading), 0, 0, 1, 2);
    grid->addWidget(label(tr("Size"), field), 1, 0);
    grid->addWidget(m_size, 1, 1);
    auto *sizes = new QHBoxLayout;
    sizes->setSpacing(0);
    sizes->addWidget(label(QStringLiteral("W(mm):"), heading));
    sizes->addWidget(m_width);
    sizes->addSpacing(int(8 * r));
    sizes->addWidget(label(QStringLiteral("H(mm):"), heading));
    sizes->addWidget(m_height);
    grid->addLayout(sizes, 2, 0, 1, 2);
    grid->addWidget(label(QStringLiteral("DPI"), field), 3, 0);
    grid->addWidget(m_dpi, 3, 1);
    grid->addWidget(label(tr("Color"), field), 4, 0);
    grid->addWidget(m_color, 4, 1);
    grid->addItem(new QSpacerItem(1, int(15 * r)), 5, 0);
    grid->addWidget(label(tr("Content Position"), heading), 6, 0, 1, 2);
    grid->addWidget(label(tr("Vertical"), field), 7, 0);
    grid->addWidget(m_vertical, 7, 1);
    grid->addWidget(label(tr("Horizontal"), field), 8, 0);
    grid->addWidget(m_horizontal, 8, 1);
    grid->addWidget(label(tr("Adjustment"), field), 9, 0);
    grid->addWidget(m_adjust, 9, 1);
    outer->addLayout(grid);
    outer->addStretch();

    // Connected after the defaults are set, so building the form announces nothing. The overload
    // is named because Qt 5 also has a QString version of this signal.
    const auto changed = QOverload<int>::of(&QComboBox::currentIndexChanged);
    connect(m_size, changed, this, &IUnifiedFormatWidget::slA4CurrentIndexChanged);
    connect(m_dpi, changed, this, &IUnifiedFormatWidget::slDpiCurrentIndexChanged);
    connect(m_adjust, changed, this, &IUnifiedFormatWidget::slAdjustCurrentIndexChanged);
    connect(m_vertical, changed, this, &IUnifiedFormatWidget::slVerticalCurrentIndexChanged);
    connect(m_horizontal, changed, this, &IUnifiedFormatWidget::slHorizontalCurrentIndexChanged);
    connect(m_color, &QToolButton::clicked, this, &IUnifiedFormatWidget::slColorClicked);
    connect(m_width, &QLineEdit::textChanged, this, &IUnifiedFormatWidget::slWidthChanged);
    connect(m_height, &QLineEdit::textChanged, this, &IUnifiedFormatWidget::slHeightChanged);
}

QStringList IUnifiedFormatWidget::formatData() const
{
    // Receivers read the list by position. The defaults give "210", "297", "300", "#ffffff", "1",
    // "1", "0".
    return { m_width->text(),
             m_height->text(),
             m_dpi->currentText(),
             m_color->property("color").toString(),
             QString::number(m_vertical->currentIndex()),
             QString::number(m_horizontal->currentIndex()),
             QString::number(m_adjust->currentIndex()) };
}

void IUnifiedFormatWidget::doDataChange()
{
    const QStringList format = formatData();
    // With Customize chosen and the width left empty, a new DPI value comes here: setText fires
    // slWidthChanged, which calls this method again with 100 and announces the list from there.
    // The return keeps the outer call from sending a second one. The height is mended in the same
    // way, after the width.
    if (!nonZero(format.at(0))) {
        m_width->setText(QStringLiteral("100"));
        return;
    }
    if (!nonZero(format.at(1))) {
        m_height->setText(QStringLiteral("100"));
        return;
    }
    if (m_announce)
        emit sgFormatDataChange(format);
}

void IUnifiedFormatWidget::setColor(const QString &name)
{
    // Property and style sheet change together, or the button would show another colour than the
    // list reports.
    m_color->setProperty("color", name);
    m_color->setStyleSheet(
        QStringLiteral("border:1px solid rgb(204,204,204);background-color:%1;border-radius:4px")
            .arg(name));
}

void IUnifiedFormatWidget::initData()
{
    // Each index that really changes fires its slot and would send a half-reset list.
    m_announce = false;
    m_size->setCurrentIndex(3);
    m_dpi->setCurrentIndex(5);
    m_adjust->setCurrentIndex(0);
    m_vertical->setCurrentIndex(1);
    m_horizontal->setCurrentIndex(1);
    setColor(QStringLiteral("#ffffff"));
    m_announce = true;
    // Sent even when no control changed, so receivers learn the defaults on each reset.
    doDataChange();
}

void IUnifiedFormatWidget::slA4CurrentIndexChanged(int index)
{
    // The size fields can be edited for Customize only; a preset owns their values.
    const bool custom = index == 4;
    m_width->setEnabled(custom);
    m_height->setEnabled(custom);
    // A combo box without a current item reports -1, which must not index paperSizes.
    if (index < 0 || index > 4)
        return;
    // textChanged fires only for a text that differs. From A4-Vertical to A4-Horizontal the width
    // becomes 297, which slWidthChanged passes over, then the height becomes 210 and announces
    // both new values at once. Going from A4-Vertical to Customize changes neither text, and the
    // list stays the same.
    m_width->setText(QString::number(paperSizes[index][0]));
    m_height->setText(QString::number(paperSizes[index][1]));
}

void IUnifiedFormatWidget::slDpiCurrentIndexChanged(int index)
{
    // The index isn't needed, here or in the three slots below: doDataChange reads all controls
    // anew.
    Q_UNUSED(index);
    doDataChange();
}

void IUnifiedFormatWidget::slAdjustCurrentIndexChanged(int index)
{
    Q_UNUSED(index);
    doDataChange();
}

void IUnifiedFormatWidget::slVerticalCurrentIndexChanged(int index)
{
    Q_UNUSED(index);
    doDataChange();
}

void IUnifiedFormatWidget::slHorizontalCurrentIndexChanged(int index)
{
    Q_UNUSED(index);
    doDataChange();
}

void IUnifiedFormatWidget::slColorClicked()
{
    // Raised just for the time the dialog blocks this call, and lowered before the result is
    // looked at, so that Cancel clears it too.
    appState().systemModalDialog = true;
    const QColor chosen = pickColor(QColor(m_color->property("color").toString()));
    appState().systemModalDialog = false;
    // Cancel gives an invalid colour: the old one stays and nothing is announced.
    if (!chosen.isValid())
        return;
    // name() gives "#rrggbb"; an alpha value is dropped.
    setColor(chosen.name());
    doDataChange();
}

void IUnifiedFormatWidget::slWidthChanged(const QString &text)
{
    // An emptied field is left alone while the user types; the last list sent stands until a digit
    // arrives or another control calls doDataChange.
    if (!nonZero(text))
        return;
    // For presets the height, written second, normally announces. A3-Horizontal and A4-Vertical
    // share the height 297, so a switch between them changes only the width, and it has to
    // announce the list itself: 210 to 420 at index 0, 420 to 210 at index 3.
    const int size = m_size->currentIndex();
    if (size == 4 || (size == 0 && text == QLatin1String("420"))
        || (size == 3 && text == QLatin1String("210")))
        doDataChange();
}

void IUnifiedFormatWidget::slHeightChanged(const QString &text)
{
    // Unlike the width, a new height is announced whatever the size box says.
    if (nonZero(text))
        doDataChange();
}

void IUnifiedFormatWidget::showEvent(QShowEvent *event)
{
    // Choices don't survive hiding the page: every show event starts from the defaults and
    // announces them before the base class sees the event.
    initData();
    IBaseFrame::showEvent(event);
}
