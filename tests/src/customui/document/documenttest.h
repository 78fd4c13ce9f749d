#pragma once

// Shared fixture of the Document page tests: pictures drawn and written as real files, and the
// broken files the canvas must survive.

#include "../../../testpath.h"
#include "../../pipeline/hostilepictures.h"
#include "../../pipeline/pipelinetest.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QtEndian>

namespace documenttest {

// A page with text bars on a desk, one colour per call; JPEG or PNG by suffix.
inline QString writePicture(const QString &path, QSize size, const QColor &colour = Qt::white)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(90, 95, 100));
    QPainter painter(&image);
    const QRect page = image.rect().adjusted(size.width() / 10, size.height() / 12,
                                             -size.width() / 10, -size.height() / 12);
    painter.fillRect(page, colour);
    for (int y = page.top() + page.height() / 10; y < page.bottom(); y += page.height() / 14)
        painter.fillRect(page.left() + page.width() / 12, y, page.width() * 5 / 6,
                         qMax(1, page.height() / 60), QColor(40, 40, 40));
    painter.end();
    if (!image.save(path, nullptr, 90))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// A PNG whose valid header claims width x height, with no picture data after it.
inline QString writeHugePngHeader(const QString &path, quint32 width, quint32 height)
{
    QByteArray dims(13, 0);
    qToBigEndian(width, dims.data());
    qToBigEndian(height, dims.data() + 4);
    dims[8] = 8; // bit depth; colour type 2 (RGB)
    dims[9] = 2;
    QByteArray file = QByteArray("\x89PNG\r\n\x1a\n", 8) + hostile::pngChunk("IHDR", dims);
    char len[4];
    // The start of a data chunk that never comes: the header reads, the picture doesn't.
    qToBigEndian(quint32(4096), len);
    file.append(len, 4).append("IDAT").append(QByteArray(16, '\x78'));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The broken files of the bad-file table, made in dir; key: what is wrong.
inline QMap<QString, QString> writeBadFiles(const QDir &dir, const QString &goodJpeg)
{
    QMap<QString, QString> bad;
    QFile zero(dir.filePath("zero.jpg"));
    zero.open(QIODevice::WriteOnly);
    zero.close();
    bad["zero-byte"] = zero.fileName();
    QFile good(goodJpeg);
    good.open(QIODevice::ReadOnly);
    const QByteArray bytes = good.readAll();
    QFile cut(dir.filePath("truncated.jpg"));
    cut.open(QIODevice::WriteOnly);
    cut.write(bytes.left(bytes.size() / 3));
    cut.close();
    bad["truncated jpeg"] = cut.fileName();
    QFile text(dir.filePath("text.png"));
    text.open(QIODevice::WriteOnly);
    text.write("not a picture at all\n");
    text.close();
    bad["text named png"] = text.fileName();
    bad["60000x60000 png header"] = writeHugePngHeader(dir.filePath("huge.png"), 60000, 60000);
    dir.mkpath("folder.jpg");
    bad["folder named x.jpg"] = dir.filePath("folder.jpg");
    bad["missing"] = dir.filePath("missing.jpg");
    return bad;
}

} // namespace documenttest
