// Text recognition: searchable PDF, text, Word and Excel files from pages set in real fonts,
// judged by poppler, qpdf, python3-docx and python3-openpyxl.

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

using namespace ocrtest;

namespace {

// Builds pages of known text with setPage, runs them through IOcrJob, and reads the resulting PDF,
// text, Word or Excel file back with outside programs. A SetPage keeps the image together with the
// words and characters printed on it and their ink rectangles, so both the text and its position
// can be measured against what was drawn. The helpers make pictures and requests and run the
// tools; the slots compare what comes back. The later tests cover failure, cancelling and the
// record of part files, and two of them also call IOcrEngine directly. The constant here is for
// pages measured at 300 dpi, where 1 mm is about 11.8 pixels.
constexpr double kPixelsPerMm = 300 / 25.4;

// Empties the folder before handing it out, so files of an earlier run can't satisfy a test or
// upset its checks for leftover part files. Data rows that ask for the same name, as in
// pageDensity, start from an empty folder each time.
QString outputDir(const QString &name)
{
    const QString dir = testPathString("TEST_OUTPUT_DIR", "/ocr/") + name;
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    return dir;
}

// A caller that passes exitCode judges the code itself. Without it, a nonzero code only makes a
// warning and whatever reached standard output is still returned, so the caller's own comparison
// has to notice the failure.
QString tool(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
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

// A file that can't be opened reads as empty bytes, not as an error.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The null format lets Qt choose the encoder from the suffix of path, so the name decides between
// JPEG and PNG. Returning path lets a call stand directly inside a list of pictures.
QString save(const QImage &image, const QString &path, int quality = 90)
{
    if (!image.save(path, nullptr, quality))
        qWarning() << "cannot save" << path;
    return path;
}

// Hidden part files left in folder.
QStringList partFiles(const QString &folder)
{
    return QDir(folder).entryList({ QStringLiteral(".pallarix-*") }, QDir::Files | QDir::Hidden);
}

// 12 pt print on a picture 1654 pixels wide, which is 140 mm at 300 dpi. Several tests call this
// again where they need the letter, so its layout is shared by all of them.
SetPage english()
{
    return setPage(englishLetter(), QStringLiteral("Liberation Serif"), 12, QSize(1654, 1000));
}

SetPage chinese()
{
    return setPage(chineseLetter(), QStringLiteral("WenQuanYi Micro Hei"), 12, QSize(1654, 760));
}

// Fields not set here keep the defaults of OcrRequest; tests that depend on the number of workers
// set it on the returned value.
OcrRequest request(const QStringList &pictures, int format, const QString &target,
                   const QString &languages = QStringLiteral("eng"))
{
    OcrRequest r;
    r.pictures = pictures;
    r.format = format;
    r.target = target;
    r.languages = languages;
    return r;
}

// The script finds the file's path in sys.argv[1], since python3 -c puts "-c" itself in argv[0]. A
// script that fails gives a warning and usually empty output, which then parses as an empty JSON
// array and fails the caller's size check.
QString python(const QString &script, const QString &file)
{
    int code = -1;
    const QString out
        = tool(QStringLiteral("/usr/bin/python3"), { QStringLiteral("-c"), script, file }, &code);
    if (code != 0)
        qWarning() << "python3 failed on" << file;
    return out;
}

// One word as poppler reports it. The box is in points, 72 to the inch, so it has to be multiplied
// by dpi / 72 before it is compared with ink rectangles, which are in pixels.
struct PdfWord
{
    QString text;
    QRectF box; // in points from the top left
};

// The words of a PDF page as pdftotext -bbox gives them, and the page's size in points.
QList<PdfWord> pdfWords(const QString &pdf, int page, QSizeF *size)
{
    // The same number for -f and -l limits the output to one page, so the first page tag found
    // belongs to the page asked for.
    const QString html
        = tool(QStringLiteral("pdftotext"),
               { QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
                 QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-") });
    // Static, so each pattern is compiled once however many pages are read.
    static const QRegularExpression pageTag(
        QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">"));
    static const QRegularExpression wordTag(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    // Without a page tag the size is a default QSizeF, whose sides are -1, so a caller's size
    // check fails instead of passing on zeros.
    const auto p = pageTag.match(html);
    *size = p.hasMatch() ? QSizeF(p.captured(1).toDouble(), p.captured(2).toDouble()) : QSizeF();
    QList<PdfWord> words;
    for (auto m = wordTag.globalMatch(html); m.hasNext();) {
        const auto w = m.next();
        // The word pattern stops at the next "<", which works because the output is XHTML and
        // escapes that sign within text. Only the ampersand is turned back here; other entities
        // stay as written.
        words << PdfWord { w.captured(5).replace(QStringLiteral("&amp;"), QStringLiteral("&")),
                           QRectF(QPointF(w.captured(1).toDouble(), w.captured(2).toDouble()),
                                  QPointF(w.captured(3).toDouble(), w.captured(4).toDouble())) };
    }
    return words;
}

// Gives left,top-right,bottom, for example "10,20-30,40", for failure messages.
QString describe(const QRectF &r)
{
    return QStringLiteral("%1,%2-%3,%4").arg(r.left()).arg(r.top()).arg(r.right()).arg(r.bottom());
}

} // namespace

// Qt Test runs the private slots in the order declared, with initTestCase first. A slot ending in
// _data supplies the rows for the slot of the same name without that ending, which then runs once
// per row and reads its values with QFETCH.
class TestOcr : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void searchablePdf();
    void smallPrint_data();
    void smallPrint();
    void pageDensity_data();
    void pageDensity();
    void textFile();
    void wordFile();
    void excelColumns();
    void unreadablePages();
    void missingLanguage();
    void cancelKeepsOlderFile();
    void partFileNamedAtNextStart();
    void uprightTurn_data();
    void uprightTurn();
};

void TestOcr::initTestCase()
{
    // A failure here stops the whole run before any other slot, so a missing data file is reported
    // once by name and not as a row of poor accuracies. The osd data is what Tesseract uses to
    // detect orientation.
    for (const char *data : { "eng", "chi_sim", "osd" })
        QVERIFY2(IOcrLanguages::installed(QLatin1String(data)),
                 qPrintable(IOcrLanguages::missingMessage(QLatin1String(data))));
}

// Each JPEG goes in as it is, the PNG losslessly; every page carries its words where they are
// printed; an older file of the name is replaced once the new one is complete.
void TestOcr::searchablePdf()
{
    const QString dir = outputDir(QStringLiteral("pdf"));
    const SetPage en = english(), zh = chinese();
    const QString enJpeg = save(en.image, dir + QStringLiteral("/letter-en.jpg"));
    const QString zhJpeg = save(zh.image, dir + QStringLiteral("/letter-zh.jpg"));
    const QString enPng = save(en.image, dir + QStringLiteral("/letter-en.png"));
    const QString target = dir + QStringLiteral("/letters.pdf");
    {
        // Plants a file under the target's name, so the job has to replace something and not
        // merely create it. The block closes the file before the job starts.
        QFile older(target);
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.write("older");
    }
    // The same letter goes in twice, as JPEG for page 1 and as PNG for page 2; the checks on the
    // pictures and on the text below rely on that order.
    const OcrResult result
        = IOcrJob::run(request({ enJpeg, enPng }, OcrRequest::Pdf, target, QStringLiteral("eng")));
    QVERIFY2(result.ok, qPrintable(result.reason));
    QCOMPARE(result.pages, 2);
    const QString zhTarget = dir + QStringLiteral("/letter-zh.pdf");
    const OcrResult zhResult = IOcrJob::run(
        request({ zhJpeg }, OcrRequest::Pdf, zhTarget, QStringLiteral("chi_sim+eng")));
    QVERIFY2(zhResult.ok, qPrintable(zhResult.reason));
    QVERIFY(result.withoutText.isEmpty());
    QVERIFY(partFiles(dir).isEmpty());

    int code = -1;
    // qpdf --check exits with 0 only when it finds neither errors nor warnings, so this holds the
    // file's structure to more than being readable.
    tool(QStringLiteral("qpdf"), { QStringLiteral("--check"), target }, &code);
    QCOMPARE(code, 0);

    // The pictures as they went in.
    tool(QStringLiteral("pdfimages"),
         { QStringLiteral("-all"), target, dir + QStringLiteral("/img") });
    // pdfimages -all writes a JPEG stream out as it is stored, so equal bytes mean the picture was
    // embedded without being encoded again. Pictures are numbered from 000 across the document,
    // which makes the PNG of page 2 number 001.
    QCOMPARE(bytesOf(dir + QStringLiteral("/img-000.jpg")), bytesOf(enJpeg));
    tool(QStringLiteral("pdfimages"),
         { QStringLiteral("-all"), zhTarget, dir + QStringLiteral("/zh") });
    QCOMPARE(bytesOf(dir + QStringLiteral("/zh-000.jpg")), bytesOf(zhJpeg));
    // The PNG is compared by its pixels, because a PDF holds the pixel data and not the PNG file,
    // so the bytes of the two files may differ.
    const cv::Mat png = cv::imread(QFile::encodeName(enPng).toStdString());
    const cv::Mat extracted
        = cv::imread(QFile::encodeName(dir + QStringLiteral("/img-001.png")).toStdString());
    // The sizes are compared first because cv::norm needs two arrays of the same size. A NORM_INF
    // of 0 then means that no channel of any pixel differs.
    QCOMPARE(extracted.size(), png.size());
    QCOMPARE(cv::norm(png, extracted, cv::NORM_INF), 0.0);

    // The text in reading order.
    auto pageText = [&](int page, const QString &file) {
        return tool(QStringLiteral("pdftotext"),
                    { QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                      QString::number(page), file, QStringLiteral("-") });
    };
    const double enAccuracy = characterAccuracy(en.text(), pageText(1, target));
    const double zhAccuracy = characterAccuracy(zh.text(), pageText(1, zhTarget), true);
    const double pngAccuracy = characterAccuracy(en.text(), pageText(2, target));
    qInfo("accuracy: English %.4f, Chinese %.4f, English (PNG) %.4f", enAccuracy, zhAccuracy,
          pngAccuracy);
    QVERIFY2(enAccuracy >= 0.99, qPrintable(pageText(1, target)));
    QVERIFY2(zhAccuracy >= 0.97, qPrintable(pageText(1, zhTarget)));
    QVERIFY2(pngAccuracy >= 0.99, qPrintable(pageText(2, target)));

    // Each word's box within 1 mm of the printed word (pdftotext -bbox gives points).
    const QString html
        = tool(QStringLiteral("pdftotext"),
               { QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                 QStringLiteral("-l"), QStringLiteral("1"), target, QStringLiteral("-") });
    static const QRegularExpression wordTag(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<QPair<QString, QRectF>> boxes;
    for (auto m = wordTag.globalMatch(html); m.hasNext();) {
        const auto w = m.next();
        // PDF points to pixels of the 300 dpi page: a word starting 72 points from the left lies
        // at pixel 300.
        const double s = 300.0 / 72.0;
        boxes << qMakePair(
            w.captured(5).replace(QStringLiteral("&amp;"), QStringLiteral("&")),
            QRectF(QPointF(w.captured(1).toDouble() * s, w.captured(2).toDouble() * s),
                   QPointF(w.captured(3).toDouble() * s, w.captured(4).toDouble() * s)));
    }
    // Boxes and printed words are paired by index below, so the counts must agree first. One word
    // split or joined by the reading would shift every later pair, and a surplus box would index
    // past the printed words.
    QCOMPARE(boxes.size(), en.words.size());
    const double mm = kPixelsPerMm;
    for (int i = 0; i < boxes.size(); ++i) {
        const QRectF box = boxes.at(i).second, ink = en.words.at(i).ink;
        const QString what = QStringLiteral("%1 at %2,%3-%4,%5 printed %6 at %7,%8-%9,%10")
                                 .arg(boxes.at(i).first)
                                 .arg(box.left())
                                 .arg(box.top())
                                 .arg(box.right())
                                 .arg(box.bottom())
                                 .arg(en.words.at(i).text)
                                 .arg(ink.left())
                                 .arg(ink.top())
                                 .arg(ink.right())
                                 .arg(ink.bottom());
        // Both ends are held to 1 mm, about 12 pixels here, so a word can't pass by having the
        // right start and the wrong width.
        QVERIFY2(qAbs(box.left() - ink.left()) <= mm && qAbs(box.right() - ink.right()) <= mm,
                 qPrintable(what));
        // The box holds the ink, reaching at most 1 mm past the line's ink.
        QVERIFY2(box.top() <= ink.top() + mm && box.bottom() >= ink.bottom() - mm,
                 qPrintable(what));
        // Limits the height so that a box can't pass by covering neighbouring lines. For ink 30
        // pixels tall the limit is 1.6 * (30 + 23.6), about 86 pixels.
        QVERIFY2(box.height() <= 1.6 * (ink.height() + 2 * mm), qPrintable(what));
    }
}

void TestOcr::smallPrint_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("languages");
    QTest::addColumn<bool>("cjk");
    QTest::addColumn<int>("dpi");
    const QString serif = QStringLiteral("Liberation Serif");
    const QString hei = QStringLiteral("WenQuanYi Micro Hei");
    // The local name chinese holds a language list and hides the function chinese() within this
    // method.
    const QString eng = QStringLiteral("eng"), chinese = QStringLiteral("chi_sim+eng");
    // clang-format off
    QTest::newRow("English")                   << fullLetter()    << serif << eng     << false << 96;
    // The same Chinese text runs at both densities with the same limits, so a difference between
    // the two rows comes from the density alone.
    QTest::newRow("Simplified Chinese")        << chineseLetter() << hei   << chinese << true  << 96;
    QTest::newRow("Simplified Chinese 300dpi") << chineseLetter() << hei   << chinese << true  << 300;
    // clang-format on
}

// 12 pt print in a picture of 96 dpi (and Chinese at 300, whose first line ends in a colon
// Tesseract leaves unread), as the PNG records: the page laid out at that density, the text
// read, each word's box within 1 mm of the printed characters it stands for.
void TestOcr::smallPrint()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, family);
    QFETCH(QString, languages);
    QFETCH(bool, cjk);
    QFETCH(int, dpi);
    // The layout is given for 96 dpi and scaled in whole numbers: at 300 dpi the picture becomes
    // 2481 x 1312 pixels and the last argument 125 in place of 40. The paper size stays the same,
    // so only the number of pixels per character changes.
    const SetPage set
        = setPage(lines, family, 12, QSize(794 * dpi / 96, 420 * dpi / 96), dpi, 40 * dpi / 96);
    const QString dir = outputDir(QStringLiteral("small-") + QTest::currentDataTag());
    const QString picture = save(set.image, dir + QStringLiteral("/letter.png"));
    const QString target = dir + QStringLiteral("/letter.pdf");
    const OcrResult result = IOcrJob::run(request({ picture }, OcrRequest::Pdf, target, languages));
    QVERIFY2(result.ok, qPrintable(result.reason));
    QVERIFY(result.withoutText.isEmpty());

    // At 96 dpi a point is 1.33 pixels and a millimetre 3.8; at 300 dpi they are 4.17 and 11.8.
    // The tolerance is therefore the same on paper but much tighter in pixels for the small
    // picture.
    const double pixelsPerPoint = dpi / 72.0, mm = dpi / 25.4;
    QSizeF size;
    const QList<PdfWord> words = pdfWords(target, 1, &size);
    // Shows that the density was taken from the picture: a 96 dpi page laid out at another density
    // would have the wrong size in points, and every box comparison below would be off by the same
    // factor.
    QVERIFY2(
        qAbs(size.width() * pixelsPerPoint - set.image.width()) < 1
            && qAbs(size.height() * pixelsPerPoint - set.image.height()) < 1,
        qPrintable(QStringLiteral("page of %1 x %2 points").arg(size.width()).arg(size.height())));
    QStringList read;
    for (const PdfWord &word : words)
        read << word.text;
    const double accuracy = characterAccuracy(set.text(), read.join(QLatin1Char(' ')), cjk);
    qInfo("accuracy at %d dpi: %.4f", dpi, accuracy);
    QVERIFY2(accuracy >= 0.95, qPrintable(read.join(QLatin1Char(' '))));

    // Each word against the printed characters from its first to its last, found in reading
    // order a few characters on from the last word matched.
    int next = 0, covered = 0;
    // Failures are gathered and not raised at once, so the message lists every misplaced word:
    // across for left and right edges, upright for top and bottom.
    QStringList across, upright;
    // The printed character glyph nearest to at, at most reach away (before it when back).
    auto find = [&](const QString &glyph, int at, int reach, bool back) {
        // Tries growing distances, forward before back at each one. With at = 10, reach = 2 and
        // back set, the order is 10, 11, 9, 12, 8. Without back the second candidate is -1, which
        // the range check rejects.
        for (int d = 0; d <= reach; ++d)
            for (const int g : { at + d, back ? at - d : -1 })
                if (g >= 0 && g < set.glyphs.size() && set.glyphs.at(g).text == glyph)
                    return g;
        return -1;
    };
    for (const PdfWord &word : words) {
        // Counts UTF-16 units, which equals the number of characters for text in the Basic
        // Multilingual Plane.
        const int units = int(word.text.size());
        // For next = 20 and the word "office", the "o" is looked for at 20 to 23. If it is at 20,
        // the "e" is looked for around 20 + 6 - 1 = 25, up to two places either way. The slack
        // lets a word still be placed when a few characters were left out or misread.
        const int first = find(word.text.left(1), next, 3, false);
        const int last = first < 0 ? -1 : find(word.text.right(1), first + units - 1, 2, true);
        // A word whose ends can't be found is passed over, but next still moves on by its length
        // so that the following words stay in step. Its characters are not added to covered, so
        // the last check limits how many words may be skipped this way.
        if (first < 0 || last < first) {
            next += units;
            continue;
        }
        // Starts as a null rectangle, which takes on the first glyph's ink when united with it;
        // the result spans the printed characters from first to last.
        QRectF ink;
        for (int g = first; g <= last; ++g)
            ink |= set.glyphs.at(g).ink;
        const QRectF box(word.box.topLeft() * pixelsPerPoint,
                         word.box.bottomRight() * pixelsPerPoint);
        const QString what = QStringLiteral("%1 at %2, printed at %3")
                                 .arg(word.text, describe(box), describe(ink));
        // The horizontal edges are compared with the printed characters matched to this very word,
        // so a word may hold several characters, as Chinese text without spaces does.
        if (qAbs(box.left() - ink.left()) > mm || qAbs(box.right() - ink.right()) > mm)
            across << what;
        // The box holds the ink, reaching at most 1 mm past the line's ink.
        if (box.top() > ink.top() + mm || box.bottom() < ink.bottom() - mm
            || box.height() > 1.6 * (ink.height() + 2 * mm))
            upright << what;
        // The range counts in full, including characters between the two ends that were misread,
        // since only the first and last are compared.
        covered += last - first + 1;
        next = last + 1;
    }
    QVERIFY2(upright.isEmpty(), qPrintable(upright.join(QLatin1Char('\n'))));
    QVERIFY2(across.isEmpty(), qPrintable(across.join(QLatin1Char('\n'))));
    // Without this the two lists could be empty simply because few words were matched.
    QVERIFY2(covered >= 0.95 * set.glyphs.size(),
             qPrintable(QStringLiteral("%1 of %2 characters under a word")
                            .arg(covered)
                            .arg(set.glyphs.size())));
}

void TestOcr::pageDensity_data()
{
    // The columns recorded and laidOut differ in just two rows, 72 dpi and no density, and both
    // expect 300.
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("recorded"); // dots per inch the file records; 0 none
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("laidOut"); // dots per inch of the PDF's pages
    // clang-format off
    QTest::newRow("PNG at 96 dpi")          << "png"  << 96  << 1 << 96;
    QTest::newRow("PNG at 600 dpi")         << "png"  << 600 << 1 << 600;
    QTest::newRow("PNG at 72 dpi")          << "png"  << 72  << 1 << 300;
    QTest::newRow("JPEG at 150 dpi")        << "jpg"  << 150 << 1 << 150;
    QTest::newRow("JPEG without density")   << "jpg"  << 0   << 1 << 300;
    QTest::newRow("TIFF at 200 dpi")        << "tif"  << 200 << 1 << 200;
    QTest::newRow("TIFF of 2 pages at 120") << "tif"  << 120 << 2 << 120;
    // clang-format on
}

// Each page of the searchable PDF is laid out at the density its picture records, when that
// is a scan's (a camera's 72 dpi would make it a metre wide): its size in points is its
// pixels at that density.
void TestOcr::pageDensity()
{
    QFETCH(QString, format);
    QFETCH(int, recorded);
    QFETCH(int, pages);
    QFETCH(int, laidOut);
    // Shared by all rows and emptied by outputDir each time, so page.pdf always comes from the
    // current row.
    const QString dir = outputDir(QStringLiteral("density"));
    const QString picture = dir + QStringLiteral("/page.") + format;
    QImage page(640, 480, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        // A plain bar and no text: the test needs only the page's size, so result.withoutText is
        // left unchecked.
        painter.fillRect(QRect(100, 100, 200, 12), Qt::black);
    }
    // QImage records density in dots per metre as a whole number: 96 dpi gives 3779.5, rounded to
    // 3780, which reads back as 96.01 dpi. The comparison of page sizes allows half a point for
    // such rounding.
    page.setDotsPerMeterX(int(recorded / 0.0254 + 0.5));
    page.setDotsPerMeterY(int(recorded / 0.0254 + 0.5));
    // This header shares the pixels of page and copies nothing, so page must stay alive and
    // unchanged until cvtColor has made its own three-channel copy. The stride is passed because
    // QImage may pad its rows.
    const cv::Mat mat(page.height(), page.width(), CV_8UC4, page.bits(),
                      size_t(page.bytesPerLine()));
    cv::Mat bgr;
    cv::cvtColor(mat, bgr, cv::COLOR_BGRA2BGR);
    // Three ways to write the picture: the TIFF writer takes the density from settings, OpenCV
    // writes the JPEG that has none, and Qt saves the dots per metre set above.
    if (format == QLatin1String("tif")) {
        tiffpages::Writer writer;
        QVERIFY(writer.open(picture));
        CaptureSettings settings;
        settings.dpi = recorded;
        for (int i = 0; i < pages; ++i)
            QVERIFY(writer.write(bgr, 5, settings, i, pages));
        // The TIFF must be committed before the job is given its path.
        QVERIFY(writer.commit());
    } else if (recorded == 0) {
        // OpenCV's JFIF header gives an aspect ratio, no density.
        QVERIFY(cv::imwrite(QFile::encodeName(picture).toStdString(), bgr));
    } else {
        save(page, picture);
    }
    const QString target = dir + QStringLiteral("/page.pdf");
    const OcrResult result = IOcrJob::run(request({ picture }, OcrRequest::Pdf, target));
    QVERIFY2(result.ok, qPrintable(result.reason));
    QCOMPARE(result.pages, pages);
    // pdftotext counts pages from 1. The words are dropped; pdfWords is called for the page size
    // alone, and each page of the TIFF is checked.
    for (int n = 1; n <= pages; ++n) {
        QSizeF size;
        pdfWords(target, n, &size);
        // 640 x 480 pixels come to 480 x 360 points at 96 dpi, 153.6 x 115.2 at 300 and 76.8 x
        // 57.6 at 600.
        const QSizeF expected(page.width() * 72.0 / laidOut, page.height() * 72.0 / laidOut);
        QVERIFY2(qAbs(size.width() - expected.width()) < 0.5
                     && qAbs(size.height() - expected.height()) < 0.5,
                 qPrintable(QStringLiteral("page %1: %2 x %3 points, not %4 x %5")
                                .arg(n)
                                .arg(size.width())
                                .arg(size.height())
                                .arg(expected.width())
                                .arg(expected.height())));
    }
}

// UTF-8, a form feed between pages; a multi-page TIFF read page by page.
void TestOcr::textFile()
{
    const QString dir = outputDir(QStringLiteral("txt"));
    const SetPage en = english(), zh = chinese();
    const QString tiff = dir + QStringLiteral("/two-pages.tif");
    {
        tiffpages::Writer writer;
        QVERIFY(writer.open(tiff));
        CaptureSettings settings;
        settings.dpi = 300;
        // Saving as PNG and loading again turns the QImage into the BGR matrix the TIFF writer is
        // given, without loss.
        const cv::Mat enMat = cv::imread(
            QFile::encodeName(save(en.image, dir + QStringLiteral("/en.png"))).toStdString());
        const cv::Mat zhMat = cv::imread(
            QFile::encodeName(save(zh.image, dir + QStringLiteral("/zh.png"))).toStdString());
        // The last two arguments are the page's index and the number of pages, so English is page
        // 0 and Chinese page 1 of 2.
        QVERIFY(writer.write(enMat, 5, settings, 0, 2));
        QVERIFY(writer.write(zhMat, 5, settings, 1, 2));
        QVERIFY(writer.commit());
    }
    const QString jpeg = save(en.image, dir + QStringLiteral("/en.jpg"));
    const QString target = dir + QStringLiteral("/letters.txt");
    IOcrJob job;
    // Both spies are attached before start, so no report can go by unseen.
    QSignalSpy progress(&job, &IOcrJob::sgProgress);
    QSignalSpy finished(&job, &IOcrJob::sgFinished);
    OcrRequest r = request({ tiff, jpeg }, OcrRequest::Text, target, QStringLiteral("chi_sim+eng"));
    // With two workers a later page may be done before an earlier one. Progress must still count
    // 1, 2, 3, and the text must still come in the order of the pictures.
    r.workers = 2;
    QVERIFY(job.start(r));
    QVERIFY(finished.wait(kHangMs));
    // The result is the first argument of the first sgFinished; it can be read only after the wait
    // has succeeded.
    const OcrResult result = finished.at(0).at(0).value<OcrResult>();
    QVERIFY2(result.ok, qPrintable(result.reason));
    QCOMPARE(result.pages, 3);
    // One report per page, counting up to all of them.
    QCOMPARE(progress.size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(progress.at(i), (QList<QVariant> { i + 1, 3 }));

    // Form feeds stand between pages only, two for three pages. One after the last page would make
    // a fourth, empty part and fail the count.
    const QStringList pages = QString::fromUtf8(bytesOf(target)).split(QLatin1Char('\f'));
    QCOMPARE(pages.size(), 3);
    QVERIFY2(characterAccuracy(en.text(), pages.at(0)) >= 0.99, qPrintable(pages.at(0)));
    QVERIFY2(characterAccuracy(zh.text(), pages.at(1), true) >= 0.97, qPrintable(pages.at(1)));
    QVERIFY2(characterAccuracy(en.text(), pages.at(2)) >= 0.99, qPrintable(pages.at(2)));
    // Lines stay lines.
    QCOMPARE(pages.at(0).trimmed().split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(),
             englishLetter().size());
}

// One paragraph per paragraph, each picture's text from a new page, as python-docx reads it.
void TestOcr::wordFile()
{
    const QString dir = outputDir(QStringLiteral("docx"));
    const SetPage en = english(), zh = chinese();
    const QString target = dir + QStringLiteral("/letters.docx");
    const OcrResult result
        = IOcrJob::run(request({ save(en.image, dir + QStringLiteral("/en.jpg")),
                                 save(zh.image, dir + QStringLiteral("/zh.jpg")) },
                               OcrRequest::Word, target, QStringLiteral("chi_sim+eng")));
    QVERIFY2(result.ok, qPrintable(result.reason));
    // Prints one [text, break before] pair per paragraph. python-docx gives None where a paragraph
    // doesn't set the break itself, and bool turns that into false.
    const QString json = python(QStringLiteral("import docx, json, sys\n"
                                               "d = docx.Document(sys.argv[1])\n"
                                               "print(json.dumps([[p.text, bool(p.paragraph_format."
                                               "page_break_before)] for p in d.paragraphs]))"),
                                target);
    const QJsonArray paragraphs = QJsonDocument::fromJson(json.toUtf8()).array();
    QVERIFY2(paragraphs.size() >= 2, qPrintable(json));
    QStringList before, after;
    int breaks = 0;
    for (const QJsonValue &p : paragraphs) {
        const QJsonArray pair = p.toArray();
        // The count goes up before the list is chosen, so the paragraph that carries the break is
        // already put with the second picture's text.
        breaks += pair.at(1).toBool();
        (breaks ? after : before) << pair.at(0).toString();
    }
    // Exactly one break for two pictures: none before the first page's text, which would leave an
    // empty page in front.
    QCOMPARE(breaks, 1);
    // Lines of a paragraph run on: the letter's greeting and body are paragraphs.
    QVERIFY2(before.size() >= 2 && before.size() < englishLetter().size(), qPrintable(json));
    // Joined with spaces because the lines of a paragraph run on in English; the Chinese text
    // below is joined with nothing between its lines.
    QVERIFY2(
        characterAccuracy(englishLetter().join(QLatin1Char(' ')), before.join(QLatin1Char(' ')))
            >= 0.99,
        qPrintable(json));
    QVERIFY2(characterAccuracy(chineseLetter().join(QString()), after.join(QString()), true)
                 >= 0.97,
             qPrintable(json));
}

// One row per line, cells split where the gaps show columns, as openpyxl reads them.
void TestOcr::excelColumns()
{
    const QString dir = outputDir(QStringLiteral("xlsx"));
    const QList<QStringList> table = {
        { QStringLiteral("Item"), QStringLiteral("Quantity"), QStringLiteral("Price") },
        { QStringLiteral("Office chairs"), QStringLiteral("42"), QStringLiteral("1260.00") },
        { QStringLiteral("Desk lamps"), QStringLiteral("7"), QStringLiteral("315.50") },
        { QStringLiteral("Filing cabinets"), QStringLiteral("3"), QStringLiteral("894.00") },
    };
    QImage image(1654, 700, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(50);
        painter.setFont(font);
        // Left edges of the columns in pixels. The rows' baselines lie at 150, 260, 370 and 480,
        // and with 50 pixel print the gaps between columns are far wider than the space within
        // "Office chairs".
        const int columns[] = { 120, 800, 1200 };
        for (int r = 0; r < table.size(); ++r)
            for (int c = 0; c < 3; ++c)
                painter.drawText(columns[c], 150 + r * 110, table.at(r).at(c));
    }
    const QString target = dir + QStringLiteral("/table.xlsx");
    const OcrResult result
        = IOcrJob::run(request({ save(image, dir + QStringLiteral("/table.png")),
                                 save(english().image, dir + QStringLiteral("/letter.jpg")) },
                               OcrRequest::Excel, target));
    QVERIFY2(result.ok, qPrintable(result.reason));
    // Prints a [title, rows] pair per sheet, each row being a list of its cell values.
    const QString json
        = python(QStringLiteral("import openpyxl, json, sys\n"
                                "wb = openpyxl.load_workbook(sys.argv[1])\n"
                                "print(json.dumps([[ws.title, [[c.value for c in row] for row in "
                                "ws.iter_rows()]] for ws in wb.worksheets]))"),
                 target);
    const QJsonArray sheets = QJsonDocument::fromJson(json.toUtf8()).array();
    QCOMPARE(sheets.size(), 2);
    QCOMPARE(sheets.at(0).toArray().at(0).toString(), QStringLiteral("Page 1"));
    const QJsonArray rows = sheets.at(0).toArray().at(1).toArray();
    QCOMPARE(rows.size(), table.size());
    for (int r = 0; r < table.size(); ++r) {
        // QJsonValue::toString gives an empty string for a number, so this comparison also
        // requires the cells to hold text: "1260.00" must come back with its zeros and not as
        // 1260.
        QStringList cells;
        for (const QJsonValue &cell : rows.at(r).toArray())
            cells << cell.toString();
        QCOMPARE(cells, table.at(r));
    }
    // The letter: a row per line, its words in one cell.
    const QJsonArray letter = sheets.at(1).toArray().at(1).toArray();
    // The same job handles a table and a letter, so the splitting into columns must not break
    // ordinary word gaps into cells; the next check finds a whole line in the first cell.
    QCOMPARE(letter.size(), englishLetter().size());
    QVERIFY(characterAccuracy(englishLetter().at(1), letter.at(1).toArray().at(0).toString())
            >= 0.97);
}

// Pictures without text make pages without a text layer and a note; a file that is no
// picture is named and skipped; the export itself succeeds.
void TestOcr::unreadablePages()
{
    const QString dir = outputDir(QStringLiteral("unreadable"));
    QImage blank(1200, 900, QImage::Format_RGB32);
    // Slightly off white, as a picture of paper would be, not pure 255.
    blank.fill(QColor(250, 250, 247));
    cv::Mat noise(900, 1200, CV_8UC3);
    // The fixed seed gives the same noise on each run; the upper bound of 256 is exclusive, so
    // values reach 255.
    cv::RNG(11).fill(noise, cv::RNG::UNIFORM, 0, 256);
    const cv::Mat photo = photograph();
    cv::imwrite(QFile::encodeName(dir + QStringLiteral("/noise.jpg")).toStdString(), noise);
    cv::imwrite(QFile::encodeName(dir + QStringLiteral("/photo.jpg")).toStdString(), photo);
    QFile broken(dir + QStringLiteral("/broken.jpg"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture at all");
    broken.close();
    // The order matters to the checks below: the first three have no text, the fourth is no
    // picture, and the last is a letter that can be read.
    const QStringList pictures
        = { save(blank, dir + QStringLiteral("/blank.jpg")), dir + QStringLiteral("/noise.jpg"),
            dir + QStringLiteral("/photo.jpg"), broken.fileName(),
            save(english().image, dir + QStringLiteral("/letter.jpg")) };
    const QString target = dir + QStringLiteral("/mixed.pdf");
    const OcrResult result = IOcrJob::run(request(pictures, OcrRequest::Pdf, target));
    QVERIFY2(result.ok, qPrintable(result.reason));
    // Five pictures less the broken one. The pages without text still count, and the letter
    // becomes page 4.
    QCOMPARE(result.pages, 4);
    QCOMPARE(result.withoutText, pictures.mid(0, 3));
    QCOMPARE(result.unreadable, QStringList { broken.fileName() });
    int code = -1;
    tool(QStringLiteral("qpdf"), { QStringLiteral("--check"), target }, &code);
    QCOMPARE(code, 0);
    // pdftotext ends each page with a form feed, which trimmed removes, so a page without a text
    // layer compares equal to an empty string.
    for (int page = 1; page <= 3; ++page)
        QCOMPARE(tool(QStringLiteral("pdftotext"),
                      { QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                        QString::number(page), target, QStringLiteral("-") })
                     .trimmed(),
                 QString());

    // Nothing readable: no file, said so.
    const OcrResult none = IOcrJob::run(
        request({ broken.fileName() }, OcrRequest::Text, dir + QStringLiteral("/none.txt")));
    // A job in which no picture could be read fails, unlike the mixed one above, and leaves
    // neither a target nor a part file.
    QVERIFY(!none.ok);
    QVERIFY(!QFileInfo::exists(dir + QStringLiteral("/none.txt")));
    QVERIFY(partFiles(dir).isEmpty());
}

// A language whose data is missing is named with its package before any work; no file.
void TestOcr::missingLanguage()
{
    const QString dir = outputDir(QStringLiteral("missing"));
    // The test needs a language that is absent, so it can't run where the German data is
    // installed.
    if (IOcrLanguages::installed(QStringLiteral("deu")))
        QSKIP("German data is installed here");
    const QString picture = save(english().image, dir + QStringLiteral("/letter.jpg"));
    const QString target = dir + QStringLiteral("/letter.pdf");
    IOcrJob job;
    QSignalSpy progress(&job, &IOcrJob::sgProgress);
    QSignalSpy finished(&job, &IOcrJob::sgFinished);
    // start still returns true; the missing language is reported through sgFinished, as any other
    // result is.
    QVERIFY(job.start(request({ picture }, OcrRequest::Pdf, target, QStringLiteral("eng+deu"))));
    QVERIFY(finished.wait(kHangMs));
    const OcrResult result = finished.at(0).at(0).value<OcrResult>();
    QVERIFY(!result.ok);
    QVERIFY2(result.reason.contains(QStringLiteral("tesseract-ocr-deu")),
             qPrintable(result.reason));
    // No progress at all shows that the job ended before a page was done, although "eng" alone
    // could have been read.
    QVERIFY(progress.isEmpty());
    QVERIFY(!QFileInfo::exists(target));
    QVERIFY(partFiles(dir).isEmpty());
    // The mapping from names to codes doesn't depend on what is installed: "German" becomes "deu"
    // although its data is absent here.
    QCOMPARE(IOcrLanguages::tesseractNames(QStringLiteral("ChinesePRC,English,German")),
             QStringLiteral("chi_sim+eng+deu"));
}

// A cancel stops within the page being read and leaves an older file as it was; Tesseract
// itself stops when asked within a page.
void TestOcr::cancelKeepsOlderFile()
{
    const QString dir = outputDir(QStringLiteral("cancel"));
    const SetPage en = english();
    QStringList pictures;
    for (int i = 0; i < 4; ++i)
        pictures << save(en.image, dir + QStringLiteral("/page%1.jpg").arg(i));
    const QString target = dir + QStringLiteral("/letters.pdf");
    {
        QFile older(target);
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.write("older");
    }
    IOcrJob job;
    QSignalSpy finished(&job, &IOcrJob::sgFinished);
    // Cancels from the first report, when one page is done and three are still to come, so the job
    // is stopped partway and not before or after its work.
    connect(&job, &IOcrJob::sgProgress, &job, [&job](int done, int) {
        if (done == 1)
            job.cancel();
    });
    OcrRequest r = request(pictures, OcrRequest::Pdf, target);
    // One worker, so the pages are read one at a time and the cancel comes while pages are still
    // waiting.
    r.workers = 1;
    QVERIFY(job.start(r));
    QVERIFY(finished.wait(kHangMs));
    const OcrResult result = finished.at(0).at(0).value<OcrResult>();
    // A cancelled job sets cancelled and also leaves ok false, so a caller that looks at ok alone
    // still treats it as not done.
    QVERIFY(result.cancelled);
    QVERIFY(!result.ok);
    // The older bytes must survive, which means the new PDF can't have been written straight into
    // the target.
    QCOMPARE(bytesOf(target), QByteArray("older"));
    QVERIFY(partFiles(dir).isEmpty());

    // From here the engine is used without a job, to test stopping within a page apart from the
    // job's own handling between pages.
    IOcrEngine::limitThreads();
    IOcrEngine engine;
    QString why;
    QVERIFY2(engine.init(QStringLiteral("eng"), &why), qPrintable(why));
    const cv::Mat page = cv::imread(QFile::encodeName(pictures.first()).toStdString());
    OcrPage read;
    int asked = 0;
    // The callback asks for a stop the first time it is called. recognize must then return false,
    // and the count of 1 shows that it was consulted and not called again after saying stop.
    QVERIFY(!engine.recognize(page, 300, read, [&asked] { return ++asked > 0; }));
    QCOMPARE(asked, 1);
    // A stopped reading must leave no partial text in the page object.
    QVERIFY(!read.hasText());
    // The same engine reads the next page in full.
    QVERIFY(engine.recognize(page, 300, read));
    // Uses the engine and the page object that were just stopped, so neither may carry anything
    // over from the broken-off reading.
    QVERIFY(characterAccuracy(en.text(), OcrText::pageText(read)) >= 0.99);
}

// The hidden part file of a running job is recorded from its creation, so that a start after
// an abrupt end names it; the record goes with the file.
void TestOcr::partFileNamedAtNextStart()
{
    const QString dir = outputDir(QStringLiteral("journal"));
    QStringList pictures;
    const SetPage en = english();
    for (int i = 0; i < 3; ++i)
        pictures << save(en.image, dir + QStringLiteral("/page%1.jpg").arg(i));
    const QString target = dir + QStringLiteral("/letters.pdf");
    // Other tests of this program may be writing beside it: only this folder's records count.
    auto recordedHere = [&dir] {
        // The folder's path is escaped because it is used within a pattern, and it ends in a slash
        // so that a folder whose name merely begins the same doesn't match.
        return exportjournal::takeRecorded().filter(QRegularExpression(
            QStringLiteral("^") + QRegularExpression::escape(dir + QLatin1Char('/'))));
    };
    // The result is dropped: the call is there for its effect on records an earlier run may have
    // left for this folder.
    recordedHere();
    IOcrJob job;
    QSignalSpy finished(&job, &IOcrJob::sgFinished);
    QStringList parts, recorded;
    connect(&job, &IOcrJob::sgProgress, &job, [&](int done, int) {
        // Only the first report counts; a later one would overwrite the lists after the cancel.
        if (done != 1)
            return;
        // The folder and the journal are read before cancel, while the job is still running and
        // its part file exists; afterwards both should be empty.
        parts = partFiles(dir);
        recorded = recordedHere();
        job.cancel();
    });
    OcrRequest r = request(pictures, OcrRequest::Pdf, target);
    r.workers = 1;
    QVERIFY(job.start(r));
    QVERIFY(finished.wait(kHangMs));
    // Must come before the next line, which takes the first entry of parts.
    QCOMPARE(parts.size(), 1);
    // The journal holds the full path of the same file that was seen in the folder, so a later
    // start can find it without knowing the target.
    QCOMPARE(recorded, QStringList { QDir(dir).filePath(parts.first()) });
    QVERIFY(finished.at(0).at(0).value<OcrResult>().cancelled);
    QVERIFY(partFiles(dir).isEmpty());
    // Once the job has ended and its part file is gone, no record for this folder may remain.
    QVERIFY(recordedHere().isEmpty());
    QVERIFY(!QFileInfo::exists(target));
}

void TestOcr::uprightTurn_data()
{
    QTest::addColumn<int>("turned"); // clockwise, as the page lies
    QTest::newRow("upright") << 0;
    QTest::newRow("quarter") << 90;
    QTest::newRow("upside down") << 180;
    QTest::newRow("three quarters") << 270;
}

// The turn that sets a page upright, only when the detection is sure of it.
void TestOcr::uprightTurn()
{
    QFETCH(int, turned);
    // The letter is set twice on a taller page, since Tesseract needs a fair number of characters
    // to judge orientation.
    QStringList lines = englishLetter();
    lines << englishLetter();
    const SetPage page = setPage(lines, QStringLiteral("Liberation Serif"), 12, QSize(1654, 1800));
    const QString dir = outputDir(QStringLiteral("upright"));
    const cv::Mat upright = cv::imread(
        QFile::encodeName(save(page.image, dir + QStringLiteral("/page.png"))).toStdString());
    cv::Mat lying = upright;
    // OpenCV's rotate codes are 0 for 90 degrees clockwise, 1 for 180 and 2 for 90
    // counterclockwise, so 90, 180 and 270 map to 0, 1 and 2. An upright page would give -1, which
    // is no code, so it is left as it is.
    if (turned)
        cv::rotate(upright, lying, turned / 90 - 1);
    QString why;
    const int turn = IOcrEngine::uprightTurn(lying, IOcrEngine::kOrientationConfidence, &why);
    // A negative turn means that no confident answer was found, so it has to be ruled out before
    // the sum is judged.
    QVERIFY2(turn >= 0, qPrintable(why));
    // The turn found must complete the circle: a page lying at 90 needs 270 more, and an upright
    // one needs 0.
    QCOMPARE((turned + turn) % 360, 0);

    // Nothing to judge: no turn.
    const cv::Mat blank(1200, 900, CV_8UC3, cv::Scalar(250, 250, 250));
    // -1 keeps "cannot tell" apart from 0, which says that the page is already upright.
    QCOMPARE(IOcrEngine::uprightTurn(blank, IOcrEngine::kOrientationConfidence), -1);
}

// Supplies main with the application object and runs the slots of TestOcr. The moc file is
// included after it because a class with Q_OBJECT declared in a .cpp file needs its generated code
// in the same file.
QTEST_MAIN(TestOcr)
#include "tst_ocr.moc"
