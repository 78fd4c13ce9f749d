/*
 * Turns a control byte stream into bind, reply and picture events, however the bytes are split on
 * arrival. The first two bytes fed are the client id; after them replies are cut by the length
 * their command implies, and a picture reply carrying that id switches to collecting payload until
 * the announced size is reached. State lasts between feeds and the bind is never undone, so each
 * connection needs a framer of its own.
 */
#include "wifireplyframer.h"

#include <QtGlobal>

namespace {

constexpr int kHeader = 5; // id, command, state
constexpr int kPictureReply = 9; // header and the little-endian size

quint32 littleEndian32(const QByteArray &bytes, int at)
{
    // Goes from the highest byte down: 10 27 00 00 gives 0x2710, which is 10000.
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<quint8>(bytes.at(at + i));
    return value;
}

} // namespace

int WifiReplyFramer::replyLength(const QByteArray &buf)
{
    if (buf.size() < 4)
        return 0;
    const auto id0 = static_cast<quint8>(buf.at(0));
    const auto id1 = static_cast<quint8>(buf.at(1));
    const auto cmd = static_cast<quint8>(buf.at(2));
    if (buf.at(3) != 0)
        return -1;
    // Tested before the switch, which has no case for command 0x10 and would return -1.
    if (id0 == 0x0f && id1 == 0x0f && cmd == 0x10)
        return 13;
    switch (cmd) {
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x05:
    case 0x07:
        return kHeader;
    case 0x04:
        return 6;
    case 0x06:
    case 0x08:
        return 13;
    case 0x09:
        return kPictureReply;
    default:
        return -1;
    }
}

QVector<WifiReplyFramer::Event> WifiReplyFramer::feed(const QByteArray &chunk)
{
    QVector<Event> events;
    // Pieces of at most the buffer limit keep the buffer bounded whatever one read returns.
    for (int at = 0; at < chunk.size(); at += kBufferLimit)
        feedPiece(chunk.mid(at, kBufferLimit), events);
    return events;
}

void WifiReplyFramer::feedPiece(const QByteArray &piece, QVector<Event> &events)
{
    m_buffer.append(piece);
    for (;;) {
        // Payload is taken before any framing, because picture bytes may look like replies. The
        // casts to int hold since no size above kMaxPicture gets into m_pictureSize.
        if (m_pictureSize > 0) {
            const int want = static_cast<int>(m_pictureSize) - m_picture.size();
            const int take = qMin(want, m_buffer.size());
            m_picture.append(m_buffer.constData(), take);
            m_buffer.remove(0, take);
            if (m_picture.size() < static_cast<int>(m_pictureSize))
                return;
            events.append({ Event::Picture, m_pictureReply, m_picture });
            m_picture.clear();
            m_pictureReply.clear();
            m_pictureSize = 0;
            continue;
        }
        if (!m_bound) {
            if (m_buffer.size() < 2)
                return;
            m_bound = true;
            m_clientId = m_buffer.left(2);
            m_buffer.remove(0, 2);
            events.append({ Event::Bind, m_clientId, {} });
            continue;
        }
        const int length = replyLength(m_buffer);
        if (length < 0) {
            m_buffer.clear();
            return;
        }
        // An incomplete reply waits in m_buffer for the next piece. The longest reply is 13 bytes,
        // so at most 12 stay behind.
        if (length == 0 || m_buffer.size() < length)
            return;
        const QByteArray reply = m_buffer.left(length);
        m_buffer.remove(0, length);
        // A picture reply with another client's id goes out as a plain reply, and no payload is
        // expected after it.
        const bool ownPicture = length == kPictureReply && reply.left(2) == m_clientId;
        if (!ownPicture) {
            events.append({ Event::Reply, reply, {} });
            continue;
        }
        const quint32 size = littleEndian32(reply, kHeader);
        // The empty payload tells the caller that the picture failed; m_pictureSize stays 0, so
        // the loop goes on framing replies.
        if (size == 0 || size > kMaxPicture) {
            events.append({ Event::Picture, reply, {} });
            continue;
        }
        m_pictureReply = reply;
        m_pictureSize = size;
        m_picture.reserve(static_cast<int>(size));
    }
}

QVector<WifiReplyFramer::Event> WifiReplyFramer::abortPicture()
{
    if (m_pictureSize == 0)
        return {};
    QVector<Event> events { { Event::Picture, m_pictureReply, {} } };
    m_picture = QByteArray();
    m_pictureReply.clear();
    m_pictureSize = 0;
    // Whatever of the picture still arrives starts no known reply and is dropped.
    m_buffer.clear();
    return events;
}
