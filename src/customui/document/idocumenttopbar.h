#pragma once

#include "customui/kit/ibaseframe.h"

class IDocument;

// Tool bar of the Document page; button id 0 ("Document Output") leaves the batch tools.
class IDocumentTopBar : public IBaseFrame
{
    Q_OBJECT
public:
    IDocumentTopBar(IDocument *document, QWidget *parent = nullptr);

private:
    IDocument *m_document;
};
