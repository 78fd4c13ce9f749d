/*
 * Shows five sliders and sends their values as one list. CreateUI() stores the sliders in label
 * order, and parameter() reads them in that order, so a position in the list stands for one
 * setting. Moving a slider reaches slValueChanged(), which sends the whole set.
 */
#include "customui/document/iparameterwidget.h"

#include "customui/components/islider.h"
#include "kit/iglobals_ui.h"

#include <QLabel>
#include <QVBoxLayout>

IParameterWidget::IParameterWidget(IKitApplication *app, QWidget *parent)
    : IBaseFrame(parent)
{
    m_app = app;
    CreateUI();
    setBackgroundColor(QColor(245, 245, 245));
}

ICustomSlider *IParameterWidget::CreateSlider()
{
    auto *slider = new ICustomSlider(Qt::Horizontal, 1, nullptr);
    slider->setCustomStyle(2, 12, 5, QColor(0x66, 0x66, 0x66), QColor(0xdd, 0xdd, 0xdd), false);
    slider->setMinimum(-10);
    slider->setMaximum(10);
    // Set before the connect, so this first value can't reach slValueChanged().
    slider->setValue(0, false, false);
    connect(slider, &ICustomSlider::sgValueChanged, this, &IParameterWidget::slValueChanged);
    return slider;
}

void IParameterWidget::CreateUI()
{
    const double r = IGSQUARERATE;
    const QString labels[5]
        = { tr("Exposure"), tr("Hue"), tr("Saturation"), tr("Contrast"), tr("Sharpness") };
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(int(20 * r), int(10 * r), 20, 0);
    layout->setSpacing(0);
    for (int i = 0; i < 5; ++i) {
        layout->addWidget(
            createColorLabel(labels[i], QColor(0x33, 0x33, 0x33), uiFont(12, 50), this));
        ICustomSlider *slider = CreateSlider();
        // The position here is the position in the sent list: 0 exposure, 4 sharpness.
        m_sliders << slider;
        layout->addWidget(slider);
        if (i < 4)
            layout->addSpacing(int(20 * r));
    }
    layout->addStretch();
}

QList<int> IParameterWidget::parameter() const
{
    QList<int> values;
    for (ICustomSlider *slider : m_sliders)
        values << slider->value();
    return values;
}

void IParameterWidget::slValueChanged(int value)
{
    // The value doesn't say which slider moved, so all are read afresh.
    Q_UNUSED(value);
    emit sgParameterChange(parameter());
}

void IParameterWidget::initData()
{
    for (ICustomSlider *slider : m_sliders)
        slider->setValue(0, true, true);
}

void IParameterWidget::showEvent(QShowEvent *event)
{
    // Showing the page puts the sliders back to 0; earlier settings don't survive a hide.
    initData();
    IBaseFrame::showEvent(event);
}
