/*
 * Keeps the selected items and tells listeners when the selected state flips. An empty list is
 * ignored even when deselecting, so it neither hides the frame nor clears the kept items.
 */
#include "board/item/ielementframe.h"

IAbstractFrame *IElementFrame::s_theElementFrame = nullptr;

void IAbstractFrame::repaintFrameWidget()
{
    if (QWidget *w = frameWidget())
        w->update();
}

IElementFrame::IElementFrame(QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_MouseTracking);
    setAttribute(Qt::WA_AcceptTouchEvents);
    grabGesture(Qt::PinchGesture);
}

void IElementFrame::setSelect(QList<QGraphicsItem *> items, bool selected)
{
    if (items.isEmpty())
        return;
    // Stored before the signal goes out, so a slot that calls eventSource() already gets the new
    // items.
    setEventSource(items);
    emitSelectionChanged(selected);
    setVisible(selected);
}

void IElementFrame::emitSelectionChanged(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    emit selectionChanged(selected);
}
