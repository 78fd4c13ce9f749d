/*
 * Builds a tool bar with one left-aligned button. Clicks arrive through the base frame's
 * sgButtonClick, where the id alone tells which button was meant; id 0 makes the document page
 * switch to batch frame 0.
 */
#include "customui/document/idocumenttopbar.h"

#include "customui/document/idocument.h"
#include "customui/kit/iitoolbutton.h"
#include "iglobals.h"

#include <QHBoxLayout>

IDocumentTopBar::IDocumentTopBar(IDocument *document, QWidget *parent)
    : IBaseFrame(parent), m_document(document)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(CreateButton(0, tr("Document Output"),
                                   QSize(int(140 * IGSQUARERATE), int(32 * IGSQUARERATE)),
                                   QColor(85, 99, 119), int(4 * IGSQUARERATE), this));
    layout->addStretch();
    connect(this, &IBaseFrame::sgButtonClick, this, [this](bool, QVariant id) {
        if (id.toInt() == 0)
            m_document->switchBatchFrame(0);
    });
}
