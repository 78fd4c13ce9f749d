#pragma once

// Cuts the camera's control byte stream into replies. TCP splits and joins writes freely, so
// every reply is framed by its command's length, not by the read that brought it. Owned and
// fed by the socket thread only.

#include <QByteArray>
#include <QVector>

class WifiReplyFramer
{
public:
    struct Event
    {
        enum Kind { Bind, Reply, Picture };
        Kind kind = Reply;
        QByteArray reply; // the framed reply (Bind: the 2-byte client id)
        QByteArray picture; // Picture: the payload; empty when the picture failed
    };

    static constexpr int kBufferLimit = 64 * 1024;
    static constexpr quint32 kMaxPicture = 16 * 1024 * 1024;

    // Frames every complete reply in the buffer plus chunk. Bytes that start no known reply
    // are dropped up to the end of the chunk.
    QVector<Event> feed(const QByteArray &chunk);
    // Ends a picture in progress as failed (timeout). Empty when none is in progress.
    QVector<Event> abortPicture();

    bool pictureInProgress() const { return m_pictureSize > 0; }
    int buffered() const { return m_buffer.size() + m_picture.size(); }
    // Length of the reply that starts buf, 0 when more bytes are
    // needed to tell, -1 when buf starts no known reply.
    static int replyLength(const QByteArray &buf);

private:
    void feedPiece(const QByteArray &piece, QVector<Event> &events);

    bool m_bound = false;
    QByteArray m_clientId;
    QByteArray m_buffer;
    QByteArray m_pictureReply;
    QByteArray m_picture;
    quint32 m_pictureSize = 0;
};
