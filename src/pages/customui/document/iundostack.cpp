/*
 * Keeps a list of folders and a position in it, -1 while the list is empty. push appends and moves
 * to the end; undo and redo step by one and pass the folder found there to an image thread. Undo,
 * redo and clear then announce whether a step back or forward is possible.
 */
#include "customui/document/iundostack.h"

#include "customui/document/idocumentoutput.h"

#include "customui/components/ipagehost.h"
#include "kit/ikitsingleton.h"
#include "pipeline/iimagetansformthread.h"

#include <QCoreApplication>

IUndoStack::IUndoStack(QObject *parent)
    : QObject(parent)
{
}

IUndoStack *IUndoStack::instance()
{
    static IUndoStack stack;
    return &stack;
}

void IUndoStack::push(const QString &folder)
{
    // Index 0 keeps its later entries: a push after undoing to the first entry appends.
    if (m_index >= 1 && m_index < m_history.size())
        m_history.erase(m_history.begin() + m_index + 1, m_history.end());
    // With A, B, C and the position on B, C is gone by now; pushing D gives A, B, D with index 2.
    m_history << folder;
    m_index = m_history.size() - 1;
    if (m_index > 0)
        emit sgCanUndo(true);
    qCDebug(lcDocOutput) << "IUndoStack" << m_history;
}

void IUndoStack::undo()
{
    if (m_history.size() < 2 || m_index <= 0)
        return;
    --m_index;
    // Reaching the first entry hands nothing over.
    if (m_index != 0)
        handOver(m_history.at(m_index));
    emit sgCanUndo(m_index > 0);
    emit sgCanRedo(m_index < m_history.size() - 1);
}

void IUndoStack::redo()
{
    if (m_history.size() < 2 || m_index >= m_history.size() - 1)
        return;
    ++m_index;
    handOver(m_history.at(m_index));
    emit sgCanUndo(m_index > 0);
    emit sgCanRedo(m_index < m_history.size() - 1);
}

void IUndoStack::clear()
{
    m_index = -1;
    m_history.clear();
    emit sgCanUndo(false);
    emit sgCanRedo(false);
}

void IUndoStack::handOver(const QString &folder)
{
    IImageTansformThread *thread = m_thread;
    // The main window is looked up on each call and not stored. If it is null or no page host, no
    // folder is handed over.
    if (!thread) {
        if (auto *host = qobject_cast<IPageHost *>(kitMainWindow()))
            thread = host->imageThread();
    }
    if (thread)
        thread->setCacheDir(folder);
}
