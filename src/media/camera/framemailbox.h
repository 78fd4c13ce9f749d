#pragma once

// One-frame mailbox between a camera thread and the GUI thread. put() keeps the newest
// picture and posts one delivery at a time; a newer picture replaces one not yet delivered,
// so a busy GUI thread never piles up frames. Lives in the GUI thread; put() from any thread.

#include <QImage>
#include <QMutex>
#include <QObject>

#include <functional>

class FrameMailbox : public QObject
{
    Q_OBJECT
public:
    // deliver runs on the GUI thread with each delivered picture.
    explicit FrameMailbox(std::function<void(const QImage &)> deliver);

    void put(const QImage &image);
    // Frames replaced before delivery, and delivered, since construction.
    int replaced() const;
    int delivered() const;
    // Most pictures ever waiting for delivery at once (one by construction).
    int maxWaiting() const;

private:
    void deliverNow();

    std::function<void(const QImage &)> m_deliver;
    mutable QMutex m_lock;
    QImage m_image;
    bool m_full = false;
    bool m_posted = false;
    int m_replaced = 0;
    int m_delivered = 0;
    int m_maxWaiting = 0;
};
