#pragma once

#include <QObject>
#include <QStringList>

class IImageTansformThread;

// History of batch cache folders, one state of the Document page's pictures each, with a
// current position; undo and redo hand the folder at the new position to the image pipeline.
// Nothing in the program uses it yet. GUI thread.
class IUndoStack : public QObject
{
    Q_OBJECT
public:
    explicit IUndoStack(QObject *parent = nullptr);
    static IUndoStack *instance();

    void push(const QString &folder);
    void undo();
    void redo();
    void clear();

    int index() const { return m_index; }
    QStringList history() const { return m_history; }
    // The pipeline that receives the folders; the main window's unless one is set.
    void setImageThread(IImageTansformThread *thread) { m_thread = thread; }

signals:
    void sgCanUndo(bool canUndo);
    void sgCanRedo(bool canRedo);

private:
    void handOver(const QString &folder);

    int m_index = -1;
    QStringList m_history;
    IImageTansformThread *m_thread = nullptr;
};
