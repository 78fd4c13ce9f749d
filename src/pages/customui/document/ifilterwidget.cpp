/*
 * Offers the colour modes as a column of exclusive radio options and reports the chosen one by its
 * group id. Showing the page puts the choice back to mode 0, so filterFlag has to be read before
 * the page is hidden and shown again.
 */
#include "customui/document/ifilterwidget.h"

#include "app/iglobals.h"
#include "customui/document/ibatchtoolpage.h"
#include "kit/iitoolbutton.h"

#include <QButtonGroup>
#include <QVBoxLayout>

IFilterWidget::IFilterWidget(IKitApplication *app, QWidget *parent)
    : IBaseFrame(parent)
{
    m_app = app;
    CreateUI();
    setBackgroundColor(QColor(245, 245, 245));
}

IIToolButton *IFilterWidget::newButton(QVariant id, QString text, QSize size)
{
    return createRadioOption(this, id, text, size, 18, 0);
}

void IFilterWidget::CreateUI()
{
    const double r = IGSQUARERATE;
    static const char *const texts[5] = {
        QT_TR_NOOP("Color Mode"),          QT_TR_NOOP("B&W Mode"),
        QT_TR_NOOP("Gray Mode"),           QT_TR_NOOP("Stamp Seal Mode"),
        QT_TR_NOOP("Anti-counterfeiting"),
    };
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(int(20 * r), int(10 * r), 0, 0);
    layout->setSpacing(int(20 * r));
    for (int i = 0; i < 5; ++i) {
        IIToolButton *button = newButton(i, tr(texts[i]), QSize(120, 26));
        // The explicit id is what filterFlag returns, so the order of texts must match the mode
        // numbers.
        m_group->addButton(button, i);
        layout->addWidget(button, 0, Qt::AlignLeft);
    }
    layout->addStretch();
    m_group->button(0)->setChecked(true);
}

int IFilterWidget::filterFlag() const
{
    // checkedId() is -1 when nothing is checked, which becomes mode 0.
    return qMax(0, m_group->checkedId());
}

void IFilterWidget::initData()
{
    // setChecked emits no clicked signal.
    m_group->button(0)->setChecked(true);
}

void IFilterWidget::showEvent(QShowEvent *event)
{
    initData();
    IBaseFrame::showEvent(event);
}
