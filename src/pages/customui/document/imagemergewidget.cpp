/*
 * Offers three exclusive layout buttons and ties the canvas's merge tiles to this page's own
 * visibility. CreateUI() builds the buttons with group ids 0 to 2, and other code reaches them
 * through group(). A show runs initData(), which turns the tiles on and clicks button 0; a hide
 * turns them off again.
 */
#include "customui/document/imagemergewidget.h"

#include "app/iglobals.h"
#include "customui/document/ibatchtoolpage.h"
#include "customui/document/idocument.h"
#include "customui/document/idocumentboard.h"
#include "kit/iitoolbutton.h"

#include <QButtonGroup>
#include <QVBoxLayout>

ImageMergeWidget::ImageMergeWidget(IKitApplication *app, QWidget *parent)
    : IBaseFrame(parent)
{
    m_app = app;
    CreateUI();
    setBackgroundColor(QColor(245, 245, 245));
}

IIToolButton *ImageMergeWidget::newButton(QVariant id, QString text, QSize size, QString normal,
                                          QString hover, QString checked)
{
    // hover is accepted but not used; normal is passed twice in its place.
    Q_UNUSED(hover);
    return CreateButton(id, text, normal, normal, checked, size, true, true, nullptr);
}

void ImageMergeWidget::CreateUI()
{
    const double r = IGSQUARERATE;
    const QString base = QStringLiteral(":/document2/document2/merge%1.svg");
    const struct
    {
        QString text;
        QSize size;
    } buttons[3] = { { tr("Horizontal"), QSize(199, 40) },
                     { tr("Vertical"), QSize(199, 85) },
                     { tr("Horizontal and vertical"), QSize(199, 85) } };
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(int(20 * r), int(10 * r), 0, 0);
    layout->setSpacing(int(20 * r));
    for (int i = 0; i < 3; ++i) {
        // The icons come in pairs, odd for normal and even for checked: button 1 takes merge3.svg
        // and merge4.svg.
        IIToolButton *button = newButton(i, buttons[i].text, buttons[i].size, base.arg(2 * i + 1),
                                         base.arg(2 * i + 1), base.arg(2 * i + 2));
        m_group->addButton(button, i);
        layout->addWidget(button, 0, Qt::AlignLeft);
    }
    m_group->button(0)->setChecked(true);
    layout->addStretch();
}

void ImageMergeWidget::setMergeVisible(bool visible)
{
    // Without a document or a board the call does nothing.
    IDocument *document = toolPageDocument(this);
    if (document && document->documentBoard())
        document->documentBoard()->setMergeItemVisable(visible);
}

void ImageMergeWidget::initData()
{
    setMergeVisible(true);
    // A click, not setChecked(): button 0 may be checked already, and click() still emits
    // clicked() then.
    m_group->button(0)->click();
}

void ImageMergeWidget::showEvent(QShowEvent *event)
{
    initData();
    QWidget::showEvent(event);
}

void ImageMergeWidget::hideEvent(QHideEvent *event)
{
    setMergeVisible(false);
    QWidget::hideEvent(event);
}
