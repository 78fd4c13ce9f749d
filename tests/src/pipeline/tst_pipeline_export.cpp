// PDF and multi-page TIFF export, checked with qpdf, pdfinfo, pdfimages, pdftoppm and
// tiffinfo: page modes, pass-through JPEG, compressions, progress, cancel, a full disk,
// hostile and unreadable sources.

#include "../testtime.h"
#include "exportstest.h"
#include "hostilepictures.h"

#include <opencv2/imgproc.hpp>

#include <turbojpeg.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/resource.h>

using namespace pipelinetest;
using namespace exportstest;

namespace {

// Pictures of width x height and an older file at the target "out.<kind>" in dir.
QStringList sourcesAndOlderTarget(const QString &dir, const QString &kind, int count, int width,
                                  int height)
{
    // The ten bytes put at the target are not a valid document of any kind, so a test that reads
    // them back unchanged knows that the export left the file alone. cancel() removes them again
    // for its rows with a new name.
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << writeBlocks(dir + QString("/%1.jpg").arg(i), width, height, unsigned(i));
    QFile older(dir + "/out." + kind);
    if (older.open(QIODevice::WriteOnly))
        older.write("older file");
    return list;
}

// Starts the job with fixed settings: PDF mode 2, where the page takes the picture's size, and
// TIFF compression 1, which is none. Any kind other than "pdf" and "tif" goes to OFD. The caller
// has to wait for the job before it looks at the target. progress() makes its own calls because it
// needs mode 1 and compression 5.
void startExport(IImageTansformThread &pipeline, const QString &kind, const QString &target,
                 const QStringList &list)
{
    if (kind == "pdf")
        pipeline.saveImageToPdf(target, list, 2);
    else if (kind == "tif")
        pipeline.saveImageToTif(target, list, 1);
    else
        pipeline.saveImageToOfd(target, list);
}

QByteArray encoded(const cv::Mat &picture, const std::vector<int> &params)
{
    std::vector<uchar> out;
    cv::imencode(".jpg", picture, out, params);
    return QByteArray(reinterpret_cast<const char *>(out.data()), int(out.size()));
}

// A colour JPEG through TurboJPEG with the given chroma subsampling.
QByteArray subsampled(const cv::Mat &bgr, int subsampling)
{
    // With a null buffer and a size of 0, TurboJPEG allocates the output itself. That memory must
    // go back through tjFree, and only after the QByteArray has taken its copy.
    tjhandle tj = tjInitCompress();
    unsigned char *out = nullptr;
    unsigned long size = 0;
    // The row step is passed because a cv::Mat may pad its rows. The 90 is the quality, the same
    // as in the encoded() variants, so the chroma subsampling is what sets these files apart.
    tjCompress2(tj, bgr.data, bgr.cols, int(bgr.step), bgr.rows, TJPF_BGR, &out, &size, subsampling,
                90, 0);
    const QByteArray bytes(reinterpret_cast<const char *>(out), int(size));
    tjFree(out);
    tjDestroy(tj);
    return bytes;
}

// The offset of the first marker code among 0xD0 to 0xD7 after the first scan header.
int firstRestart(const QByteArray &jpeg)
{
    // Within the compressed data a byte 0xFF is followed by a stuffed zero, so FF D0 to FF D7
    // there can only be a restart marker. The mask 0xF8 drops the low three bits: 0xD5 & 0xF8
    // gives 0xD0. The result is the index of the code byte, one past its 0xFF, and callers rely on
    // that. Without a scan or a marker it is -1.
    const int scan = jpeg.indexOf("\xFF\xDA");
    for (int i = scan + 2; scan > 0 && i + 1 < jpeg.size(); ++i)
        if (uchar(jpeg[i]) == 0xFF && (uchar(jpeg[i + 1]) & 0xF8) == 0xD0)
            return i + 1;
    return -1;
}

// A JPEG of the named kind, 333 x 217 (blocks cut at the right and bottom edges): complete
// ones in several codings, and broken ones that still end with an end-of-image marker.
QByteArray jpegOfKind(const QString &kind)
{
    // Neither side is a multiple of 16: 333 = 20 x 16 + 13 and 217 = 13 x 16 + 9. With 4:2:0
    // chroma the picture therefore takes 21 x 14 = 294 coding units, the last column and row only
    // partly filled.
    const cv::Mat bgr = colourBlocks(333, 217, 11);
    const QByteArray eoi("\xFF\xD9", 2);
    if (kind == "4:2:0")
        return encoded(bgr, { cv::IMWRITE_JPEG_QUALITY, 90 });
    if (kind == "4:4:4")
        return subsampled(bgr, TJSAMP_444);
    if (kind == "4:2:2")
        return subsampled(bgr, TJSAMP_422);
    if (kind == "grey") {
        cv::Mat grey;
        cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
        return encoded(grey, { cv::IMWRITE_JPEG_QUALITY, 90 });
    }
    // The interval counts coding units, so a marker follows every third one. This gives
    // firstRestart() something to find in the two broken kinds built from the same settings.
    if (kind == "restart markers")
        return encoded(bgr, { cv::IMWRITE_JPEG_QUALITY, 90, cv::IMWRITE_JPEG_RST_INTERVAL, 3 });
    if (kind == "progressive")
        return encoded(bgr, { cv::IMWRITE_JPEG_QUALITY, 90, cv::IMWRITE_JPEG_PROGRESSIVE, 1 });
    if (kind == "optimised tables")
        return encoded(bgr, { cv::IMWRITE_JPEG_QUALITY, 90, cv::IMWRITE_JPEG_OPTIMIZE, 1 });
    // The quality 90 file that most broken kinds start from. Each of them changes only its own
    // copy of the bytes.
    const QByteArray whole = encoded(bgr, { cv::IMWRITE_JPEG_QUALITY, 90 });
    // Ending in a proper marker, this file passes a check that looks only at its first and last
    // bytes. The missing data shows only when the scan itself is followed through.
    if (kind == "cut at 60 %, end marker kept")
        return whole.left(whole.size() * 6 / 10) + eoi;
    // The 24 bytes taken off include the old two-byte end marker, so 22 bytes of picture data are
    // lost and the marker is put back. The damage is confined to the very end of the scan.
    if (kind == "last blocks cut, end marker kept")
        return whole.left(whole.size() - 24) + eoi;
    // A progressive file builds the picture up over several scans, so the scans before the cut may
    // already cover the whole area coarsely. Having some data for every block is thus no proof
    // that the file is complete.
    if (kind == "progressive, cut, end marker kept") {
        const QByteArray p
            = encoded(bgr, { cv::IMWRITE_JPEG_QUALITY, 90, cv::IMWRITE_JPEG_PROGRESSIVE, 1 });
        return p.left(p.size() * 6 / 10) + eoi;
    }
    if (kind == "garbled codes") { // a run of one bits: no code is all ones
        QByteArray garbled = whole;
        // Eight pairs of FF 00 overwrite 16 bytes in the middle, and the length stays the same.
        // The zeros are stuffing that a decoder drops, which leaves 64 one bits in a row, far more
        // than the longest JPEG code of 16 bits. The explicit length 2 is needed because the pair
        // contains a zero byte.
        for (int i = 0; i < 16; i += 2)
            garbled.replace(whole.size() / 2 + i, 2, QByteArray("\xFF\x00", 2));
        return garbled;
    }
    if (kind == "restart marker out of turn") {
        QByteArray rst
            = encoded(bgr, { cv::IMWRITE_JPEG_QUALITY, 90, cv::IMWRITE_JPEG_RST_INTERVAL, 3 });
        // Restart markers count D0 to D7 and then start again, so the first one has to be D0.
        // Making it D1 breaks the order while the picture data around it stays intact.
        const int at = firstRestart(rst);
        if (at > 0)
            rst[at] = char(0xD1);
        return rst;
    }
    if (kind == "cut at 60 %")
        return whole.left(whole.size() * 6 / 10);
    if (kind == "quantisation table turned into APP0") { // one byte: FF DB becomes FF E0
        // The segment keeps its length field, so a decoder steps over it as application data and
        // the headers still parse. The table it held is then never defined, though the frame
        // header still refers to it.
        QByteArray edited = whole;
        edited[whole.indexOf(QByteArray("\xFF\xDB", 2)) + 1] = char(0xE0);
        return edited;
    }
    if (kind == "undefined table selected") { // the first component takes table 3
        QByteArray edited = whole;
        // Counted from the FF of the frame header: marker 0-1, length 2-3, precision 4, height
        // 5-6, width 7-8, component count 9, then the first component's id 10, sampling 11 and
        // table number 12. The encoder defines only tables 0 and 1, so number 3 points at nothing.
        edited[whole.indexOf(QByteArray("\xFF\xC0", 2)) + 12] = char(3);
        return edited;
    }
    if (kind == "bytes before a restart marker") { // a decoder warns of extraneous data
        QByteArray rst
            = encoded(bgr, { cv::IMWRITE_JPEG_QUALITY, 90, cv::IMWRITE_JPEG_RST_INTERVAL, 3 });
        // The index is that of the marker's code byte, so inserting at one less puts the three
        // bytes in front of its 0xFF. The marker itself stays whole and in turn.
        const int at = firstRestart(rst);
        if (at > 0)
            rst.insert(at - 1, QByteArray(3, '\x2A'));
        return rst;
    }
    // An unknown name gives no bytes. pdfPassesOnlyCompleteJpegs() demands more than 1000, so a
    // misspelt row fails there instead of passing as a broken JPEG.
    return QByteArray();
}

// The process's peak resident memory so far.
long peakResidentMiB()
{
    // Linux reports ru_maxrss in KiB, hence the division by 1024. The peak never falls during a
    // process, so the difference of two readings is how far the code between them pushed it up,
    // and it is 0 when an earlier peak was not passed.
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

// Qt Test runs initTestCase() first and then the other slots in the order declared, calling each
// test once for every row of its _data() partner. The tests share only the home folder: each
// builds its own pipeline and its own output folder, so a row doesn't depend on the one before.
class TestPipelineExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pdfModes_data();
    void pdfModes();
    void pdfModeOneDrawsScaledAndCentred();
    void pdfStoresOtherSourcesLosslesslyAndSkipsUnreadable();
    void tiff_data();
    void tiff();
    void tiffCountsWrittenPagesAndKeepsGrey();
    void pdfPassesOnlyCompleteJpegs_data();
    void pdfPassesOnlyCompleteJpegs();
    void hostileSourcesAreSkipped_data();
    void hostileSourcesAreSkipped();
    void nothingReadableWritesNothing_data();
    void nothingReadableWritesNothing();
    void progress_data();
    void progress();
    void cancel_data();
    void cancel();
    void fullDisk_data();
    void fullDisk();

private:
    // Deletes the folder when the test object goes, so it has to be a member that outlives all
    // tests and not a local of initTestCase().
    QTemporaryDir home;
};

void TestPipelineExport::initTestCase()
{
    startPipelineTests(home);
    resetNaming(home.path());
}

void TestPipelineExport::pdfModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QString>("pageSize");
    // clang-format off
    QTest::newRow("0 A4, top-left, cut") << 0 << QSize(3000, 4000) << "595.276 x 841.89 pts";
    QTest::newRow("1 A4, fitted")        << 1 << QSize(1000, 1000) << "595.276 x 841.89 pts";
    // Mode 2 counts 300 pixels to the inch: 3000 x 72 / 300 = 720 pt and 2000 x 72 / 300 = 480 pt.
    // By the same sum the second picture of pdfModes(), 600 x 900, makes a page of 144 x 216 pt.
    // The A4 modes give both pages the same size.
    QTest::newRow("2 picture size")      << 2 << QSize(3000, 2000) << "720 x 480 pts";
    // clang-format on
}

// Two pages each (the second smaller): every JPEG is stored byte for byte.
void TestPipelineExport::pdfModes()
{
    QFETCH(int, mode);
    QFETCH(QSize, picture);
    QFETCH(QString, pageSize);
    const QString dir = outputDir(QStringLiteral("pdf-mode%1").arg(mode));
    const QStringList files = {
        writeBlocks(dir + "/a.jpg", picture.width(), picture.height(), 1),
        writeBlocks(dir + "/b.jpg", 600, 900, 2),
    };
    const QString pdf = dir + "/out.pdf";
    IImageTansformThread pipeline(nullptr);
    Progress progress(&pipeline);
    pipeline.saveImageToPdf(pdf, files, mode);
    WAIT_JOB(progress, pipeline);
    // One step for the start, then finished pages x 100 / 2. The whole list is compared, so an
    // extra, missing or repeated value fails too.
    QCOMPARE(progress.values, QList<int>({ 1, 50, 100 }));
    QVERIFY(progress.errors.isEmpty());

    int code = -1;
    run("qpdf", { "--check", pdf }, &code);
    QCOMPARE(code, 0);
    const QString info = run("pdfinfo", { "-f", "1", "-l", "2", pdf });
    QVERIFY2(info.contains(QRegularExpression("Pages:\\s+2")), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression("Page\\s+1 size:\\s+" + pageSize)), qPrintable(info));
    QVERIFY2(
        info.contains(QRegularExpression(
            "Page\\s+2 size:\\s+" + QString(mode == 2 ? "144 x 216 pts" : "595.276 x 841.89 pts"))),
        qPrintable(info));
    const QString list = run("pdfimages", { "-list", pdf });
    QCOMPARE(list.count(" jpeg "), 2);
    // With -j, pdfimages writes a JPEG stream out as it is stored, without decoding it. Equal
    // bytes therefore prove that the export did not encode the picture again, which a comparison
    // of pixels could not show.
    run("pdfimages", { "-j", pdf, dir + "/extracted" });
    QCOMPARE(fileBytes(dir + "/extracted-000.jpg"), fileBytes(files[0]));
    QCOMPARE(fileBytes(dir + "/extracted-001.jpg"), fileBytes(files[1]));
    QVERIFY(leftovers(dir).isEmpty());
}

void TestPipelineExport::pdfModeOneDrawsScaledAndCentred()
{
    const QString dir = outputDir("pdf-mode1-probe");
    const QString source = writeBlocks(dir + "/square.jpg", 1000, 1000);
    IImageTansformThread pipeline(nullptr);
    Progress progress(&pipeline);
    pipeline.saveImageToPdf(dir + "/out.pdf", { source }, 1);
    WAIT_JOB(progress, pipeline);
    // PPM: the same pixels as PNG without compressing 26 MB of them.
    run("pdftoppm", { "-r", "300", "-singlefile", dir + "/out.pdf", dir + "/page" });
    // With -singlefile the output name carries no page number, so the file is page.ppm.
    const QImage page(dir + "/page.ppm");
    QCOMPARE(page.height(), 3508); // 595.276 pt at 300 dpi rounds to 2481 columns
    QVERIFY(qAbs(page.width() - 2480) <= 1);
    // 2479 x 2479 at (0, 514): blocks of 1239 pixels.
    struct Probe
    {
        QPoint at;
        QColor colour;
    };
    // clang-format off
    const Probe probes[] = {
        { { 600, 200 },   Qt::white }, { { 600, 505 },   Qt::white },
        { { 10, 530 },    Qt::red },   { { 1220, 1730 }, Qt::red },
        { { 1260, 530 },  Qt::green }, { { 600, 1780 },  Qt::blue },
        { { 2460, 2970 }, Qt::black }, { { 600, 3003 },  Qt::white },
    };
    // clang-format on
    for (const Probe &probe : probes) {
        // The probes sit 9 to 24 pixels from an edge: the picture covers rows 514 to about 2993
        // and its blocks meet near column 1239 and row 1753, so (1220, 1730) must still be red and
        // (1260, 530) already green. A shift or a wrong scale of some 20 pixels changes a colour.
        // The margin of 40 allows for JPEG loss.
        const QColor got = page.pixelColor(probe.at);
        const QColor want = probe.colour;
        QVERIFY2(qAbs(got.red() - want.red()) < 40 && qAbs(got.green() - want.green()) < 40
                     && qAbs(got.blue() - want.blue()) < 40,
                 qPrintable(
                     QString("(%1, %2): %3").arg(probe.at.x()).arg(probe.at.y()).arg(got.name())));
    }
}

void TestPipelineExport::pdfStoresOtherSourcesLosslesslyAndSkipsUnreadable()
{
    const QString dir = outputDir("pdf-png");
    const cv::Mat blocks = colourBlocks(320, 200);
    cv::imwrite((dir + "/p.png").toStdString(), blocks);
    QFile broken(dir + "/broken.jpg");
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // The first three bytes are those of a real JPEG, so the file can't be turned away by its
    // signature alone; it has to fail when its structure is read.
    broken.write("\xFF\xD8\xFF not a picture");
    broken.close();
    IImageTansformThread pipeline(nullptr);
    Progress progress(&pipeline);
    pipeline.saveImageToPdf(dir + "/out.pdf", { dir + "/p.png", dir + "/broken.jpg" }, 0);
    WAIT_JOB(progress, pipeline);
    // One unreadable source among readable ones doesn't fail the job: it ends at 100 with no
    // error, and the file is named only in batchOutcome().
    QCOMPARE(progress.values.last(), 100);
    QCOMPARE(progress.errors, QStringList());
    QCOMPARE(pipeline.batchOutcome().unreadable, QStringList { dir + "/broken.jpg" });
    QVERIFY(run("pdfinfo", { dir + "/out.pdf" }).contains(QRegularExpression("Pages:\\s+1\\n")));
    const QString list = run("pdfimages", { "-list", dir + "/out.pdf" });
    // The word "image" also stands in the type column of the list. Asking for the 8 bits per
    // component in front of it pins the match to the encoding column.
    QCOMPARE(list.count(QRegularExpression("\\s8\\s+image\\s")), 1); // Flate, not jpeg
    QCOMPARE(list.count(" jpeg "), 0);
    run("pdfimages", { "-png", dir + "/out.pdf", dir + "/extracted" });
    const cv::Mat back = cv::imread((dir + "/extracted-000.png").toStdString());
    // NORM_INF is the largest difference of any single sample, so 0 means that every pixel came
    // back exactly.
    QCOMPARE(cv::norm(back, blocks, cv::NORM_INF), 0.0);
}

void TestPipelineExport::tiff_data()
{
    QTest::addColumn<int>("compression");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<double>("tolerance"); // mean absolute difference per sample
    // The numbers are the TIFF compression codes, passed on as they are. The lossless schemes must
    // match the decoded source exactly; only JPEG, which encodes a second time, gets a tolerance.
    QTest::newRow("none") << 1 << "None" << 0.0;
    QTest::newRow("LZW") << 5 << "LZW" << 0.0;
    QTest::newRow("JPEG") << 7 << "JPEG" << 4.0;
}

void TestPipelineExport::tiff()
{
    QFETCH(int, compression);
    QFETCH(QString, scheme);
    QFETCH(double, tolerance);
    const QString dir = outputDir("tiff-" + scheme);
    // Three different sizes, so pages in the wrong order already fail the size check in the loop
    // below.
    const QStringList files
        = { writeBlocks(dir + "/a.jpg", 333, 250, 1), writeBlocks(dir + "/b.jpg", 200, 401, 2),
            writeBlocks(dir + "/c.jpg", 64, 64, 3) };
    const QString tif = dir + "/out.tif";
    IImageTansformThread pipeline(nullptr);
    Progress progress(&pipeline);
    pipeline.saveImageToTif(tif, files, compression);
    WAIT_JOB(progress, pipeline);
    QCOMPARE(progress.values.last(), 100);
    const QString info = run("tiffinfo", { tif });
    QCOMPARE(info.count("TIFF Directory"), 3);
    QCOMPARE(info.count("Compression Scheme: " + scheme), 3);
    QCOMPARE(info.count("Resolution: 300, 300 pixels/inch"), 3);
    std::vector<cv::Mat> pages;
    QVERIFY(cv::imreadmulti(tif.toStdString(), pages, cv::IMREAD_COLOR));
    QCOMPARE(int(pages.size()), 3);
    for (int i = 0; i < 3; ++i) {
        const cv::Mat source = cv::imread(files[i].toStdString());
        QCOMPARE(pages[size_t(i)].size(), source.size());
        // The L1 norm adds up the absolute differences of all samples, three to a pixel. For the
        // first page that is 333 x 250 x 3 = 249750 samples, so the JPEG limit of 4.0 allows a sum
        // of 999000.
        const double mean
            = cv::norm(pages[size_t(i)], source, cv::NORM_L1) / double(source.total() * 3);
        QVERIFY2(mean <= tolerance, qPrintable(QString::number(mean)));
    }
}

// Three sources, the second unreadable and the third grey: two pages, numbered of two, the
// grey one stored with one sample a pixel.
void TestPipelineExport::tiffCountsWrittenPagesAndKeepsGrey()
{
    const QString dir = outputDir("tiff-pages");
    const QString colour = writeBlocks(dir + "/a.jpg", 90, 60, 1);
    const QString broken = hostile::truncatedJpeg(dir + "/b.jpg");
    cv::Mat grey;
    cv::cvtColor(colourBlocks(80, 50, 2), grey, cv::COLOR_BGR2GRAY);
    cv::imwrite((dir + "/c.png").toStdString(), grey);
    IImageTansformThread pipeline(nullptr);
    Progress progress(&pipeline);
    pipeline.saveImageToTif(dir + "/out.tif", { colour, broken, dir + "/c.png" }, 5);
    WAIT_JOB(progress, pipeline);
    QCOMPARE(progress.values.last(), 100);
    const QString info = run("tiffinfo", { dir + "/out.tif" });
    QCOMPARE(info.count("TIFF Directory"), 2);
    // tiffinfo prints the page index from 0, then the total. The unreadable source lies in the
    // middle, so numbering by position in the list would give the grey page index 2, and counting
    // sources would give a total of 3.
    QVERIFY2(info.contains(QRegularExpression("Page Number: 0-2\\n")), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression("Page Number: 1-2\\n")), qPrintable(info));
    QCOMPARE(info.count("Samples/Pixel: 3"), 1);
    QCOMPARE(info.count("Samples/Pixel: 1"), 1);
    QCOMPARE(info.count("Photometric Interpretation: min-is-black"), 1);
    std::vector<cv::Mat> pages;
    // Read unchanged, the grey page keeps its single channel. IMREAD_COLOR would turn it into
    // three, and it could no longer be compared with the one-channel source.
    QVERIFY(cv::imreadmulti((dir + "/out.tif").toStdString(), pages, cv::IMREAD_UNCHANGED));
    QCOMPARE(cv::norm(pages.at(1), grey, cv::NORM_INF), 0.0);
}

void TestPipelineExport::pdfPassesOnlyCompleteJpegs_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("complete");
    // clang-format off
    for (const char *kind : { "4:2:0", "4:4:4", "4:2:2", "grey", "restart markers", "progressive",
                              "optimised tables" })
        QTest::newRow(kind) << kind << true;
    for (const char *kind : { "cut at 60 %, end marker kept", "last blocks cut, end marker kept",
                              "progressive, cut, end marker kept", "garbled codes",
                              "restart marker out of turn", "bytes before a restart marker",
                              "cut at 60 %", "quantisation table turned into APP0",
                              "undefined table selected" })
        QTest::newRow(kind) << kind << false;
    // clang-format on
}

// A complete JPEG goes into the PDF byte for byte; one whose data stops early or holds codes
// no decoder takes is named as unreadable and gives no page.
void TestPipelineExport::pdfPassesOnlyCompleteJpegs()
{
    QFETCH(QString, kind);
    QFETCH(bool, complete);
    // Each run of other characters becomes one hyphen, so "cut at 60 %, end marker kept" gives
    // "cut-at-60-end-marker-kept". The kinds still get separate folders.
    const QString dir
        = outputDir("pdf-jpeg-" + QString(kind).replace(QRegularExpression("[^a-z0-9]+"), "-"));
    // The good picture gives the PDF a page even when the other source is refused. Alone, a
    // refused source would leave nothing to write and the job would end with an error, as
    // nothingReadableWritesNothing() checks.
    const QString good = writeBlocks(dir + "/good.jpg", 120, 90, 4);
    const QString source = dir + "/source.jpg";
    const QByteArray bytes = jpegOfKind(kind);
    QVERIFY(bytes.size() > 1000);
    hostile::writeBytes(source, bytes);
    const QString target = dir + "/out.pdf";
    IImageTansformThread pipeline(nullptr);
    Progress progress(&pipeline);
    pipeline.saveImageToPdf(target, { good, source }, 2);
    WAIT_JOB(progress, pipeline);
    QCOMPARE(progress.values.last(), 100);
    QCOMPARE(pipeline.batchOutcome().unreadable, complete ? QStringList() : QStringList { source });
    int code = -1;
    run("qpdf", { "--check", target }, &code);
    QCOMPARE(code, 0);
    const QString info = run("pdfinfo", { target });
    QVERIFY2(info.contains(QRegularExpression(QString("Pages:\\s+%1\\n").arg(complete ? 2 : 1))),
             qPrintable(info));
    if (complete) {
        // Extraction starts at page 2, the tested JPEG, yet the output files are still numbered
        // from 000.
        run("pdfimages", { "-j", "-f", "2", target, dir + "/extracted" });
        QCOMPARE(fileBytes(dir + "/extracted-000.jpg"), bytes);
    }
}

void TestPipelineExport::hostileSourcesAreSkipped_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("source");
    // clang-format off
    QTest::newRow("pdf, truncated JPEG")    << "pdf" << "truncated";
    QTest::newRow("pdf, JPEG header 23000") << "pdf" << "jpeg header";
    QTest::newRow("pdf, PNG header 20000")  << "pdf" << "png header";
    QTest::newRow("tif, truncated JPEG")    << "tif" << "truncated";
    QTest::newRow("ofd, truncated JPEG")    << "ofd" << "truncated";
    for (const char *kind : { "pdf", "tif", "ofd" })
        for (const char *source : { "lying jpeg", "no quantisation table", "undefined table",
                                    "sparse 2 GB", "fifo", "folder" })
            QTest::newRow(qPrintable(QString("%1, %2").arg(kind, source))) << kind << source;
    // clang-format on
}

// A good picture and a hostile one: one page, the hostile one named as unreadable, success.
void TestPipelineExport::hostileSourcesAreSkipped()
{
    QFETCH(QString, kind);
    QFETCH(QString, source);
    const QString dir = outputDir("hostile-" + kind + "-" + QString(source).replace(' ', '-'));
    const QString good = writeBlocks(dir + "/good.jpg", 120, 90, 4);
    const QString bad = hostile::file(source, dir);
    const QString target = dir + "/out." + kind;
    IImageTansformThread pipeline(nullptr);
    Progress progress(&pipeline);
    // Taken after the sources are made, so only the export counts. A 2 GB source read whole would
    // go far past the 400 MiB allowed.
    const long peakBefore = peakResidentMiB();
    startExport(pipeline, kind, target, { good, bad });
    WAIT_JOB(progress, pipeline);
    QCOMPARE(progress.values.last(), 100);
    QCOMPARE(progress.errors, QStringList());
    QCOMPARE(pipeline.batchOutcome().unreadable, QStringList { bad });
    // Refused from its header: never read whole, never decoded at the size it claims.
    QVERIFY2(peakResidentMiB() - peakBefore < 400,
             qPrintable(QString("peak grew by %1 MiB").arg(peakResidentMiB() - peakBefore)));
    if (source == "sparse 2 GB")
        QFile::remove(bad);
    if (kind == "pdf") {
        int code = -1;
        run("qpdf", { "--check", target }, &code);
        QCOMPARE(code, 0);
        QVERIFY(run("pdfinfo", { target }).contains(QRegularExpression("Pages:\\s+1\\n")));
        const QString list = run("pdfimages", { "-list", target });
        // The width and height columns show that the one page left is the good 120 x 90 picture.
        // The page count alone would not tell which source was kept.
        QVERIFY2(list.contains(QRegularExpression("\\s120\\s+90\\s")), qPrintable(list));
    } else if (kind == "tif") {
        QCOMPARE(run("tiffinfo", { target }).count("TIFF Directory"), 1);
    } else {
        const QString tree = dir + "/tree";
        // An OFD file is a ZIP archive, here with one folder per page under Doc_0/Pages. The -o
        // option overwrites without asking, so unzip can't stop at a prompt.
        run("unzip", { "-q", "-o", target, "-d", tree });
        QCOMPARE(QDir(tree + "/Doc_0/Pages").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(),
                 1);
    }
}

void TestPipelineExport::nothingReadableWritesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("pdf") << "pdf";
    QTest::newRow("tif") << "tif";
    QTest::newRow("ofd") << "ofd";
}

// No picture can be read: no file, the reason given once, and 0.
void TestPipelineExport::nothingReadableWritesNothing()
{
    QFETCH(QString, kind);
    const QString dir = outputDir("nothing-" + kind);
    // The two sources fail in different ways: one has too little data, the other a header claiming
    // 20000 x 20000 pixels, which would take 1.2 GB as RGB.
    const QStringList list = { hostile::truncatedJpeg(dir + "/a.jpg"),
                               hostile::hugePngHeader(dir + "/b.png", 20000, 20000) };
    const QString target = dir + "/out." + kind;
    IImageTansformThread pipeline(nullptr);
    Progress progress(&pipeline);
    startExport(pipeline, kind, target, list);
    WAIT_JOB(progress, pipeline);
    QCOMPARE(progress.values.last(), 0);
    QVERIFY(!progress.values.contains(100));
    QCOMPARE(progress.errors, QStringList { target });
    QVERIFY2(progress.reasons.first().contains("none of the pictures can be read"),
             qPrintable(progress.reasons.first()));
    QVERIFY(!QFileInfo::exists(target));
    QVERIFY(leftovers(dir).isEmpty());
}

void TestPipelineExport::progress_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("files");
    QTest::addColumn<QList<int>>("expected");
    QList<int> twenty { 1 };
    // The divisor is 22 for 20 files, and integer division cuts the fractions: 4, 9, 13 and so on
    // up to 2000 / 22 = 90, then 95 and 100. It is not simply the file count plus a fixed number:
    // one file gives 100 / 2 = 50, and cancel() divides by 6 for five.
    for (int i = 0; i < 20; ++i)
        twenty << (i + 1) * 100 / 22;
    twenty << 95 << 100;
    QTest::newRow("pdf 3") << "pdf" << 3 << QList<int> { 1, 33, 66, 100 };
    QTest::newRow("tif 1") << "tif" << 1 << QList<int> { 1, 50, 95, 100 };
    QTest::newRow("tif 20") << "tif" << 20 << twenty;
    QTest::newRow("ofd 3") << "ofd" << 3 << QList<int> { 1, 33, 66, 100 };
}

void TestPipelineExport::progress()
{
    QFETCH(QString, kind);
    QFETCH(int, files);
    QFETCH(QList<int>, expected);
    const QString dir = outputDir("progress-" + kind);
    QStringList list;
    for (int i = 0; i < files; ++i)
        list << writeBlocks(dir + QString("/%1.jpg").arg(i), 48, 32, unsigned(i));
    IImageTansformThread pipeline(nullptr);
    Progress progress(&pipeline);
    if (kind == "pdf")
        pipeline.saveImageToPdf(dir + "/out.pdf", list, 1);
    else if (kind == "tif")
        pipeline.saveImageToTif(dir + "/out.tif", list, 5);
    else
        pipeline.saveImageToOfd(dir + "/out.ofd", list);
    WAIT_JOB(progress, pipeline);
    QCOMPARE(progress.values, expected);
}

void TestPipelineExport::cancel_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("older");
    QTest::newRow("pdf keeps the older file") << "pdf" << true;
    QTest::newRow("tif keeps the older file") << "tif" << true;
    QTest::newRow("ofd keeps the older file") << "ofd" << true;
    QTest::newRow("pdf keeps the pages so far") << "pdf" << false;
    QTest::newRow("tif keeps the pages so far") << "tif" << false;
    QTest::newRow("ofd keeps the pages so far") << "ofd" << false;
}

// Stopped after the second of five pictures: an older file of the name stays as it was;
// under a new name the two pages made stay as a complete file, whatever the format.
void TestPipelineExport::cancel()
{
    QFETCH(QString, kind);
    QFETCH(bool, older);
    const QString dir = outputDir(QString("cancel-%1-%2").arg(kind).arg(older));
    const QStringList list = sourcesAndOlderTarget(dir, kind, 5, 64, 48);
    const QString target = dir + "/out." + kind;
    if (!older)
        QVERIFY(QFile::remove(target));
    IImageTansformThread pipeline(nullptr);
    Progress progress(&pipeline);
    LeftoversAtEnd atEnd(&pipeline, dir);
    // The progress value reported after the second picture: 2 x 100 / 6 = 33 for TIFF, 2 x 100 / 5
    // = 40 for PDF and OFD. If the export's step formula changes, this has to follow, or the stop
    // comes at another page or not at all.
    const int second = kind == "tif" ? 2 * 100 / 6 : 40;
    // Set up before the export starts, because the job could otherwise pass the value before
    // anything is listening for it.
    stopAt(&pipeline, second);
    startExport(pipeline, kind, target, list);
    WAIT_JOB(progress, pipeline);
    QCOMPARE(progress.values.last(), 0);
    QVERIFY(!progress.values.contains(100));
    QCOMPARE(atEnd.files, QStringList());
    QVERIFY(leftovers(dir).isEmpty());
    if (older) {
        QCOMPARE(fileBytes(target), QByteArray("older file"));
    } else if (kind == "pdf") {
        int code = -1;
        run("qpdf", { "--check", target }, &code);
        QCOMPARE(code, 0);
        QVERIFY(run("pdfinfo", { target }).contains(QRegularExpression("Pages:\\s+2")));
    } else if (kind == "tif") {
        QCOMPARE(run("tiffinfo", { target }).count("TIFF Directory"), 2);
    } else {
        int code = -1;
        // Each page of the OFD has its own Content.xml, so two entries mean two pages. The exit
        // code shows that unzip could read the archive's directory.
        QVERIFY(run("unzip", { "-l", target }, &code).count("/Content.xml") == 2);
        QCOMPARE(code, 0);
    }
    // The ofd folder in the application's local data must hold nothing after a stop, and this is
    // checked for the other formats as well.
    QVERIFY(folderEntries(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
                          + "/ofd")
                .isEmpty());
}

void TestPipelineExport::fullDisk_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("pdf") << "pdf";
    QTest::newRow("tif") << "tif";
    QTest::newRow("ofd") << "ofd";
}

// Writes stop past 16 KiB: the job reports the error and 0, the older target stays.
void TestPipelineExport::fullDisk()
{
    QFETCH(QString, kind);
    const QString dir = outputDir("full-" + kind);
    // Written before the limit applies, since the sources and the older file must be whole. At
    // compression 1 a single TIFF page needs 800 x 600 x 3 = 1440000 bytes, far beyond the 16384
    // allowed.
    const QStringList list = sourcesAndOlderTarget(dir, kind, 3, 800, 600);
    const QString target = dir + "/out." + kind;
    IImageTansformThread pipeline(nullptr);
    Progress progress(&pipeline);
    LeftoversAtEnd atEnd(&pipeline, dir);
    {
        FileSizeLimit full(16 * 1024);
        QVERIFY(full.ok);
        startExport(pipeline, kind, target, list);
        QTRY_VERIFY_WITH_TIMEOUT(progress.ended(), kHangMs);
        // The wait belongs inside the block: a thread still writing after the limit object is gone
        // would no longer run under the limit.
        QVERIFY(pipeline.wait(kHangMs));
    }
    // Delivers signals that the job's thread queued for this one, so the checks below see the
    // final values and errors.
    QCoreApplication::processEvents();
    QCOMPARE(progress.values.last(), 0);
    QVERIFY(!progress.values.contains(100));
    // Exactly one error, however many writes or pages failed after the first.
    QCOMPARE(progress.errors.size(), 1);
    QCOMPARE(fileBytes(target), QByteArray("older file"));
    QCOMPARE(atEnd.files, QStringList());
    QVERIFY(leftovers(dir).isEmpty());
}

// Supplies main() with an application object and runs the slots. The .moc file has to be included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestPipelineExport)
#include "tst_pipeline_export.moc"
