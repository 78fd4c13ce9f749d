/*
 * Offers six exclusive turn or flip options in a column, with a spin box of -30..30 degrees below
 * them. Each option's group id is its position 0..5, and rotateFlag and rotateAngle read the
 * controls directly, so no second copy of the choice has to be kept in step. A change of the angle
 * goes out through the same signal as a click on an option. Every show event puts both controls
 * back to their defaults.
 */
#include "customui/document/irotatewidget.h"

#include "customui/document/ibatchtoolpage.h"
#include "kit/iglobals_ui.h"
#include "kit/iitoolbutton.h"

#include <QButtonGroup>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

IRotateWidget::IRotateWidget(IKitApplication *app, QWidget *parent)
    : IBaseFrame(parent)
{
    m_app = app;
    CreateUI();
    setBackgroundColor(QColor(245, 245, 245));
}

IIToolButton *IRotateWidget::newButton(QVariant id, QString text, QSize size)
{
    return createRadioOption(this, id, text, size, 14, 16);
}

void IRotateWidget::CreateUI()
{
    const double r = IGSQUARERATE;
    const QString texts[6] = {
        tr("No Change"),          tr("90\u00BA CW Rotation"), tr("90\u00BA CCW Rotation"),
        tr("180\u00B0 Rotation"), tr("Flip Vertically"),      tr("Flip Horizontally"),
    };
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(int(20 * r), int(10 * r), 0, 0);
    layout->setSpacing(int(20 * r));
    // The loop index becomes both the button's id and its group id, so the order of texts fixes
    // what rotateFlag returns; moving an entry changes the meaning of the flag for its readers.
    for (int i = 0; i < 6; ++i) {
        IIToolButton *button = newButton(i, texts[i], QSize(130, 26));
        m_group->addButton(button, i);
        layout->addWidget(button, 0, Qt::AlignLeft);
    }
    m_group->button(0)->setChecked(true);
    layout->addSpacing(int(10 * r));
    layout->addWidget(
        createColorLabel(tr("Fine adjust"), QColor(0x33, 0x33, 0x33), uiFont(12, 50), this), 0,
        Qt::AlignHCenter);
    layout->addSpacing(int(-10 * r));
    m_angle = new QSpinBox(this);
    m_angle->setRange(-30, 30);
    m_angle->setSingleStep(1);
    m_angle->setValue(0);
    m_angle->setFixedSize(int(150 * r), int(30 * r));
    m_angle->setFont(uiFont(12, 50));
    m_angle->setAlignment(Qt::AlignCenter);
    // The 'g' format drops trailing zeros: with r = 1.5 the style sheet gets "9" and "45".
    const QString n6 = QString::number(6 * r, 'g', 6), n30 = QString::number(30 * r, 'g', 6);
    // %4 is the left arrow for the down button and %5 the right arrow for the up button, so the
    // two steppers sit on either side of the number.
    m_angle->setStyleSheet(
        QStringLiteral(
            "QSpinBox{border:none;border-radius:%1px;background-color:rgb(255,255,255);"
            "color:black;}QSpinBox::up-button {subcontrol-origin:border;subcontrol-position:"
            "right;image: url(%5);width: %2px;height: %3px;\t}QSpinBox::down-button "
            "{subcontrol-origin:border;subcontrol-position:left;border-image: url(%4);width: "
            "%2px;height: %3px;}QSpinBox::up-button:pressed{subcontrol-origin:border;"
            "subcontrol-position:right;image: url(%5);width: %2px;height: %3px;\t}"
            "QSpinBox::down-button:pressed,QSpinBox::down-button:pressed{subcontrol-position:"
            "left;image: url(%4);width: %2px;height: %2px;}")
            .arg(n6, n30, n30, QStringLiteral(":/utils/utils/left3.svg"),
                 QStringLiteral(":/utils/utils/right3.svg")));
    connect(m_angle, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &IRotateWidget::slValueChanged);
    layout->addWidget(m_angle, 0, Qt::AlignHCenter);
    layout->addSpacing(int(10 * r));
    layout->addStretch();
}

int IRotateWidget::rotateFlag() const
{
    // checkedId is -1 when no button is checked; that reads as 0.
    return qMax(0, m_group->checkedId());
}

int IRotateWidget::rotateAngle() const
{
    return m_angle->value();
}

void IRotateWidget::initData()
{
    m_angle->setValue(0);
    m_group->button(0)->setChecked(true);
}

void IRotateWidget::slValueChanged(int value)
{
    Q_UNUSED(value);
    // The signal carries only the option: angle 5 with option 3 sends (true, 3), and a receiver
    // takes the 5 from rotateAngle.
    emit sgButtonClick(true, QVariant(rotateFlag()));
}

void IRotateWidget::showEvent(QShowEvent *event)
{
    initData();
    IBaseFrame::showEvent(event);
}
