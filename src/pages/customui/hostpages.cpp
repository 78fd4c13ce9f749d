/*
 * Finds a window's page by its token and returns it as its own class, so that callers need no
 * cast; each function differs only in the pair of token and class it gives to pageOf.
 */
#include "customui/hostpages.h"

#include "customui/components/ipagehost.h"
#include "customui/doccamera/idoccamera.h"
#include "customui/document/idocument.h"
#include "customui/scanner/iscanner.h"
#include "customui/visualizer/ivisualizer.h"

namespace {

template<typename Page> Page *pageOf(const IPageHost *host, IBaseFrame::ITOKEN token)
{
    // qobject_cast also gives null for a page of another class.
    return host ? qobject_cast<Page *>(host->page(token)) : nullptr;
}

} // namespace

IScanner *scannerOf(const IPageHost *host)
{
    return pageOf<IScanner>(host, IBaseFrame::SCANNER);
}

IDocument *documentOf(const IPageHost *host)
{
    return pageOf<IDocument>(host, IBaseFrame::DOCUMENT);
}

IVisualizer *visualizerOf(const IPageHost *host)
{
    return pageOf<IVisualizer>(host, IBaseFrame::VISUALIZER);
}

IDoccamera *doccameraOf(const IPageHost *host)
{
    return pageOf<IDoccamera>(host, IBaseFrame::DOCCAMERA);
}
