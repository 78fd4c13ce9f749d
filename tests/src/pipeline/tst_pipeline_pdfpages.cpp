// Pictures that leave through an export, checked with pdfimages, pdfinfo, qpdf, tiffinfo and
// unzip: transparency laid on white in PDF, TIFF and OFD; PNG data passed into the PDF byte
// for byte and other pictures stored losslessly; page sizes kept within what PDF allows; the
// PDF of PNG pictures in memory that does not grow with the page count; pages judged ahead of
// the writer kept in order, JPEGs byte for byte, and the room they may take while they wait;
// a PDF of JPEGs written while its pages are judged, built again without a page refused.

#include "../../tools/picturemakers.h"
#include "../testtime.h"
#include "exportstest.h"
#include "pipeline/pdfpagejudge.h"
#include "tiffpagestest.h"

#include <opencv2/imgproc.hpp>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace pipelinetest;
using namespace exportstest;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

void exportTo(const QString &kind, const QString &target, const QStringList &files, int mode = 2)
{
    IImageTansformThread pipeline(nullptr);
    Progress progress(&pipeline);
    if (kind == "pdf")
        pipeline.saveImageToPdf(target, files, mode);
    else if (kind == "tif")
        pipeline.saveImageToTif(target, files, 5);
    else
        pipeline.saveImageToOfd(target, files);
    WAIT_JOB(progress, pipeline);
    QVERIFY2(progress.values.last() == 100, qPrintable(progress.reasons.join('\n')));
}

// A stamp on a transparent sheet: the left half fully transparent over black colour values,
// the right half red at half opacity (BGRA).
cv::Mat stamp(int width, int height)
{
    cv::Mat bgra(height, width, CV_8UC4, cv::Scalar(0, 0, 0, 0));
    bgra(cv::Rect(width / 2, 0, width - width / 2, height)).setTo(cv::Scalar(0, 0, 255, 128));
    return bgra;
}

// The first picture of the PDF at path, as pdfimages extracts it.
cv::Mat firstPdfImage(const QString &pdf)
{
    const QString prefix = QFileInfo(pdf).absolutePath() + "/extracted";
    run("pdfimages", { "-f", "1", "-l", "1", "-png", pdf, prefix });
    return cv::imread((prefix + "-000.png").toStdString(), cv::IMREAD_UNCHANGED);
}

// The concatenated IDAT data of a PNG file.
QByteArray idatData(const QByteArray &png)
{
    QByteArray data;
    int at = 8;
    while (at + 12 <= png.size()) {
        const quint32 length = quint32(uchar(png[at])) << 24 | quint32(uchar(png[at + 1])) << 16
            | quint32(uchar(png[at + 2])) << 8 | uchar(png[at + 3]);
        if (png.mid(at + 4, 4) == "IDAT")
            data += png.mid(at + 8, int(length));
        at += 12 + int(length);
    }
    return data;
}

// The peak resident size (MB) of a process that exports files into target, and its end value.
QPair<double, int> exportInOwnProcess(const QString &target, const QStringList &files)
{
    QProcess helper;
    if (kAddressSanitizer) {
        // The sanitizer's allocator keeps freed blocks in a quarantine (256 MB) that the
        // resident size counts: without it, freed pages leave the process as they would.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString options = environment.value(QStringLiteral("ASAN_OPTIONS"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           options + (options.isEmpty() ? "" : ":")
                               + "quarantine_size_mb=0:thread_local_quarantine_size_kb=0");
        helper.setProcessEnvironment(environment);
    }
    helper.start(QCoreApplication::applicationDirPath() + "/pdfpeak_helper",
                 QStringList { target } + files);
    if (!helper.waitForFinished(300000))
        return { 0, -1 };
    const QString out = QString::fromUtf8(helper.readAllStandardOutput());
    const QRegularExpressionMatch m
        = QRegularExpression("peak ([0-9.]+)\\nend (-?\\d+)").match(out);
    return m.hasMatch() ? qMakePair(m.captured(1).toDouble(), m.captured(2).toInt())
                        : qMakePair(0.0, -1);
}

struct Source
{
    QString name;
    QByteArray bytes; // empty: written by the test itself
    QVector<cv::Mat> pages; // none: refused
    bool asIs = false; // a JPEG whose page is the file
};

// The sources written into dir and exported to a PDF: the refused ones named and left out,
// every other page in order, a JPEG's as its file byte for byte, any other's pixels kept.
void exportInOrder(const QString &dir, const QVector<Source> &sources)
{
    QStringList files, refused;
    QVector<const Source *> pages; // of each page, its source
    for (const Source &source : qAsConst(sources)) {
        const QString path = dir + "/" + source.name;
        if (source.bytes.isEmpty()) {
            QVERIFY(tiffpagestest::writeTiff(
                path, { tiffpagestest::Page::RgbLzw, tiffpagestest::Page::RgbLzw }, 400, 300));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(source.bytes), qint64(source.bytes.size()));
        }
        files << path;
        if (source.pages.isEmpty())
            refused << path;
        for (int p = 0; p < source.pages.size(); ++p)
            pages << &source;
    }

    const QString target = dir + "/out.pdf";
    IImageTansformThread pipeline(nullptr);
    Progress progress(&pipeline);
    pipeline.saveImageToPdf(target, files, 2);
    WAIT_JOB(progress, pipeline);
    QCOMPARE(progress.values.last(), 100);
    QCOMPARE(progress.errors, QStringList());
    QCOMPARE(pipeline.batchOutcome().unreadable, refused);
    int code = -1;
    const QString check = run("qpdf", { "--check", target }, &code);
    QVERIFY2(code == 0, qPrintable(check));
    QCOMPARE(run("qpdf", { "--show-npages", target }).trimmed().toInt(), pages.size());

    run("pdfimages", { "-all", target, dir + "/page" });
    const QStringList extracted = QDir(dir).entryList({ "page-*" }, QDir::Files, QDir::Name);
    QCOMPARE(extracted.size(), pages.size());
    QHash<const Source *, int> pageOf; // the next page of each source
    for (int i = 0; i < pages.size(); ++i) {
        const Source &source = *pages.at(i);
        const QString path = dir + "/" + extracted.at(i);
        const QString what = QString("page %1 from %2").arg(i + 1).arg(source.name);
        if (source.asIs) {
            QVERIFY2(path.endsWith(".jpg"), qPrintable(what + ": " + path));
            QVERIFY2(fileBytes(path) == source.bytes, qPrintable(what));
            continue;
        }
        QVERIFY2(path.endsWith(".png"), qPrintable(what + ": " + path));
        const cv::Mat back = cv::imread(path.toStdString(), cv::IMREAD_UNCHANGED);
        const cv::Mat &expected = source.pages.at(pageOf[&source]++);
        QVERIFY2(back.size == expected.size && back.type() == expected.type(), qPrintable(what));
        QVERIFY2(cv::norm(back, expected, cv::NORM_INF) == 0.0, qPrintable(what));
    }
}

} // namespace

class TestPipelinePdfPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { startPipelineTests(home); }

    // A PNG with alpha leaves without it: transparent parts white, half-transparent red pink,
    // no alpha channel in the file.
    void transparencyLaidOnWhite_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("pdf") << "pdf";
        QTest::newRow("tif") << "tif";
        QTest::newRow("ofd") << "ofd";
    }

    void transparencyLaidOnWhite()
    {
        QFETCH(QString, kind);
        const QString dir = outputDir("white-" + kind);
        const QString source = dir + "/stamp.png";
        QVERIFY(cv::imwrite(source.toStdString(), stamp(200, 120)));
        const QString target = dir + "/out." + kind;
        exportTo(kind, target, { source });
        cv::Mat page;
        if (kind == "pdf") {
            page = firstPdfImage(target);
            QVERIFY(!run("pdfimages", { "-list", target }).contains("smask"));
        } else if (kind == "tif") {
            const QString info = run("tiffinfo", { target });
            QVERIFY2(info.contains("Samples/Pixel: 3") && !info.contains("Extra Samples"),
                     qPrintable(info));
            page = cv::imread(target.toStdString(), cv::IMREAD_UNCHANGED);
        } else {
            int code = -1;
            run("unzip", { "-o", "-q", target, "-d", dir + "/unzipped" }, &code);
            QCOMPARE(code, 0);
            QStringList pngs;
            QDirIterator it(dir + "/unzipped", { "*.png" }, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                pngs << it.next();
            QCOMPARE(pngs.size(), 1);
            page = cv::imread(pngs.first().toStdString(), cv::IMREAD_UNCHANGED);
        }
        QCOMPARE(page.cols, 200);
        QCOMPARE(page.channels(), 3);
        const cv::Vec3b left = page.at<cv::Vec3b>(60, 40), right = page.at<cv::Vec3b>(60, 160);
        QCOMPARE(left, cv::Vec3b(255, 255, 255));
        for (int c = 0; c < 2; ++c) // blue and green halfway to white
            QVERIFY2(std::abs(int(right[c]) - 127) <= 2, qPrintable(QString::number(right[c])));
        QCOMPARE(int(right[2]), 255);
    }

    // An 8-bit grey or RGB PNG goes into the PDF as its own compressed data (the stream is
    // the file's IDAT bytes); one with alpha, 16 bits or a palette is decoded and stored
    // losslessly; a PNG whose data was cut is left out. pdfimages reads every pixel back.
    void pngPages()
    {
        const QString dir = outputDir("png-pages");
        const cv::Mat blocks = colourBlocks(330, 210, 5);
        cv::Mat grey, deep, paletteLike;
        cv::cvtColor(blocks, grey, cv::COLOR_BGR2GRAY);
        blocks.convertTo(deep, CV_16UC3, 257.0);
        QVERIFY(cv::imwrite((dir + "/rgb.png").toStdString(), blocks));
        QVERIFY(cv::imwrite((dir + "/grey.png").toStdString(), grey));
        QVERIFY(cv::imwrite((dir + "/deep.png").toStdString(), deep));
        QVERIFY(QImage(dir + "/rgb.png")
                    .convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither)
                    .save(dir + "/palette.png"));
        QByteArray cut = fileBytes(dir + "/rgb.png");
        const int idat = cut.indexOf("IDAT");
        cut = cut.left(idat + 4 + 2000) + cut.right(12); // data cut, the end chunk kept
        {
            QFile file(dir + "/cut.png");
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(cut);
        }
        const QString target = dir + "/out.pdf";
        exportTo("pdf", target,
                 { dir + "/rgb.png", dir + "/grey.png", dir + "/cut.png", dir + "/deep.png",
                   dir + "/palette.png" });
        int code = -1;
        const QString check = run("qpdf", { "--check", target }, &code);
        QVERIFY2(code == 0, qPrintable(check));
        QCOMPARE(run("qpdf", { "--show-npages", target }).trimmed(), QStringLiteral("4"));

        // The first page's stream holds the PNG's data as it stands.
        const QString list = run("pdfimages", { "-list", target });
        const QRegularExpressionMatch first
            = QRegularExpression("\\n\\s+1\\s+0\\s+image\\s+330\\s+210\\s+rgb\\s+3\\s+8\\s+image"
                                 "\\s+no\\s+(\\d+)\\s+0")
                  .match(list);
        QVERIFY2(first.hasMatch(), qPrintable(list));
        const QString object = first.captured(1);
        QProcess raw;
        raw.start("qpdf", { "--show-object=" + object, "--raw-stream-data", target });
        QVERIFY(raw.waitForFinished(kHangMs));
        QCOMPARE(raw.readAllStandardOutput(), idatData(fileBytes(dir + "/rgb.png")));

        run("pdfimages", { "-png", target, dir + "/page" });
        const cv::Mat expected[]
            = { blocks, grey, blocks, cv::imread((dir + "/palette.png").toStdString()) };
        for (int i = 0; i < 4; ++i) {
            const cv::Mat back = cv::imread(
                (dir + QString("/page-%1.png").arg(i, 3, 10, QChar('0'))).toStdString(),
                cv::IMREAD_UNCHANGED);
            QCOMPARE(back.channels(), expected[i].channels());
            QVERIFY2(cv::norm(back, expected[i], cv::NORM_INF) == 0.0,
                     qPrintable(QString::number(i)));
        }
    }

    // "Original size" pages a picture at 300 dpi: a 12 x 12 picture would be 2.9 points and a
    // 60500 pixel long one 14520, outside what PDF allows. Each page is kept within 3 to 14400
    // points with the picture scaled into it, and the document is made with every page.
    void pageSizesWithinPdfLimits()
    {
        const QString dir = outputDir("page-limits");
        const QString good = writeBlocks(dir + "/good.jpg", 600, 400, 3);
        QVERIFY(cv::imwrite((dir + "/tiny.png").toStdString(), colourBlocks(12, 12, 4)));
        QVERIFY(cv::imwrite((dir + "/long.png").toStdString(), colourBlocks(60500, 300, 5)));
        const QString target = dir + "/out.pdf";
        exportTo("pdf", target, { good, dir + "/tiny.png", dir + "/long.png" });
        int code = -1;
        const QString check = run("qpdf", { "--check", target }, &code);
        QVERIFY2(code == 0, qPrintable(check));
        const QString info = run("pdfinfo", { "-f", "1", "-l", "3", target });
        QVERIFY2(info.contains(QRegularExpression("Page\\s+1 size:\\s+144 x 96 pts")),
                 qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression("Page\\s+2 size:\\s+3 x 3 pts")),
                 qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression("Page\\s+3 size:\\s+14400 x 71.405\\d* pts")),
                 qPrintable(info));
        // The pictures themselves are whole.
        const QString list = run("pdfimages", { "-list", target });
        QVERIFY2(list.contains(QRegularExpression("\\s2\\s+1\\s+image\\s+12\\s+12\\s"))
                     && list.contains(QRegularExpression("\\s3\\s+2\\s+image\\s+60500\\s+300\\s")),
                 qPrintable(list));
    }

    // More JPEGs than wait for the writer at once, mixed with a cut JPEG, an arithmetic-coded
    // one whole and cut, PNGs with and without alpha and a TIFF of two pages: the pages come
    // in the order of the files, the cut files are named and left out, each JPEG leaves byte
    // for byte and every other page holds its picture's pixels.
    void pagesJudgedAheadKeepOrder()
    {
        const QString dir = outputDir("judged-ahead");
        picturemakers::JpegOptions baseline, arithmetic;
        arithmetic.arithmetic = true;
        // A typeset page of its own size and text for each source, so a page out of place shows.
        int drawn = 0;
        auto nextPage = [&drawn] {
            ++drawn;
            return picturemakers::page(520 + 8 * drawn, 700 + 4 * drawn, unsigned(drawn));
        };
        auto jpegSource = [&](const QString &name, const picturemakers::JpegOptions &options) {
            const cv::Mat bgr = nextPage();
            const QByteArray bytes = picturemakers::jpeg(bgr, options);
            const cv::Mat decoded = cv::imdecode(
                cv::Mat(1, bytes.size(), CV_8UC1, const_cast<char *>(bytes.constData())),
                cv::IMREAD_ANYCOLOR);
            return Source { name, bytes, { decoded }, !options.arithmetic };
        };
        QVector<Source> sources;
        for (int i = 0; i < 5; ++i)
            sources << jpegSource(QString("a%1.jpg").arg(i), baseline);
        Source cut = jpegSource("cut.jpg", baseline);
        cut.bytes = cut.bytes.left(cut.bytes.size() * 6 / 10);
        cut.pages.clear();
        sources << cut;
        const cv::Mat plain = nextPage();
        sources << Source { "plain.png", picturemakers::png(plain), { plain } };
        sources << jpegSource("arithmetic.jpg", arithmetic);
        Source arithmeticCut = jpegSource("arithmetic-cut.jpg", arithmetic);
        arithmeticCut.bytes = arithmeticCut.bytes.left(arithmeticCut.bytes.size() * 6 / 10);
        arithmeticCut.pages.clear();
        sources << arithmeticCut;
        for (int i = 0; i < 4; ++i)
            sources << jpegSource(QString("b%1.jpg").arg(i), baseline);
        // A stamp: the top band transparent, the rest opaque.
        cv::Mat stamped = nextPage(), bgra, onWhite = stamped.clone();
        cv::cvtColor(stamped, bgra, cv::COLOR_BGR2BGRA);
        bgra(cv::Rect(0, 0, bgra.cols, 90)).setTo(cv::Scalar(0, 0, 0, 0));
        onWhite(cv::Rect(0, 0, bgra.cols, 90)).setTo(cv::Scalar(255, 255, 255));
        sources << Source { "stamp.png", picturemakers::png(bgra), { onWhite } };
        sources << Source { "two.tif",
                            {},
                            { tiffpagestest::pageScene(400, 300, 0),
                              tiffpagestest::pageScene(400, 300, 1) } };
        for (int i = 0; i < 6; ++i)
            sources << jpegSource(QString("c%1.jpg").arg(i), baseline);

        int pageCount = 0;
        for (const Source &source : qAsConst(sources))
            pageCount += source.pages.size();
        QVERIFY(pageCount > 16);
        exportInOrder(dir, sources);
    }

    // Exports of JPEGs alone are written while the pages are judged; a page refused on the
    // way has the document built again without it.
    void jpegsWrittenAsJudged_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("damaged"); // -1: none
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("commentBytes"); // in each header
        QTest::newRow("12 whole JPEGs") << 12 << -1 << "" << 0;
        QTest::newRow("the 7th of 12 cut") << 12 << 6 << "cut" << 0;
        QTest::newRow("the first of 10 with a bad Huffman code") << 10 << 0 << "bad code" << 0;
        QTest::newRow("the last of 11 cut") << 11 << 10 << "cut" << 0;
        QTest::newRow("headers over 64 KB, the 5th of 9 damaged") << 9 << 4 << "bad code" << 100000;
    }

    void jpegsWrittenAsJudged()
    {
        QFETCH(int, count);
        QFETCH(int, damaged);
        QFETCH(QString, damage);
        QFETCH(int, commentBytes);
        const QString dir = outputDir(QString("written-as-judged-%1").arg(QTest::currentDataTag()));
        QVector<Source> sources;
        for (int i = 0; i < count; ++i) {
            const cv::Mat bgr = picturemakers::page(600 + 8 * i, 820 + 4 * i, unsigned(i + 1));
            QByteArray bytes = picturemakers::jpeg(bgr, {});
            const cv::Mat decoded = cv::imdecode(
                cv::Mat(1, bytes.size(), CV_8UC1, const_cast<char *>(bytes.constData())),
                cv::IMREAD_ANYCOLOR);
            for (int left = commentBytes; left > 0; left -= 60000) {
                const int length = qMin(left, 60000);
                QByteArray comment("\xFF\xFE", 2);
                comment.append(char((length + 2) >> 8)).append(char((length + 2) & 0xFF));
                comment.append(QByteArray(length, char('a' + i)));
                bytes.insert(2, comment);
            }
            Source source {
                QString("page%1.jpg").arg(i, 2, 10, QChar('0')), bytes, { decoded }, true
            };
            if (i == damaged) {
                source.bytes = damage == "cut" ? bytes.left(bytes.size() * 6 / 10)
                                               : picturemakers::withBadHuffmanCode(bytes);
                source.pages.clear();
            }
            sources << source;
        }
        if (damaged >= 0)
            QTest::ignoreMessage(
                QtWarningMsg,
                QRegularExpression("can't be written as laid out.*page"
                                   + QString("%1").arg(damaged, 2, 10, QChar('0'))));
        exportInOrder(dir, sources);
    }

    // Pages judged ahead wait for the writer at most eight at a time and at most 48 MB of
    // them (what they keep: here JPEG headers made large by comments), the page the writer
    // needs next always judged: how many are ahead once the judging threads rest, at first and
    // after each page the writer takes.
    void judgesWaitForRoom_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("commentMb"); // in each JPEG's header
        QTest::addColumn<QList<int>>("ahead");
        // clang-format off
        QTest::newRow("small pages")     << 12 << 0  << QList<int> { 8, 8, 8, 8, 8, 7, 6, 5, 4, 3, 2, 1, 0 };
        QTest::newRow("13 MB headers")   << 4  << 13 << QList<int> { 3, 3, 2, 1, 0 };
        QTest::newRow("50 MB headers")   << 2  << 50 << QList<int> { 1, 1, 0 };
        // clang-format on
    }

    void judgesWaitForRoom()
    {
        QFETCH(int, files);
        QFETCH(int, commentMb);
        QFETCH(QList<int>, ahead);
        QTemporaryDir folder; // files of up to 50 MB, not kept
        QVERIFY(folder.isValid());
        const QString dir = folder.path();
        QByteArray jpeg = picturemakers::jpeg(picturemakers::page(96, 64, 3), {});
        QVERIFY(!jpeg.isEmpty());
        // Comment segments of the most bytes a segment holds, after the start marker.
        const QByteArray comment = QByteArray("\xFF\xFE\xFF\xFF", 4) + QByteArray(0xFFFF - 2, 'c');
        jpeg.insert(
            2, comment.repeated(commentMb * (1 << 20) / comment.size() + (commentMb > 0 ? 1 : 0)));
        QStringList paths;
        for (int i = 0; i < files; ++i) {
            paths << dir + QString("/%1.jpg").arg(i);
            QFile file(paths.last());
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(jpeg), qint64(jpeg.size()));
        }
        pdfpages::Judges judges(paths, QVector<bool>(files, true));
        for (int taken = 0; taken <= files; ++taken) {
            QTRY_VERIFY_WITH_TIMEOUT(judges.aheadAtRest() >= 0, kHangMs);
            QCOMPARE(judges.aheadAtRest(), ahead.at(taken));
            if (taken == files)
                break;
            const pdfpages::JudgedPage page = judges.take(taken);
            QCOMPARE(int(page.kind), int(pdfpages::JudgedPage::Kind::Jpeg));
            QCOMPARE(page.fileSize, size_t(jpeg.size()));
            QVERIFY(page.jpegHeader.size() > size_t(commentMb) << 20);
        }
    }

    // Forty PNG pages (half passed through, half with alpha and deflated) take no more memory
    // at their peak than ten of the same pictures: pages are not held until the save. Each
    // export runs in a process of its own.
    void pngPdfMemoryDoesNotGrowWithPages()
    {
        const QString dir = outputDir("png-memory");
        QStringList ten;
        for (int i = 0; i < 10; ++i) {
            const QImage scene = documentScene(1400, 1050, i % 2 == 0, unsigned(i));
            const QString path = dir + QString("/%1.png").arg(i);
            if (i % 2 == 0) {
                QVERIFY(scene.convertToFormat(QImage::Format_RGB888).save(path));
            } else {
                QImage stamped = scene.convertToFormat(QImage::Format_ARGB32);
                for (int y = 0; y < 300; ++y) // a transparent band
                    for (int x = 0; x < stamped.width(); ++x)
                        stamped.setPixelColor(x, y, QColor(0, 0, 0, 0));
                QVERIFY(stamped.save(path));
            }
            ten << path;
        }
        const auto [peakTen, endTen] = exportInOwnProcess(dir + "/ten.pdf", ten);
        const auto [peakForty, endForty]
            = exportInOwnProcess(dir + "/forty.pdf", ten + ten + ten + ten);
        QCOMPARE(endTen, 100);
        QCOMPARE(endForty, 100);
        qInfo("peak resident size: 10 pages %.1f MB, 40 pages %.1f MB", peakTen, peakForty);
        // Holding the pages would add 30 x 4.4 MB. The sanitizer's allocator keeps some more
        // memory in its size classes and its shadow.
        QVERIFY2(peakForty < peakTen + (kAddressSanitizer ? 60.0 : 40.0),
                 qPrintable(QString("10 pages %1 MB, 40 pages %2 MB").arg(peakTen).arg(peakForty)));
        QCOMPARE(run("qpdf", { "--show-npages", dir + "/forty.pdf" }).trimmed(),
                 QStringLiteral("40"));
    }

private:
    QTemporaryDir home;
};

QTEST_MAIN(TestPipelinePdfPages)
#include "tst_pipeline_pdfpages.moc"
