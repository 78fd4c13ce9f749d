// The BMP and WebP checks, by their layout: a BMP holds every row its header claims (an RLE
// bitmap walked run by run to its end), a WebP's RIFF size and chunks fill the file exactly.
// OpenCV then decodes what passed (ipicturefile.cpp).

#include "opencv/ipicturefile_p.h"

#include <QtEndian>

#include <cstring>
#include <limits>
#include <vector>

namespace IPictureFile {
namespace detail {

namespace {

quint16 le16(const uchar *at)
{
    return qFromLittleEndian<quint16>(at);
}

quint32 le32(const uchar *at)
{
    return qFromLittleEndian<quint32>(at);
}

enum BmpCoding : quint32 { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3 };

struct BmpHeader
{
    qint64 width = 0, height = 0; // height as stored: negative for rows top down
    int bits = 0;
    quint32 coding = Rgb;
    qint64 dataOffset = 0;
    qint64 tablesEnd = 0; // the end of the header, its masks and its palette
};

// The bit depths and codings OpenCV decodes.
bool decodable(const BmpHeader &h)
{
    switch (h.coding) {
    case Rgb:
        return h.bits == 1 || h.bits == 4 || h.bits == 8 || h.bits == 16 || h.bits == 24
            || h.bits == 32;
    case BitFields:
        return h.bits == 16 || h.bits == 32;
    case Rle8:
        return h.bits == 8 && h.height > 0;
    case Rle4:
        return h.bits == 4 && h.height > 0;
    }
    return false;
}

// The file header and the bitmap header; false when they are not a BMP OpenCV reads.
bool readBmpHeader(const Input &input, BmpHeader *h)
{
    uchar head[14 + 40] = {};
    const qint64 got = input.read(0, head, sizeof head);
    if (got < 14 + 12 || head[0] != 'B' || head[1] != 'M')
        return false;
    h->dataOffset = le32(head + 10);
    const quint32 headerSize = le32(head + 14);
    qint64 paletteEntries = 0;
    int entrySize = 4;
    if (headerSize == 12) {
        h->width = le16(head + 18);
        h->height = le16(head + 20);
        h->bits = le16(head + 24);
        entrySize = 3;
        if (h->bits <= 8)
            paletteEntries = qint64(1) << h->bits;
    } else if (headerSize >= 40 && headerSize <= 1024) {
        if (got < 14 + 40)
            return false;
        h->width = qint32(le32(head + 18));
        h->height = qint32(le32(head + 22));
        h->bits = le16(head + 28);
        h->coding = le32(head + 30);
        const quint32 used = le32(head + 46);
        if (h->bits <= 8)
            paletteEntries = used != 0 ? qint64(used) : qint64(1) << h->bits;
        if (h->bits <= 8 && paletteEntries > (qint64(1) << h->bits))
            return false;
    } else {
        return false;
    }
    if (h->width <= 0 || h->height == 0 || h->height == std::numeric_limits<qint32>::min()
        || !decodable(*h))
        return false;
    // The three colour masks of a BITFIELDS bitmap follow a 40-byte header.
    const qint64 masks = headerSize == 40 && h->coding == BitFields ? 12 : 0;
    h->tablesEnd = 14 + qint64(headerSize) + masks + paletteEntries * entrySize;
    return h->dataOffset >= h->tablesEnd;
}

// Every run of an RLE bitmap read to its end of bitmap: no run past its row's end or the
// picture's last row, and the rows covered (the last may end at the end of bitmap).
Problem walkRle(const uchar *data, qint64 size, const BmpHeader &h)
{
    const bool four = h.coding == Rle4;
    qint64 at = 0, x = 0, y = 0;
    for (;;) {
        if (at + 2 > size)
            return Problem::Truncated;
        const int count = data[at], code = data[at + 1];
        at += 2;
        if (count > 0) {
            x += count;
        } else if (code == 0) { // end of a row
            x = 0;
            ++y;
        } else if (code == 1) { // end of the bitmap
            return y >= h.height - 1 ? Problem::None : Problem::Truncated;
        } else if (code == 2) { // a move right and up
            if (at + 2 > size)
                return Problem::Truncated;
            x += data[at];
            y += data[at + 1];
            at += 2;
        } else { // code pixels as they are, padded to a 16-bit boundary
            const qint64 bytes = four ? (code + 1) / 2 : code;
            at += bytes + (bytes & 1);
            if (at > size)
                return Problem::Truncated;
            x += code;
        }
        if (x > h.width || y > h.height || (y == h.height && x > 0))
            return Problem::Unreadable;
    }
}

} // namespace

bool isBmp(const uchar *head, qint64 size)
{
    return size >= 2 && head[0] == 'B' && head[1] == 'M';
}

bool isWebp(const uchar *head, qint64 size)
{
    return size >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WEBP", 4) == 0;
}

Problem judgeBmp(const Input &input, qint64 maxPixels, QSize *size, bool headerOnly)
{
    BmpHeader h;
    if (!readBmpHeader(input, &h))
        return Problem::Unreadable;
    const qint64 rows = h.height < 0 ? -h.height : h.height;
    if (size && h.width <= std::numeric_limits<int>::max()
        && rows <= std::numeric_limits<int>::max())
        *size = QSize(int(h.width), int(rows));
    if (h.width * rows > maxPixels)
        return Problem::TooLarge;
    if (h.dataOffset > input.size)
        return Problem::Truncated;
    if (headerOnly)
        return Problem::None;
    if (h.coding == Rle8 || h.coding == Rle4) {
        const qint64 length = input.size - h.dataOffset;
        if (input.fd < 0)
            return walkRle(input.data + h.dataOffset, length, h);
        std::vector<uchar> runs(static_cast<size_t>(length));
        if (input.read(h.dataOffset, runs.data(), length) != length)
            return Problem::Truncated;
        return walkRle(runs.data(), length, h);
    }
    const qint64 stride = (h.width * h.bits + 31) / 32 * 4;
    return h.dataOffset + stride * rows <= input.size ? Problem::None : Problem::Truncated;
}

Problem judgeWebp(const Input &input, qint64 maxPixels, QSize *size, bool headerOnly)
{
    uchar head[12 + 8 + 10] = {};
    const qint64 got = input.read(0, head, sizeof head);
    if (got < 12 + 8 || !isWebp(head, got))
        return Problem::Unreadable;
    const qint64 riff = qint64(le32(head + 4)) + 8;
    // The first chunk tells the picture's size.
    const uchar *chunk = head + 12, *data = head + 20;
    qint64 width = 0, height = 0;
    if (std::memcmp(chunk, "VP8X", 4) == 0 && got >= 30) {
        width = 1 + qint64(data[4] | data[5] << 8 | data[6] << 16);
        height = 1 + qint64(data[7] | data[8] << 8 | data[9] << 16);
    } else if (std::memcmp(chunk, "VP8 ", 4) == 0 && got >= 30 && data[3] == 0x9D && data[4] == 0x01
               && data[5] == 0x2A) {
        width = le16(data + 6) & 0x3FFF;
        height = le16(data + 8) & 0x3FFF;
    } else if (std::memcmp(chunk, "VP8L", 4) == 0 && got >= 25 && data[0] == 0x2F) {
        const quint32 bits = le32(data + 1);
        width = 1 + qint64(bits & 0x3FFF);
        height = 1 + qint64((bits >> 14) & 0x3FFF);
    } else {
        return Problem::Unreadable;
    }
    if (width <= 0 || height <= 0)
        return Problem::Unreadable;
    if (size)
        *size = QSize(int(width), int(height));
    if (width * height > maxPixels)
        return Problem::TooLarge;
    if (riff > input.size)
        return Problem::Truncated;
    if (riff < input.size || (riff & 1) != 0)
        return Problem::Unreadable; // bytes after its end, or a size no writer gives
    if (headerOnly)
        return Problem::None;
    // Chunk after chunk, each padded to an even size, to the RIFF's end exactly.
    qint64 at = 12;
    while (at < riff) {
        uchar chunkHead[8];
        if (at + 8 > riff || input.read(at, chunkHead, 8) != 8)
            return Problem::Truncated;
        const qint64 length = le32(chunkHead + 4);
        at += 8 + length + (length & 1);
        if (at > riff)
            return Problem::Truncated;
    }
    return Problem::None;
}

} // namespace detail
} // namespace IPictureFile
