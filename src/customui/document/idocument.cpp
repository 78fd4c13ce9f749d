/*
 * Lays out the Document page with the top bar above the file list and the board, and hands
 * incoming pictures to the list.
 */
#include "customui/document/idocument.h"

#include "customui/document/idocumentboard.h"
#include "customui/document/idocumenttopbar.h"
#include "customui/document/ipdfframe.h"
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
    m_list = new IImgList(IImgList::IMODE(0), this);
    // Made last because it receives the page itself: documentBoard() and imgList() are already set
    // should it ask for them.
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
    // A value other than 0 makes isBatchFiles() true.
    m_batchPage = page;
}

void IDocument::hideFrames()
{
    qDebug() << "IDocument::hideFrames";
}

void IDocument::slDocumentImage(QImage img, QString path, QImage img2, QString path2)
{
    m_list->insertItemx(img, path, img2, path2);
}

void IDocument::doPrintView(QStringList paths)
{
    qDebug() << "IDocument::doPrintView" << paths.size();
}

IPdfFrame *IDocument::pdfFrame()
{
    // Made on the first call and kept. CapturePage::exportDialogShown() finds it among the page's
    // children, so it must stay one.
    if (!m_pdfFrame)
        m_pdfFrame = new IPdfFrame(this);
    return m_pdfFrame;
}

void IDocument::slScheduleValue(int value)
{
    Q_UNUSED(value);
}
