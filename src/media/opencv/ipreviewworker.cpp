/*
 * Runs preview jobs one at a time on a thread of its own, away from the caller. A request
 * overwrites the single pending slot and posts a call of run(), which takes the slot, computes and
 * emits only if its number is still the newest. The mutex guards the slot, its flag and the
 * counter.
 */
#include "opencv/ipreviewworker.h"

#include "opencv/ipreviewops.h"

#include <QMetaObject>
#include <QMutexLocker>

IPreviewWorker::IPreviewWorker(QObject *parent)
    : QObject(parent)
{
    m_thread.setObjectName(QStringLiteral("preview"));
    // No parent: an object with one can't be moved to another thread. The thread's finished signal
    // deletes it instead.
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    m_thread.start();
}

IPreviewWorker::~IPreviewWorker()
{
    // Drops a waiting job; one already running is waited for below, since it uses this object's
    // members.
    cancel();
    m_thread.quit();
    m_thread.wait();
}

quint64 IPreviewWorker::request(Kind kind, int mode, const QList<int> &values, const QString &path1,
                                const QString &path2, const QSize &target)
{
    quint64 number;
    {
        QMutexLocker lock(&m_mutex);
        number = ++m_latest;
        m_pending = Request { number, kind, mode, values, path1, path2, target };
        m_hasPending = true;
    }
    // Three quick requests post three calls: the first to run may take the third request, and the
    // others then find the slot empty.
    QMetaObject::invokeMethod(
        m_context, [this] { run(); }, Qt::QueuedConnection);
    return number;
}

void IPreviewWorker::cancel()
{
    QMutexLocker lock(&m_mutex);
    // Makes the number of a running job stale, so run() drops its result.
    ++m_latest;
    m_hasPending = false;
}

quint64 IPreviewWorker::latest() const
{
    QMutexLocker lock(&m_mutex);
    return m_latest;
}

void IPreviewWorker::run()
{
    Request job;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_hasPending)
            return; // a newer call already took it
        job = m_pending;
        m_hasPending = false;
    }
    QImage image1, image2;
    if (job.kind == Filter) {
        image1 = IPreviewOps::filterPreview(job.mode, job.path1);
        if (!job.path2.isEmpty() && job.mode >= 0 && job.mode <= 4)
            image2 = IPreviewOps::filterPreview(job.mode, job.path2);
    } else {
        image1 = IPreviewOps::balancePreview(job.values, job.path1, job.target);
        if (!job.path2.isEmpty())
            image2 = IPreviewOps::balancePreview(job.values, job.path2, job.target);
    }
    // Shown at most at the canvas's size: scaling here keeps a 24-megapixel result off the GUI
    // thread.
    for (QImage *image : { &image1, &image2 }) {
        if (!image->isNull() && !job.target.isEmpty()
            && (image->width() > job.target.width() || image->height() > job.target.height()))
            *image = image->scaled(job.target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    // latest() locks the mutex itself, so it must not be held here.
    if (job.number != latest())
        return;
    emit sgPreviewReady(job.number, { job.path1, job.path2 }, image1, image2);
}
