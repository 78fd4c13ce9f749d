#pragma once

#include "customui/kit/ibaseframe.h"

#include <QImage>
#include <QStringList>

class IApplication;
class IDocumentBoard;
class IDocumentTopBar;
class IImgList;
class IPdfFrame;

// Document page: the store of captured pictures and the batch tools. GUI thread.
class IDocument : public IBaseFrame
{
    Q_OBJECT
public:
    IDocument(IBaseFrame::ITOKEN token, IApplication *app, QWidget *parent = nullptr);

    ITOKEN token() const { return m_token; }
    // True while one of the batch tool pages is shown.
    bool isBatchFiles() const { return m_batchPage != 0; }
    // Switches the batch panel to page (0 leaves the batch tools).
    void switchBatchFrame(const int &page);
    void hideFrames();

    IDocumentBoard *documentBoard() const { return m_board; }
    IImgList *imgList() const { return m_list; }
    IDocumentTopBar *topBar() const { return m_topBar; }

    // Print preview of the pictures, one per page (stand-in: logs).
    void doPrintView(QStringList paths);
    // The generator dialog, made on first use.
    IPdfFrame *pdfFrame();

    void slDocumentImage(QImage img, QString path, QImage img2, QString path2);
    void slScheduleValue(int value);

private:
    int m_batchPage = 0;
    IDocumentBoard *m_board;
    IImgList *m_list;
    IDocumentTopBar *m_topBar;
    IPdfFrame *m_pdfFrame = nullptr;
};
