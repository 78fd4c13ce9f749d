/*
 * Finds the Document page by climbing a tool page's parent chain and reads the selection and the
 * previewed entry from that page's picture list. The chain is walked again on every call, so
 * nothing is cached when a page is reparented. It also builds the radio buttons.
 */
#include "customui/document/ibatchtoolpage.h"

#include "customui/components/iimglist.h"
#include "customui/document/idocument.h"
#include "kit/iitoolbutton.h"
#include "kit/iobject.h"
#include "kit/itexticonbutton.h"

IDocument *toolPageDocument(const QWidget *page)
{
    // The walk starts at the parent, so the page itself is not tested; a null page or a chain
    // without an IDocument gives null.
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

IIToolButton *createRadioOption(IObject *factory, QVariant id, const QString &text, QSize size,
                                int spacing, int gap, QWidget *parent, QColor color)
{
    IIToolButton *button = factory->CreateButton(
        id, text, QStringLiteral(":/utils/utils/radio1.svg"),
        QStringLiteral(":/utils/utils/radio1.svg"), QStringLiteral(":/utils/utils/radio2.svg"),
        size, true, Qt::ToolButtonTextBesideIcon, spacing, gap, parent);
    // The colours are applied when the factory's button is an ITextIconButton; another kind is
    // returned as made.
    if (auto *textIcon = qobject_cast<ITextIconButton *>(button)) {
        textIcon->setNormalColor(color);
        textIcon->setHoverColor(color);
        textIcon->setCheckedColor(color);
    }
    return button;
}
