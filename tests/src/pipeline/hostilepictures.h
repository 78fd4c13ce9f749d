#pragma once

// Picture files a reader must refuse without decoding them: a JPEG cut short, and headers
// that claim more pixels than any reader allows (a few kilobytes each).

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <QtEndian>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <sys/stat.h>

namespace hostile {

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

inline QByteArray jpegBytes(int width, int height, unsigned seed)
{
    cv::Mat noise(height, width, CV_8UC3);
    cv::RNG rng(seed);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 255);
    std::vector<uchar> out;
    cv::imencode(".jpg", noise, out, { cv::IMWRITE_JPEG_QUALITY, 90 });
    return QByteArray(reinterpret_cast<const char *>(out.data()), int(out.size()));
}

// A real JPEG whose data stops at 60 %: a decoder fills the rest with grey.
inline QString truncatedJpeg(const QString &path)
{
    const QByteArray whole = jpegBytes(320, 240, 3);
    writeBytes(path, whole.left(whole.size() * 6 / 10));
    return path;
}

// A complete JPEG of dataWidth x dataHeight whose frame header claims width x height.
inline QString hugeJpegHeader(const QString &path, int width, int height, int dataWidth = 48,
                              int dataHeight = 48)
{
    QByteArray bytes = jpegBytes(dataWidth, dataHeight, 5);
    for (int i = 2; i + 9 < bytes.size(); ++i) {
        if (uchar(bytes[i]) == 0xFF
            && (uchar(bytes[i + 1]) == 0xC0 || uchar(bytes[i + 1]) == 0xC2)) {
            qToBigEndian<quint16>(quint16(height), bytes.data() + i + 5);
            qToBigEndian<quint16>(quint16(width), bytes.data() + i + 7);
            writeBytes(path, bytes);
            return path;
        }
    }
    qFatal("no frame header");
    return path;
}

inline quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : data) {
        crc ^= uchar(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray length(4, 0), crc(4, 0);
    qToBigEndian<quint32>(quint32(data.size()), length.data());
    const QByteArray body = QByteArray(type) + data;
    qToBigEndian<quint32>(crc32(body), crc.data());
    return length + body + crc;
}

// A grey PNG whose header claims width x height, with a few rows of data.
inline QString hugePngHeader(const QString &path, int width, int height)
{
    QByteArray header(13, 0);
    qToBigEndian<quint32>(quint32(width), header.data());
    qToBigEndian<quint32>(quint32(height), header.data() + 4);
    header[8] = 8; // bit depth; colour type 0 (grey)
    const QByteArray rows = qCompress(QByteArray((width + 1) * 4, 0)).mid(4); // zlib stream
    writeBytes(path,
               QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header)
                   + pngChunk("IDAT", rows) + pngChunk("IEND", QByteArray()));
    return path;
}

// A 320 x 240 JPEG with one byte changed: the byte offset bytes after the first FF marker.
// Quantisation table (DB) + 1 to E0: the tables become an APP0 segment, never defined;
// frame (C0) + 12 to 3: the first component selects table 3, never defined.
inline QString jpegWithByte(const QString &path, uchar marker, int offset, char value)
{
    QByteArray bytes = jpegBytes(320, 240, 7);
    const int at = bytes.indexOf(QByteArray("\xFF", 1) + char(marker));
    if (at < 0)
        qFatal("no marker %x", marker);
    bytes[at + offset] = value;
    writeBytes(path, bytes);
    return path;
}

// A file of zeros of 2000 MiB named like a JPEG, sparse (no disk space taken).
inline QString sparseNonPicture(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(2000LL * 1024 * 1024))
        qFatal("cannot make %s", qPrintable(path));
    return path;
}

// A file of kind "truncated", "jpeg header" (23000 x 23000), "lying jpeg" (16000 x 16000
// claimed over 1280 x 960 data), "no quantisation table", "undefined table", "png header"
// (20000 x 20000), "sparse 2 GB" (zeros named .jpg), "fifo" (x.jpg), "folder" (dir.jpg) or, for
// anything else, a complete 64 x 48 JPEG, in folder.
inline QString file(const QString &kind, const QString &folder)
{
    if (kind == QLatin1String("truncated"))
        return truncatedJpeg(folder + "/truncated.jpg");
    if (kind == QLatin1String("jpeg header"))
        return hugeJpegHeader(folder + "/huge.jpg", 23000, 23000);
    if (kind == QLatin1String("lying jpeg"))
        return hugeJpegHeader(folder + "/lying.jpg", 16000, 16000, 1280, 960);
    if (kind == QLatin1String("no quantisation table"))
        return jpegWithByte(folder + "/notable.jpg", 0xDB, 1, char(0xE0));
    if (kind == QLatin1String("undefined table"))
        return jpegWithByte(folder + "/undefined.jpg", 0xC0, 12, char(3));
    if (kind == QLatin1String("sparse 2 GB"))
        return sparseNonPicture(folder + "/zeros.jpg");
    if (kind == QLatin1String("fifo")) { // an open for reading would wait for a writer
        const QString path = folder + "/x.jpg";
        if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
            qFatal("cannot make %s", qPrintable(path));
        return path;
    }
    if (kind == QLatin1String("folder")) {
        const QString path = folder + "/dir.jpg";
        if (!QDir().mkpath(path))
            qFatal("cannot make %s", qPrintable(path));
        return path;
    }
    if (kind == QLatin1String("png header"))
        return hugePngHeader(folder + "/huge.png", 20000, 20000);
    writeBytes(folder + "/complete.jpg", jpegBytes(64, 48, 9));
    return folder + "/complete.jpg";
}

} // namespace hostile
