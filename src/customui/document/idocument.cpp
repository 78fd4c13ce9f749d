#include "customui/document/idocument.h"

#include "customui/document/idocumentboard.h"
#include "customui/document/idocumenttopbar.h"
#include "customui/utils/iimglist.h"
#include "iglobals.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QVBoxLayout>

IDocument::IDocument(IBaseFrame::ITOKEN token, IApplication *app, QWidget *parent)
    : IBaseFrame(parent)
{
    m_token = token;
    m_app = app;
    m_board = new IDocumentBoard(this);
    m_list = new IImgList(this);
    m_list->setFixedWidth(int(300 * IGSQUARERATE));
    m_list->setStyleSheet("QListWidget{background-color:#2b2e35;color:#dddddd;border:none;}");
    m_topBar = new IDocumentTopBar(this, this);
    auto *layout = new QVBoxLayout(this);
    const int margin = int(8 * IGSQUARERATE);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(m_topBar);
    auto *row = new QHBoxLayout;
    row->addWidget(m_list);
    row->addWidget(m_board, 1);
    layout->addLayout(row, 1);
}

void IDocument::switchBatchFrame(const int &page)
{
    qDebug() << "IDocument::switchBatchFrame" << page;
    m_batchPage = page;
}

void IDocument::hideFrames()
{
    qDebug() << "IDocument::hideFrames";
}

void IDocument::slDocumentImage(QImage img, QString path, QImage, QString)
{
    m_list->appendItem(img, path);
}

void IDocument::slScheduleValue(int value)
{
    Q_UNUSED(value);
}
