// Watermark page of the settings dialog.

#include "customui/components/isettingframe.h"

#include "customui/components/islider.h"
#include "customui/components/iswitchbutton.h"
#include "kit/icolordialog.h"
#include "kit/iglobals_ui.h"
#include "kit/itexticonbutton.h"
#include "service/iconfigureservice.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

namespace {

// Steps widen with the size: 10 to 20 by 1, 22 to 40 by 2, 44 to 60 by 4. An index is therefore
// not a size, and the settings keep the number itself.
QStringList pointSizes()
{
    QStringList sizes;
    for (int p = 10; p <= 20; ++p)
        sizes << QString::number(p);
    for (int p = 22; p <= 40; p += 2)
        sizes << QString::number(p);
    for (int p = 44; p <= 60; p += 4)
        sizes << QString::number(p);
    return sizes;
}

// Used for the first display and again after a pick, so the button looks the same either way. The
// colour goes into the style sheet as text and must be a form Qt style sheets accept.
QString colorButtonStyle(const QString &color)
{
    return QStringLiteral("border:1px solid rgb(204,204,204);background-color:%1;border-radius:4px")
        .arg(color);
}

// Puts a new label before the control and appends it to column, which the caller passes to
// alignLabelColumn once its rows are complete. Without the stretch the control may take the rest
// of the row. The caller has to add the returned layout to a parent layout.
QHBoxLayout *labelled(const QString &text, QWidget *control, QList<QLabel *> &column,
                      bool stretch = true)
{
    auto *line = new QHBoxLayout;
    column << createBlackLabel(text, nullptr);
    line->addWidget(column.last());
    line->addWidget(control);
    if (stretch)
        line->addStretch();
    return line;
}

} // namespace

// Each control is first set from the settings and then connected, with the time button as the
// exception. Keeping that order means that opening the page does not write the settings back.
QWidget *ISettingFrame::CreateWatermarkWidget()
{
    const double s = IGSQUARERATE;
    auto *page = new QWidget;
    // Holds everything but the switch. Disabling this one widget disables all its controls, while
    // the switch stays usable to turn them on again.
    m_watermarkPanel = new QWidget(page);
    m_watermarkPanel->setObjectName(QStringLiteral("watermarkPanel"));

    m_watermarkSwitch = new ISwitchButton(page);
    m_watermarkSwitch->setSwitchStatus(appSettings().watermarkEnable);
    // Stores the state and applies it to the panel. It runs on changes, so the panel's first state
    // is set separately further down.
    connect(m_watermarkSwitch, &ISwitchButton::statusChanged, this, [this](bool on) {
        IConfigureService::instance()->set(&ISettings::watermarkEnable, on);
        m_watermarkPanel->setEnabled(on);
    });

    IIToolButton *time
        = CreateButton(19, tr("Time"), QStringLiteral(":/document2/document2/checkbox1.svg"),
                       QStringLiteral(":/document2/document2/checkbox1.svg"),
                       QStringLiteral(":/document2/document2/checkbox2.svg"), QSize(100, 26), true,
                       Qt::ToolButtonTextBesideIcon, 8, 16, this);
    if (auto *textIcon = qobject_cast<ITextIconButton *>(time)) {
        textIcon->setNormalColor(QColor(51, 51, 51));
        textIcon->setHoverColor(QColor(51, 51, 51));
        textIcon->setCheckedColor(QColor(51, 51, 51));
    }
    connect(time, &IIToolButton::sgButtonClick, this, [](bool checked, QVariant) {
        IConfigureService::instance()->set(&ISettings::watermarkDateEnable, checked);
    });
    time->setChecked(appSettings().watermarkDateEnable);

    QLineEdit *content = createLineEdit(appSettings().watermarkContent, nullptr);
    content->setObjectName(QStringLiteral("watermarkContent"));
    content->setPlaceholderText(tr("Please enter the text with watermark"));
    content->setFixedHeight(int(26 * s));
    content->setStyleSheet(
        QStringLiteral("border:1px solid gray;color:rgb(100,100,100);border-radius:%1px;")
            .arg(2 * s));

    const QFont font = uiFont(12, QFont::Normal);
    QComboBox *sizes = createComboBox(pointSizes(), 25, font, 25, font, nullptr);
    sizes->setObjectName(QStringLiteral("watermarkSize"));
    sizes->setMinimumWidth(int(100 * s));
    // A stored size missing from the list, 21 for instance, gives -1. Passing that on would clear
    // the selection, so the box is left as it is and the setting keeps its value.
    const int sizeIndex = sizes->findText(QString::number(appSettings().watermarkFontPoint));
    if (sizeIndex >= 0)
        sizes->setCurrentIndex(sizeIndex);
    QComboBox *families = createComboBox(QFontDatabase().families(), 25, font, 25, font, nullptr);
    families->setObjectName(QStringLiteral("watermarkFont"));
    // A font that is not installed on this machine is not found; the stored name then stays until
    // the user picks another family.
    const int familyIndex = families->findText(appSettings().watermarkFontName);
    if (familyIndex >= 0)
        families->setCurrentIndex(familyIndex);
    QComboBox *positions = createComboBox(
        { tr("Centered"), tr("Bottom left"), tr("Bottom right"), tr("Top left"), tr("Top right") },
        25, font, 25, font, nullptr);
    positions->setObjectName(QStringLiteral("watermarkPosition"));
    positions->setMinimumWidth(int(100 * s));
    // The list index is the stored value: 0 is centred, 1 bottom left, 2 bottom right, 3 top left,
    // 4 top right. Reordering the entries would change the meaning of settings already saved.
    positions->setCurrentIndex(appSettings().watermarkPosition);
    m_colorButton = new QToolButton(nullptr);
    m_colorButton->setFixedSize(int(100 * s), int(26 * s));
    m_colorButton->setStyleSheet(colorButtonStyle(appSettings().watermarkFontColor));

    // These slots find their combo box through sender(), so they must stay connected to the boxes
    // directly; called in any other way they do nothing.
    connect(sizes, SIGNAL(currentIndexChanged(int)), this, SLOT(slSizeCurrentIndexChanged(int)));
    connect(families, SIGNAL(currentIndexChanged(int)), this, SLOT(slNameCurrentIndexChanged(int)));
    connect(positions, SIGNAL(currentIndexChanged(int)), this, SLOT(slPosCurrentIndexChanged(int)));
    // Fires for every edit, so each typed character is stored.
    connect(content, &QLineEdit::textChanged, this, [](const QString &text) {
        IConfigureService::instance()->set(&ISettings::watermarkContent, text);
    });
    connect(m_colorButton, &QToolButton::clicked, this, &ISettingFrame::pickWatermarkColor);

    auto *transparency = new ICustomSlider(Qt::Horizontal, 1, nullptr);
    transparency->setObjectName(QStringLiteral("watermarkTransparency"));
    transparency->setCustomStyle(2, 12, 5, QColor(102, 102, 102), QColor(221, 221, 221), false);
    // Set before the connection below, so nothing is stored even though notification is on. The
    // tick concerns a check box that this slider keeps hidden.
    transparency->setValue(appSettings().watermarkTransparent, true, true);
    connect(transparency, &ICustomSlider::sgValueChanged, this, [](int value) {
        IConfigureService::instance()->set(&ISettings::watermarkTransparent, value);
    });

    m_watermarkPreview = new WatermarkPreview(this);
    m_watermarkPreview->hide();

    // Gives the panel its first state, since the switch was set before its handler was connected.
    m_watermarkPanel->setEnabled(appSettings().watermarkEnable);
    auto *panel = new QVBoxLayout(m_watermarkPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(int(15 * s));
    QList<QLabel *> column;
    // No stretch here: the text field takes the free width and pushes the plus sign and the time
    // option to its right.
    auto *first = labelled(tr("Watermark content:"), content, column, false);
    first->addWidget(new QLabel(QStringLiteral("+")));
    first->addWidget(time);
    panel->addLayout(first);
    panel->addLayout(labelled(tr("Watermark font:"), families, column));
    panel->addLayout(labelled(tr("Watermark size:"), sizes, column));
    panel->addLayout(labelled(tr("Watermark color:"), m_colorButton, column));
    panel->addLayout(labelled(tr("Watermark position:"), positions, column));
    panel->addLayout(labelled(tr("Transparency:"), transparency, column));
    panel->addStretch();
    // Has to follow the last labelled() call, because a label appended later would not share the
    // width.
    alignLabelColumn(column);

    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(int(40 * s), int(30 * s), int(20 * s), int(20 * s));
    layout->addWidget(m_watermarkSwitch);
    layout->addSpacing(int(15 * s));
    layout->addWidget(m_watermarkPanel);
    layout->addStretch();
    return page;
}

// Takes the size from the text rather than the index: index 11 reads "22". An unchanged size is
// not stored again, which spares a write of the settings file.
void ISettingFrame::slSizeCurrentIndexChanged(int)
{
    auto *box = qobject_cast<QComboBox *>(sender());
    if (!box)
        return;
    const int point = box->currentText().toInt();
    if (point != appSettings().watermarkFontPoint)
        IConfigureService::instance()->set(&ISettings::watermarkFontPoint, point);
}

// Stores the family by name, as an index would depend on the fonts installed.
void ISettingFrame::slNameCurrentIndexChanged(int)
{
    auto *box = qobject_cast<QComboBox *>(sender());
    if (box && box->currentText() != appSettings().watermarkFontName)
        IConfigureService::instance()->set(&ISettings::watermarkFontName, box->currentText());
}

// Here the index itself is the value, so the sender is checked just to confirm that a combo box
// made the call.
void ISettingFrame::slPosCurrentIndexChanged(int index)
{
    if (qobject_cast<QComboBox *>(sender()) && index != appSettings().watermarkPosition)
        IConfigureService::instance()->set(&ISettings::watermarkPosition, index);
}

// Starts the dialog from the stored colour. The setting and the button change together or not at
// all.
void ISettingFrame::pickWatermarkColor()
{
    // Read before the dialog runs, while this click is still the signal being handled.
    auto *clicked = qobject_cast<QToolButton *>(sender());
    const QColor color
        = IColorDialog::instance()->getColor(QColor(appSettings().watermarkFontColor));
    // An invalid colour means no choice was made. QColor::name() gives lower-case #rrggbb without
    // alpha, and that text is what gets compared and stored.
    if (!clicked || !color.isValid() || color.name() == appSettings().watermarkFontColor)
        return;
    IConfigureService::instance()->set(&ISettings::watermarkFontColor, color.name());
    // Styled from the setting just written, so the button shows the stored value.
    clicked->setStyleSheet(colorButtonStyle(appSettings().watermarkFontColor));
}

// ---- WatermarkPreview ---------------------------------------------------------------------

WatermarkPreview::WatermarkPreview(QWidget *parent)
    : QWidget(parent)
{
    resize(int(200 * IGSQUARERATE), int(150 * IGSQUARERATE));
}

// update() queues a repaint rather than painting here, and Qt ignores it while the widget is
// hidden.
void WatermarkPreview::refresh()
{
    update();
}

void WatermarkPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QPen(Qt::gray, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawRect(rect());
    QFont font;
    QColor color;
    int position = 0;
    IConfigureService::instance()->watermarkContent(font, color, position);
}
