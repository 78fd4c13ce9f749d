/*
 * Prepares input for the text recognition tests and reads back what was written. Pages set by
 * ocrtest are saved as pictures and named in an OcrRequest, with a target that can lie in a folder
 * from outputDir. The results are then examined by outside programs run through tool(), whose
 * printed output is parsed here or handed to the test. Failures in these helpers mostly give a
 * warning and an empty or partial result, so the test's own comparison has to catch them.
 */
#pragma once

// Helpers of the text recognition tests: output folders, the tools that judge the files
// (poppler, qpdf, python3-docx, python3-openpyxl), the letters set in real fonts.

#include "../../testpath.h"
#include "../testtime.h"
#include "ocr/iocrengine.h"
#include "ocr/iocrjob.h"
#include "ocr/iocrlanguages.h"
#include "ocrtest.h"
#include "pipeline/exportjournal.h"
#include "pipeline/tiffpages.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace ocrfiles {

using namespace ocrtest;

// About 11.81 pixels, matching the 300 dpi that setPage uses by default.
constexpr double kPixelsPerMm = 300 / 25.4;

// Empties the folder first, so files of an earlier run can't pass for new results; a second call
// with the same name erases what the first one's caller wrote.
inline QString outputDir(const QString &name)
{
    const QString dir = testPathString("TEST_OUTPUT_DIR", "/ocr/") + name;
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    return dir;
}

// A caller that passes exitCode judges the code itself and gets no warning about it; without it, a
// code other than 0 is logged with the program's error output.
inline QString tool(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(kHangMs))
        qWarning() << program << "did not finish";
    if (exitCode)
        *exitCode = process.exitCode();
    else if (process.exitCode() != 0)
        qWarning() << program << arguments << process.readAllStandardError();
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    // An unreadable file and an empty one both give an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QString save(const QImage &image, const QString &path, int quality = 90)
{
    // With no format named, Qt picks it from the path's suffix.
    if (!image.save(path, nullptr, quality))
        qWarning() << "cannot save" << path;
    return path;
}

// Hidden part files left in folder.
inline QStringList partFiles(const QString &folder)
{
    // Names starting with a dot count as hidden on Unix and are listed only with QDir::Hidden.
    return QDir(folder).entryList({ QStringLiteral(".pallarix-*") }, QDir::Files | QDir::Hidden);
}

inline SetPage english()
{
    // At 300 dpi, 12 pt becomes 12 * 300 / 72 = 50 pixels, and the page is about 140 mm wide.
    return setPage(englishLetter(), QStringLiteral("Liberation Serif"), 12, QSize(1654, 1000));
}

inline SetPage chinese()
{
    return setPage(chineseLetter(), QStringLiteral("WenQuanYi Micro Hei"), 12, QSize(1654, 760));
}

inline OcrRequest request(const QStringList &pictures, int format, const QString &target,
                          const QString &languages = QStringLiteral("eng"))
{
    OcrRequest r;
    r.pictures = pictures;
    r.format = format;
    r.target = target;
    r.languages = languages;
    return r;
}

inline QString python(const QString &script, const QString &file)
{
    // The script finds the file in sys.argv[1].
    int code = -1;
    const QString out
        = tool(QStringLiteral("/usr/bin/python3"), { QStringLiteral("-c"), script, file }, &code);
    if (code != 0)
        qWarning() << "python3 failed on" << file;
    return out;
}

struct PdfWord
{
    QString text;
    QRectF box; // in points from the top left
};

// The words of a PDF page as pdftotext -bbox gives them, and the page's size in points.
inline QList<PdfWord> pdfWords(const QString &pdf, int page, QSizeF *size)
{
    // The same number as first and last page limits the output to that page; "-" sends it to
    // standard output.
    const QString html
        = tool(QStringLiteral("pdftotext"),
               { QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
                 QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-") });
    static const QRegularExpression pageTag(
        QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">"));
    static const QRegularExpression wordTag(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    const auto p = pageTag.match(html);
    *size = p.hasMatch() ? QSizeF(p.captured(1).toDouble(), p.captured(2).toDouble()) : QSizeF();
    QList<PdfWord> words;
    for (auto m = wordTag.globalMatch(html); m.hasNext();) {
        const auto w = m.next();
        // Groups 1 to 4 are the box's corners, group 5 the text, in which "R&amp;D" becomes "R&D".
        words << PdfWord { w.captured(5).replace(QStringLiteral("&amp;"), QStringLiteral("&")),
                           QRectF(QPointF(w.captured(1).toDouble(), w.captured(2).toDouble()),
                                  QPointF(w.captured(3).toDouble(), w.captured(4).toDouble())) };
    }
    return words;
}

inline QString describe(const QRectF &r)
{
    // Gives corners, not a size: QRectF(10, 20, 30, 40) reads "10,20-40,60".
    return QStringLiteral("%1,%2-%3,%4").arg(r.left()).arg(r.top()).arg(r.right()).arg(r.bottom());
}

} // namespace ocrfiles
