/*
 * Stacks the batch panel, a separator and the Scan button in a column of fixed width. The
 * constructor stores the application pointer before building, because the batch panel and the
 * button's click handler both use it.
 */
#include "customui/document/idocumentrightbar.h"

#include "app/iappstate.h"
#include "customui/components/ipagehost.h"
#include "customui/document/ibatchframe.h"
#include "kit/iglobals_ui.h"
#include "kit/iitoolbutton.h"
#include "kit/itexticonbutton.h"

#include <QVBoxLayout>

IDocumentRightBar::IDocumentRightBar(IKitApplication *app, QWidget *parent)
    : IBaseFrame(parent)
{
    m_app = app;
    CreateUI();
    setBackgroundColor(Qt::white);
}

void IDocumentRightBar::CreateUI()
{
    const double r = IGSQUARERATE;
    setFixedWidth(int(260 * r));
    m_batchFrame = new IBatchFrame(m_app, this);
    const QString camera = QStringLiteral(":/document2/document2/camera");
    IIToolButton *scan
        = CreateButton(0, tr("Scan"), camera + "1.svg", camera + "2.svg", camera + "3.svg",
                       QSize(75, 100), false, Qt::ToolButtonTextUnderIcon, 0, 0, nullptr);
    // The text colours exist only on ITextIconButton, so the cast checks what CreateButton
    // returned; another kind of button keeps its own colours.
    if (auto *textIcon = qobject_cast<ITextIconButton *>(scan)) {
        const QColor text(0x33, 0x33, 0x33);
        textIcon->setNormalColor(text);
        textIcon->setHoverColor(text);
        textIcon->setCheckedColor(text);
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, int(15 * r));
    layout->setSpacing(0);
    layout->addWidget(m_batchFrame);
    layout->addWidget(createSeparatorLine(int(2 * r), QColor(230, 230, 230), this));
    layout->addSpacing(int(15 * r));
    layout->addWidget(scan, 0, Qt::AlignCenter);
    adjustSize();
    // The host is looked up at each click, so none needs to exist when the bar is built. With
    // another softType or no host, the click does nothing.
    connect(scan, &QToolButton::clicked, this, [this] {
        if (appState().softType == 0 && IPageHost::of(m_app))
            IPageHost::of(m_app)->switchPage(IBaseFrame::DOCCAMERA, true);
    });
}
