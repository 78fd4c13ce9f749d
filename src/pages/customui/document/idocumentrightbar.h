#pragma once

#include "kit/ibaseframe.h"

class IKitApplication;
class IBatchFrame;

// Right side of the Document page: the batch panel above the Scan button, which leads to the
// Doccamera page. GUI thread.
class IDocumentRightBar : public IBaseFrame
{
    Q_OBJECT
public:
    IDocumentRightBar(IKitApplication *app, QWidget *parent = nullptr);

    IBatchFrame *batchFrame() const { return m_batchFrame; }

private:
    void CreateUI();

    IBatchFrame *m_batchFrame = nullptr;
};
