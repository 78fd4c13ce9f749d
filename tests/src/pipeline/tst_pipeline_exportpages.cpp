// Exports of multi-page TIFFs (every page, in order, whatever the compression) to PDF, TIFF and
// OFD, read back with qpdf, pdfinfo, tiffinfo, unzip and xmllint; a cancel keeping the pages
// made so far; a PDF that would pass 2 GiB refused before anything is written.

#include "../testtime.h"
#include "exportstest.h"
#include "tiffpagestest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtEndian>

#include <zlib.h>

using namespace pipelinetest;
using namespace exportstest;

namespace {

// The bound of the 2 GB export's wait; the program's Qt Test and CTest limits are set above
// it (CMakeLists.txt).
constexpr int kBigJobMs = 5 * kHangMs;

// A TIFF of pages RGB pages of width x 48 written with compression, each page its own scene.
bool writeCompressedTiff(const QString &path, int pages, int width, int compression)
{
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    bool ok = true;
    for (int i = 0; ok && i < pages; ++i) {
        cv::Mat rgb;
        cv::cvtColor(tiffpagestest::pageScene(width, 48, i), rgb, cv::COLOR_BGR2RGB);
        const bool jpeg = compression == COMPRESSION_JPEG;
        ok = TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE)
            && TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width))
            && TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(48))
            && TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8)
            && TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3)
            && TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG)
            && TIFFSetField(tif, TIFFTAG_COMPRESSION, compression)
            && TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, jpeg ? PHOTOMETRIC_YCBCR : PHOTOMETRIC_RGB)
            && (!jpeg || TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB))
            && TIFFSetField(tif, TIFFTAG_PAGENUMBER, uint16_t(i), uint16_t(pages))
            && TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(16));
        for (int y = 0; ok && y < rgb.rows; ++y)
            ok = TIFFWriteScanline(tif, rgb.ptr(y), uint32_t(y), 0) >= 0;
        ok = ok && TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    return ok;
}

// The pages' widths of an export in order: PDF pages at 300 dpi (mode 2), TIFF directories,
// OFD pages at 96 dpi; empty when a checking tool refuses the file.
QList<int> pageWidths(const QString &kind, const QString &path)
{
    int code = -1;
    QList<int> widths;
    if (kind == "pdf") {
        run("qpdf", { "--check", path }, &code);
        if (code != 0)
            return {};
        static const QRegularExpression size(QStringLiteral("Page +\\d+ size: +([0-9.]+) x"));
        auto it = size.globalMatch(run("pdfinfo", { "-f", "1", "-l", "9999", path }));
        while (it.hasNext())
            widths << qRound(it.next().captured(1).toDouble() * 300 / 72);
        return widths;
    }
    if (kind == "tif") {
        for (const QSize &size : tiffpagestest::pageSizes(path))
            widths << size.width();
        return widths;
    }
    run("unzip", { "-t", path }, &code);
    if (code != 0)
        return {};
    const QString tree = path + ".tree";
    QDir(tree).removeRecursively();
    run("unzip", { "-q", "-o", path, "-d", tree });
    run("xmllint", { "--noout", tree + "/Doc_0/Document.xml" }, &code);
    if (code != 0)
        return {};
    // Pages in the document's order, each with its box in millimetres.
    QFile document(tree + "/Doc_0/Document.xml");
    document.open(QIODevice::ReadOnly);
    QXmlStreamReader xml(&document);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != QLatin1String("Page"))
            continue;
        const QString content = tree + "/Doc_0/" + xml.attributes().value("BaseLoc").toString();
        run("xmllint", { "--noout", content }, &code);
        if (code != 0)
            return {};
        const QString box
            = run("xmllint", { "--xpath", "string(//*[local-name()='PhysicalBox'])", content })
                  .trimmed();
        widths << qRound(box.section(' ', 2, 2).toDouble() * 96 / 25.4);
    }
    return widths;
}

// An export of files to target: a PDF at the pictures' size, a TIFF with compression, an OFD.
void startExport(IImageTansformThread &pipeline, const QString &kind, const QString &target,
                 const QStringList &files, int compression)
{
    if (kind == "pdf")
        pipeline.saveImageToPdf(target, files, 2);
    else if (kind == "tif")
        pipeline.saveImageToTif(target, files, compression);
    else
        pipeline.saveImageToOfd(target, files);
}

struct Compression
{
    const char *name;
    int code;
};
const Compression kCompressions[] = { { "none", COMPRESSION_NONE },
                                      { "lzw", COMPRESSION_LZW },
                                      { "deflate", COMPRESSION_ADOBE_DEFLATE },
                                      { "jpeg", COMPRESSION_JPEG },
                                      { "packbits", COMPRESSION_PACKBITS } };

// A PNG of width x height black RGB pixels whose data is stored, not compressed: its file is
// as large as its pixels, and a PDF takes its data as it stands.
bool writeStoredPng(const QString &path, int width, int height)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    auto chunk = [&file](const char *type, const QByteArray &data) {
        QByteArray out(4, '\0');
        qToBigEndian(quint32(data.size()), out.data());
        out += type;
        out += data;
        QByteArray crc(4, '\0');
        qToBigEndian(quint32(crc32(crc32(0, nullptr, 0),
                                   reinterpret_cast<const Bytef *>(out.constData() + 4),
                                   uInt(out.size() - 4))),
                     crc.data());
        return file.write(out + crc) == out.size() + 4;
    };
    QByteArray header(13, '\0');
    qToBigEndian(quint32(width), header.data());
    qToBigEndian(quint32(height), header.data() + 4);
    header[8] = 8; // bits
    header[9] = 2; // RGB
    bool ok = file.write("\x89PNG\r\n\x1a\n", 8) == 8 && chunk("IHDR", header);
    z_stream z {};
    ok = ok && deflateInit(&z, Z_NO_COMPRESSION) == Z_OK;
    const QByteArray row(1 + width * 3, '\0'); // filter type 0 and black pixels
    QByteArray out(1 << 22, '\0');
    for (int y = 0; ok && y <= height; ++y) {
        const bool last = y == height;
        z.next_in = last ? nullptr : reinterpret_cast<Bytef *>(const_cast<char *>(row.data()));
        z.avail_in = last ? 0 : uInt(row.size());
        int status = Z_OK;
        do {
            z.next_out = reinterpret_cast<Bytef *>(out.data());
            z.avail_out = uInt(out.size());
            status = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            const int n = out.size() - int(z.avail_out);
            ok = status != Z_STREAM_ERROR && (n == 0 || chunk("IDAT", out.left(n)));
        } while (ok && (z.avail_out == 0 || (last && status != Z_STREAM_END)));
    }
    deflateEnd(&z);
    return ok && chunk("IEND", QByteArray());
}

} // namespace

class TestPipelineExportPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        startPipelineTests(home);
        resetNaming(home.path());
    }

    void everyPageInOrder_data();
    void everyPageInOrder();
    void cancelKeepsThePagesMade_data();
    void cancelKeepsThePagesMade();
    void pdfPastTwoGiBRefusedBeforeWriting();
    void damagedPagesNamedAndLeftOut_data() { everyPageInOrder_data(); }
    void damagedPagesNamedAndLeftOut();

private:
    QTemporaryDir home;
};

void TestPipelineExportPages::everyPageInOrder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("pdf") << "pdf";
    QTest::newRow("tif") << "tif";
    QTest::newRow("ofd") << "ofd";
}

// A TIFF of each compression (its own width, 2 or 3 pages) and a JPEG between them: every
// page of every file, in the list's order.
void TestPipelineExportPages::everyPageInOrder()
{
    QFETCH(QString, kind);
    const QString dir = outputDir("pages-" + kind);
    QStringList files;
    QList<int> expected;
    int width = 64;
    for (const Compression &c : kCompressions) {
        const int pages = 2 + int(files.size() % 2);
        const QString path = dir + QString("/%1.tif").arg(c.name);
        QVERIFY2(writeCompressedTiff(path, pages, width, c.code), c.name);
        files << path;
        for (int p = 0; p < pages; ++p)
            expected << width;
        width += 8;
        if (files.size() == 2) {
            files << writeBlocks(dir + "/between.jpg", 50, 30);
            expected << 50;
        }
    }
    IImageTansformThread pipeline(nullptr);
    Progress progress(&pipeline);
    const QString target = dir + "/out." + kind;
    startExport(pipeline, kind, target, files, COMPRESSION_LZW);
    WAIT_JOB(progress, pipeline);
    QCOMPARE(progress.values.last(), 100);
    QVERIFY(progress.errors.isEmpty());
    QCOMPARE(pageWidths(kind, target), expected);
    // Progress counts pages, not files.
    QVERIFY(progress.values.size() >= expected.size());
    QVERIFY(pipeline.batchOutcome().unreadable.isEmpty());
    QVERIFY(leftovers(dir).isEmpty());
}

// A TIFF of three pages whose second is damaged, a one-page TIFF that is damaged and a JPEG:
// the export holds pages 1 and 3 and the JPEG, and names the damaged page and file.
void TestPipelineExportPages::damagedPagesNamedAndLeftOut()
{
    using tiffpagestest::Page;
    QFETCH(QString, kind);
    const QString dir = outputDir("damaged-" + kind);
    const QString three = dir + "/three.tif", one = dir + "/one.tif";
    QVERIFY(
        tiffpagestest::writeTiff(three, { Page::RgbLzw, Page::RgbLzw, Page::RgbLzw }, 240, 160));
    QVERIFY(tiffpagestest::writeTiff(one, { Page::RgbLzw }, 200, 160));
    QVERIFY(tiffpagestest::damagePage(three, 1));
    QVERIFY(tiffpagestest::damagePage(one, 0));
    const QStringList files { three, one, writeBlocks(dir + "/after.jpg", 50, 30) };
    IImageTansformThread pipeline(nullptr);
    Progress progress(&pipeline);
    const QString target = dir + "/out." + kind;
    startExport(pipeline, kind, target, files, COMPRESSION_LZW);
    WAIT_JOB(progress, pipeline);
    QCOMPARE(progress.values.last(), 100);
    QCOMPARE(pageWidths(kind, target), (QList<int> { 240, 240, 50 }));
    QCOMPARE(pipeline.batchOutcome().unreadable, (QStringList { three + " (page 2)", one }));
    QVERIFY(leftovers(dir).isEmpty());
}

void TestPipelineExportPages::cancelKeepsThePagesMade_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("older");
    QTest::newRow("pdf, new name") << "pdf" << false;
    QTest::newRow("tif, new name") << "tif" << false;
    QTest::newRow("ofd, new name") << "ofd" << false;
    QTest::newRow("pdf, older file") << "pdf" << true;
    QTest::newRow("tif, older file") << "tif" << true;
    QTest::newRow("ofd, older file") << "ofd" << true;
}

// Stopped after the second of six pages (one TIFF of 4, two JPEGs): under a new name the two
// pages stay as a complete file; over an older file nothing is saved and the older one stays.
void TestPipelineExportPages::cancelKeepsThePagesMade()
{
    QFETCH(QString, kind);
    QFETCH(bool, older);
    const QString dir = outputDir(QString("cancel-pages-%1-%2").arg(kind).arg(older));
    const QString tiff = dir + "/four.tif";
    QVERIFY(writeCompressedTiff(tiff, 4, 96, COMPRESSION_LZW));
    const QStringList files { tiff, writeBlocks(dir + "/a.jpg", 50, 30),
                              writeBlocks(dir + "/b.jpg", 50, 30) };
    const QString target = dir + "/out." + kind;
    if (older) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("older file");
    }
    IImageTansformThread pipeline(nullptr);
    Progress progress(&pipeline);
    stopAt(&pipeline, kind == "tif" ? 2 * 100 / 7 : 2 * 100 / 6);
    startExport(pipeline, kind, target, files, COMPRESSION_NONE);
    WAIT_JOB(progress, pipeline);
    QCOMPARE(progress.values.last(), 0);
    QVERIFY(progress.errors.isEmpty());
    const IImageTansformThread::ExportCancel cancelled = pipeline.batchOutcome().cancelled;
    QCOMPARE(cancelled.total, 6);
    if (older) {
        QCOMPARE(cancelled.kept, 0);
        QVERIFY(cancelled.keptPath.isEmpty());
        QCOMPARE(fileBytes(target), QByteArray("older file"));
    } else {
        QCOMPARE(cancelled.kept, 2);
        QCOMPARE(cancelled.keptPath, target);
        QCOMPARE(pageWidths(kind, target), QList<int>({ 96, 96 }));
    }
    QVERIFY(leftovers(dir).isEmpty());
}

// Four listings of a 540 MB PNG whose data a PDF keeps as it stands: past what libharu's 32-bit
// offsets reach. Refused after the third, with how to split, and no file made.
void TestPipelineExportPages::pdfPastTwoGiBRefusedBeforeWriting()
{
    QTemporaryDir dir;
    const QString png = dir.filePath("stored.png");
    QVERIFY(writeStoredPng(png, 12000, 15000));
    QVERIFY(QFileInfo(png).size() > 540000000);
    IImageTansformThread pipeline(nullptr);
    Progress progress(&pipeline);
    const QString target = dir.filePath("big.pdf");
    pipeline.saveImageToPdf(target, { png, png, png, png }, 2);
    // Reads 2 GB of pictures: 16 s on a quiet machine, over two minutes beside a full suite.
    WAIT_JOB_WITHIN(progress, pipeline, kBigJobMs);
    QCOMPARE(progress.values.last(), 0);
    QCOMPARE(progress.errors, QStringList { target });
    QVERIFY2(progress.reasons.first().contains("larger than 2 GB")
                 && progress.reasons.first().contains("the first 3 pages, up to stored.png"),
             qPrintable(progress.reasons.first()));
    QVERIFY(!QFileInfo::exists(target));
    QCOMPARE(folderEntries(dir.path()), QStringList { "stored.png" });
    QVERIFY(leftovers(dir.path()).isEmpty());
}

QTEST_MAIN(TestPipelineExportPages)
#include "tst_pipeline_exportpages.moc"
