/*
 * Finds the Document page around a batch tool page and reads its file list. Without such an
 * ancestor the page is null and both list queries return empty.
 */
#include "customui/document/ibatchtoolpage.h"

#include "customui/document/idocument.h"
#include "customui/utils/iimglist.h"

IDocument *toolPageDocument(const QWidget *page)
{
    // Starts at the parent, so the page itself is never the match; a null page skips the loop.
    for (QObject *p = page ? page->parent() : nullptr; p; p = p->parent()) {
        if (auto *document = qobject_cast<IDocument *>(p))
            return document;
    }
    return nullptr;
}

QList<QStringList> toolPageSelection(const QWidget *page)
{
    IDocument *document = toolPageDocument(page);
    return document && document->imgList() ? document->imgList()->getAllPath(true)
                                           : QList<QStringList>();
}

QStringList toolPageCurrentKey(const QWidget *page)
{
    IDocument *document = toolPageDocument(page);
    return document && document->imgList() ? document->imgList()->currentThumbnailPath()
                                           : QStringList();
}
