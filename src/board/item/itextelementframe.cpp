/*
 * Follows one text item, the delegated one, and signals when its selected state flips. Selecting
 * doesn't show the frame; that takes a call to showFrame().
 */
#include "board/item/itextelementframe.h"

#include <QPen>

ITextElementFrame::ITextElementFrame(IBoard *board, QGraphicsItem *parent)
    : QGraphicsRectItem(parent)
    , m_board(board)
{
    setPen(QPen(Qt::NoPen));
}

void ITextElementFrame::setSelect(QList<QGraphicsItem *> items, bool selected)
{
    if (items.isEmpty())
        return;
    // Only the first item is kept, and it is set before the signal so that slots reading
    // eventSource() see it.
    setDelegated(items.first());
    emitSelectionChanged(selected);
}

QList<QGraphicsItem *> ITextElementFrame::eventSource()
{
    return m_delegated ? QList<QGraphicsItem *> { m_delegated } : QList<QGraphicsItem *> {};
}

void ITextElementFrame::emitSelectionChanged(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    emit selectionChanged(selected);
}

void ITextElementFrame::removeItem(QGraphicsItem *item)
{
    if (item && item == m_delegated) {
        // Dropped before hiding, so eventSource() gives an empty list from here on and not a
        // pointer to the item that left.
        m_delegated = nullptr;
        showFrame(false);
    }
}

ICommonTextElementFrame::ICommonTextElementFrame(bool floating, IBoard *board,
                                                 QGraphicsItem *parent)
    : ITextElementFrame(board, parent)
{
    Q_UNUSED(floating);
}
