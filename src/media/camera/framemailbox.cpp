/*
 * Passes pictures from put() to the callback through one slot, where m_full marks a waiting
 * picture and m_posted a queued deliverNow(), both changed under m_lock.
 */
#include "camera/framemailbox.h"

#include <algorithm>

FrameMailbox::FrameMailbox(std::function<void(const QImage &)> deliver)
    : m_deliver(std::move(deliver))
{
}

void FrameMailbox::put(const QImage &image)
{
    bool post = false;
    {
        QMutexLocker locker(&m_lock);
        if (m_full)
            ++m_replaced;
        m_image = image;
        m_full = true;
        m_maxWaiting = std::max(m_maxWaiting, 1);
        if (!m_posted) {
            m_posted = true;
            post = true;
        }
    }
    // Queued to this object's (GUI) thread; dropped by Qt if the mailbox is gone.
    if (post)
        QMetaObject::invokeMethod(
            this, [this] { deliverNow(); }, Qt::QueuedConnection);
}

void FrameMailbox::deliverNow()
{
    QImage image;
    {
        QMutexLocker locker(&m_lock);
        // Cleared in the same locked step that empties the slot, so a put() right after it posts a
        // new delivery.
        m_posted = false;
        if (!m_full)
            return;
        image = m_image;
        m_image = QImage();
        m_full = false;
        ++m_delivered;
    }
    // Called without the lock, so a slow receiver does not hold up put().
    m_deliver(image);
}

int FrameMailbox::replaced() const
{
    QMutexLocker locker(&m_lock);
    return m_replaced;
}

int FrameMailbox::delivered() const
{
    QMutexLocker locker(&m_lock);
    return m_delivered;
}

int FrameMailbox::maxWaiting() const
{
    QMutexLocker locker(&m_lock);
    return m_maxWaiting;
}
