#pragma once

#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <QStringList>
#include <QThread>

// Computes the colour-mode and colour-balance previews on one worker thread. Only the newest
// request is computed: a request still waiting when a newer one comes is dropped, and the
// result carries its request number so the canvas can drop a result that is no longer
// wanted. Requests and results on the GUI thread; the work on the worker.
class IPreviewWorker : public QObject
{
    Q_OBJECT
public:
    enum Kind { Filter = 0, Balance = 1 };

    explicit IPreviewWorker(QObject *parent = nullptr);
    ~IPreviewWorker() override;

    // Queues a preview of path1 (and path2 when not empty), at most target in size; returns
    // its request number.
    quint64 request(Kind kind, int mode, const QList<int> &values, const QString &path1,
                    const QString &path2, const QSize &target);
    // Drops any request not yet started and any result still to come.
    void cancel();
    quint64 latest() const;

signals:
    // Queued to the GUI thread: the preview of request number, paths as requested.
    void sgPreviewReady(quint64 number, QStringList paths, QImage image1, QImage image2);

private:
    struct Request
    {
        quint64 number = 0;
        Kind kind = Filter;
        int mode = 0;
        QList<int> values;
        QString path1, path2;
        QSize target;
    };
    void run();

    QThread m_thread;
    QObject *m_context = nullptr; // lives on the worker thread
    mutable QMutex m_mutex;
    Request m_pending;
    bool m_hasPending = false;
    quint64 m_latest = 0;
};
