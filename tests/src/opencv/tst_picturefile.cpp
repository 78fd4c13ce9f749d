// The whole-picture check: damaged JPEG, PNG, TIFF, BMP and WebP files are refused and valid
// ones of every coding pass, each JPEG, PNG and TIFF fixture's damage confirmed by the
// library's own tool (djpeg, pngcheck, tiffinfo -D and tiff2rgba); what the check decodes is
// the picture OpenCV reads.

#include "../../tools/picturejudges.h"
#include "../../tools/picturemakers.h"
#include "../pipeline/tiffpagestest.h"
#include "opencv/ipicturefile.h"

#include <QTemporaryDir>
#include <QTest>

#include <opencv2/imgcodecs.hpp>

#include <functional>

using namespace picturemakers;
using picturejudges::Format;
using tiffpagestest::Page;

// Builds picture files in memory, sound and damaged, and compares what IPictureFile says of each
// with the problem expected. The _data methods fill tables of byte arrays, and Qt Test runs the
// matching test once per row, which writes the bytes into one shared temporary folder and judges
// them there. A verdicts row can also state what an outside tool must say of the same bytes, so a
// fixture that is not damaged as meant shows up apart from an error in the check. The TIFF helpers
// reuse fixed file names in that folder and hand back bytes, so a later call may overwrite the
// file.
Q_DECLARE_METATYPE(IPictureFile::Problem)
Q_DECLARE_METATYPE(picturejudges::Format)

namespace {

// What the library's own tool must say of a fixture.
enum class Tool { Accepts, Rejects, Either };

// Gives an empty array when the file cannot be opened, the same as for an empty file. The fixture
// table refuses empty arrays, so a failed read ends as a named failure and not as an odd verdict.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file is closed, and so flushed, on return, which lets libtiff and the tools open the path
// straight after. A failed QVERIFY here leaves only this function: the test is marked as failed,
// but the caller goes on.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// A TIFF of the pages given, as bytes.
QByteArray tiffBytes(const QString &folder, const QList<Page> &pages, int width = 240,
                     int height = 160)
{
    const QString path = folder + "/made.tif";
    if (!tiffpagestest::writeTiff(path, pages, width, height))
        return QByteArray();
    return readAll(path);
}

// Where the first strip of page (from 0) lies in a TIFF file, and its byte count's entry.
struct Strip
{
    // The offset stays -1 when the file cannot be opened or has no such page.
    qint64 offset = -1, count = 0;
};

Strip firstStrip(const QString &path, int page)
{
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    Strip strip;
    // libtiff counts directories from 0, as page does.
    if (tif && TIFFSetDirectory(tif, tdir_t(page))) {
        strip.offset = qint64(TIFFGetStrileOffset(tif, 0));
        strip.count = qint64(TIFFGetStrileByteCount(tif, 0));
    }
    if (tif)
        TIFFClose(tif);
    return strip;
}

// Page 2 of a three-page LZW TIFF damaged.
QByteArray tiffWithDamagedPage(const QString &folder)
{
    const QString path = folder + "/damaged.tif";
    // The fixture is made in made.tif and copied to a path of its own, since damagePage works on a
    // file in place.
    writeAll(path, tiffBytes(folder, { Page::RgbLzw, Page::RgbLzw, Page::RgbLzw }));
    // Pages count from 0, so 1 is page 2; sound pages stand before and after it, and a check that
    // looked at the first or last page alone would miss the damage.
    return tiffpagestest::damagePage(path, 1) ? readAll(path) : QByteArray();
}

// The strip byte counts of page (from 0) of the little-endian TIFF at path, changed by edit
// (given each count); the file's bytes after, or empty.
QByteArray withStripCounts(const QString &path, int page,
                           const std::function<quint32(quint32 count, bool last)> &edit)
{
    // libtiff is used only to find where the page's directory lies. The counts are then patched as
    // raw bytes, which leaves the strips and the other entries as they were.
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif || !TIFFSetDirectory(tif, tdir_t(page))) {
        if (tif)
            TIFFClose(tif);
        return QByteArray();
    }
    const int directory = int(TIFFCurrentDirOffset(tif));
    TIFFClose(tif);
    QByteArray bytes = readAll(path);
    // A classic TIFF directory is a 16-bit number of entries, then 12 bytes per entry: tag (2),
    // type (2), number of values (4), and the values or their offset (4).
    const int entries = qFromLittleEndian<quint16>(bytes.constData() + directory);
    for (int e = 0; e < entries; ++e) {
        // Entry 2, for example, starts 2 + 12 * 2 = 26 bytes into the directory.
        char *entry = bytes.data() + directory + 2 + 12 * e;
        if (qFromLittleEndian<quint16>(entry) != TIFFTAG_STRIPBYTECOUNTS)
            continue;
        const int type = qFromLittleEndian<quint16>(entry + 2);
        const int count = int(qFromLittleEndian<quint32>(entry + 4));
        // Any type other than SHORT is read as four-byte values.
        const int width = type == TIFF_SHORT ? 2 : 4;
        // Values that fit in four bytes stand in the entry itself; otherwise the entry holds their
        // offset in the file. Two SHORT counts (4 bytes) are inline, while two LONG counts (8
        // bytes) are elsewhere.
        char *values
            = count * width <= 4 ? entry + 8 : bytes.data() + qFromLittleEndian<quint32>(entry + 8);
        for (int i = 0; i < count; ++i) {
            // A SHORT count is cut to 16 bits after the edit, so an edit must not raise one above
            // 65535.
            char *value = values + i * width;
            if (width == 2)
                qToLittleEndian<quint16>(
                    quint16(edit(qFromLittleEndian<quint16>(value), i == count - 1)), value);
            else
                qToLittleEndian<quint32>(edit(qFromLittleEndian<quint32>(value), i == count - 1),
                                         value);
        }
        // Only the returned copy carries the change; the file at path keeps its old counts.
        return bytes;
    }
    // The directory has no strip byte counts, as in a tiled picture; the empty result makes the
    // fixture fail by name.
    return QByteArray();
}

// Page 2's strip byte counts all 0.
QByteArray tiffWithEmptyStrip(const QString &folder)
{
    const QString path = folder + "/empty.tif";
    // The file must be on disk before withStripCounts, which opens it through libtiff.
    writeAll(path, tiffBytes(folder, { Page::RgbLzw, Page::GreyJpeg, Page::RgbLzw }));
    return withStripCounts(path, 1, [](quint32, bool) { return 0u; });
}

// Page 1 uncompressed, its last strip's byte count 32 short: its last rows would be read from
// what follows in the file.
QByteArray tiffWithShortStrip(const QString &folder)
{
    const QString path = folder + "/short.tif";
    writeAll(path, tiffBytes(folder, { Page::Grey16, Page::Palette }));
    return withStripCounts(path, 0,
                           [](quint32 count, bool last) { return last ? count - 32 : count; });
}

// Whatever is neither JPEG nor PNG counts as TIFF, so this may be asked only about formats that
// have a tool. The BMP and WebP rows are marked Either and do not reach it.
Format formatOf(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xD8"))
        return Format::Jpeg;
    if (bytes.startsWith("\x89PNG"))
        return Format::Png;
    return Format::Tiff;
}

} // namespace

// Qt Test pairs each test with the slot of the same name plus _data, so the two must be renamed
// together.
class TestPictureFile : public QObject
{
    Q_OBJECT

private slots:
    void verdicts_data();
    void verdicts();
    void decodedAsOpenCvReads_data();
    void decodedAsOpenCvReads();

private:
    // Shared by all rows: each one overwrites the file of the row before, and the folder is
    // removed with the test object.
    QTemporaryDir m_dir;
};

void TestPictureFile::verdicts_data()
{
    // The columns must keep the order in which row streams its values, and the names that verdicts
    // fetches.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<IPictureFile::Problem>("expected");
    QTest::addColumn<int>("tool");
    using P = IPictureFile::Problem;
    const cv::Mat text = page(640, 480, 1);
    const auto row = [](const char *name, const QByteArray &bytes, P expected, Tool tool) {
        // An empty array means that its maker failed. QVERIFY2 leaves only the lambda, so the
        // failure bears the fixture's name and no row is added.
        QVERIFY2(!bytes.isEmpty(), name);
        QTest::newRow(name) << bytes << expected << int(tool);
    };
    JpegOptions o;
    const QByteArray baseline = jpeg(text, o);
    row("JPEG baseline 4:2:0", baseline, P::None, Tool::Accepts);
    o.hSample = 2, o.vSample = 1;
    const QByteArray sub422 = jpeg(text, o);
    row("JPEG 4:2:2", sub422, P::None, Tool::Accepts);
    // Options are reset between fixtures so that one setting does not leak into the next; where
    // there is no reset, the settings add up on purpose.
    o = {};
    o.space = JpegOptions::Cmyk;
    const QByteArray cmyk = jpeg(text, o);
    row("JPEG CMYK", cmyk, P::None, Tool::Accepts);
    o = {};
    o.space = JpegOptions::Grey;
    row("JPEG grey", jpeg(text, o), P::None, Tool::Accepts);
    o = {};
    o.progressive = true;
    row("JPEG progressive", jpeg(text, o), P::None, Tool::Accepts);
    o = {};
    o.arithmetic = true;
    const QByteArray arithmetic = jpeg(text, o);
    row("JPEG arithmetic", arithmetic, P::None, Tool::Accepts);
    o.restartRows = 1;
    row("JPEG arithmetic, a restart each row", jpeg(text, o), P::None, Tool::Accepts);
    // o still asks for arithmetic coding and a restart each row, so this fixture combines all
    // three.
    o.progressive = true;
    const QByteArray arithmeticProgressive = jpeg(text, o);
    row("JPEG arithmetic progressive", arithmeticProgressive, P::None, Tool::Accepts);
    o = {};
    o.progressive = true;
    o.manyScans = true;
    // Valid, but more scans than any camera or scanner writes: each costs a pass over the
    // picture's coefficients.
    row("JPEG of 379 scans", jpeg(text, o), P::Unreadable, Tool::Accepts);

    // Multiplying before dividing keeps the integer arithmetic exact to a byte: 50001 bytes give
    // 30000.
    row("JPEG cut at 60 %", baseline.left(baseline.size() * 6 / 10), P::Truncated, Tool::Rejects);
    // djpeg reads through a 4 KiB buffer, and with one takes the fast path that may zero the
    // bad code without a word.
    row("JPEG 4:2:2 with a bad Huffman code", withBadHuffmanCode(sub422), P::Unreadable,
        Tool::Either);
    row("JPEG CMYK with a bad Huffman code", withBadHuffmanCode(cmyk), P::Unreadable, Tool::Either);
    // The length 3 is given because the literal holds a zero byte, at which a plain C string would
    // end.
    row("JPEG without the FF of its first marker", QByteArray("\xFF\xD8\x00", 3) + baseline.mid(3),
        P::Unreadable, Tool::Rejects);
    // The data codes 480 rows, a tenth of what the header now claims, and runs out long before the
    // picture is full.
    row("JPEG arithmetic, header claiming 640 x 4800", withFrameSize(arithmetic, 640, 4800),
        P::Truncated, Tool::Either);
    row("JPEG arithmetic progressive, header claiming 640 x 4800",
        withFrameSize(arithmeticProgressive, 640, 4800), P::Truncated, Tool::Either);
    row("JPEG arithmetic cut at 60 %", arithmetic.left(arithmetic.size() * 6 / 10), P::Truncated,
        Tool::Rejects);

    cv::Mat alpha;
    cv::cvtColor(text, alpha, cv::COLOR_BGR2BGRA);
    alpha(cv::Rect(0, 0, 200, 100)).setTo(cv::Scalar(0, 0, 0, 0));
    cv::Mat deep, grey;
    // 257 is 65535 / 255, so 0 stays 0 and 255 becomes 65535.
    text.convertTo(deep, CV_16UC3, 257);
    cv::cvtColor(text, grey, cv::COLOR_BGR2GRAY);
    const QByteArray pngColour = png(text);
    row("PNG colour", pngColour, P::None, Tool::Accepts);
    row("PNG grey", png(grey), P::None, Tool::Accepts);
    row("PNG with alpha", png(alpha), P::None, Tool::Accepts);
    row("PNG 16 bits", png(deep), P::None, Tool::Accepts);
    const QByteArray interlaced = png(text, true);
    row("PNG interlaced", interlaced, P::None, Tool::Accepts);

    QByteArray flipped = pngColour;
    const int idat = pngChunk(flipped, "IDAT");
    // One bit changes while the chunk keeps its old CRC, so the checksum alone gives the damage
    // away.
    flipped[idat + 8 + 100] = char(flipped[idat + 8 + 100] ^ 0x10);
    row("PNG with a flipped bit in its data", flipped, P::Unreadable, Tool::Rejects);
    // With the CRC made to match, only the compressed stream itself can show the damage; a check
    // that compared chunk CRCs and did not decompress would pass this file.
    fixPngCrc(flipped, idat);
    row("PNG with a flipped bit and a matching CRC", flipped, P::Unreadable, Tool::Rejects);
    QByteArray text2 = pngColour;
    const int tEXt = pngChunk(text2, "tEXt");
    // The pixels are untouched here: damage in a chunk that the picture does not need is still
    // expected to be refused.
    text2[tEXt + 9] = 'x';
    row("PNG with a damaged text chunk", text2, P::Unreadable, Tool::Rejects);
    row("PNG cut at 60 %", pngColour.left(pngColour.size() * 6 / 10), P::Truncated, Tool::Rejects);
    // The last of the seven interlace passes holds half of the pixels, so a late cut can leave a
    // coarse picture of the whole area, which must not pass for a complete one.
    row("PNG interlaced cut at 80 %", interlaced.left(interlaced.size() * 8 / 10), P::Truncated,
        Tool::Rejects);
    row("PNG with bytes after its end", pngColour + QByteArray(64, 'x'), P::Unreadable,
        Tool::Rejects);

    const QString folder = m_dir.path();
    row("TIFF of six kinds of page",
        tiffBytes(folder,
                  { Page::RgbLzw, Page::GreyJpeg, Page::Bilevel, Page::Grey16, Page::Palette,
                    Page::RgbaDeflate }),
        P::None, Tool::Accepts);
    row("TIFF with page 2 of 3 damaged", tiffWithDamagedPage(folder), P::Unreadable, Tool::Rejects);
    row("TIFF with page 2 of 3 of no strip bytes", tiffWithEmptyStrip(folder), P::Unreadable,
        Tool::Either);
    row("TIFF uncompressed with its last strip 32 bytes short", tiffWithShortStrip(folder),
        P::Unreadable, Tool::Rejects);
    const QByteArray three = tiffBytes(folder, { Page::RgbLzw, Page::RgbLzw, Page::RgbLzw });
    writeAll(folder + "/three.tif", three);
    // Index 2 is the third page. Cutting halfway through its first strip leaves the data of the
    // two pages before it whole.
    const Strip last = firstStrip(folder + "/three.tif", 2);
    row("TIFF cut in page 3's data", three.left(int(last.offset + last.count / 2)), P::Unreadable,
        Tool::Rejects);

    // No tool of their own: the rows say what the check must.
    const QByteArray bmpColour = encoded(".bmp", text);
    const QByteArray bmpGrey = encoded(".bmp", grey);
    cv::Mat levels = grey / 32 * 32; // runs of equal pixels between the letters' edges
    const QByteArray rle = rleBmp(levels);
    row("BMP 24 bits", bmpColour, P::None, Tool::Either);
    row("BMP 8-bit grey", bmpGrey, P::None, Tool::Either);
    row("BMP 32 bits", encoded(".bmp", alpha), P::None, Tool::Either);
    row("BMP RLE8", rle, P::None, Tool::Either);
    row("BMP cut at 60 %", bmpColour.left(bmpColour.size() * 6 / 10), P::Truncated, Tool::Either);
    row("BMP cut by one byte", bmpGrey.chopped(1), P::Truncated, Tool::Either);
    QByteArray taller = bmpColour;
    // Byte 22 of a BMP holds the height, after 14 bytes of file header and 8 of the info header.
    // 480 becomes 481, so the pixel data is one row short.
    qToLittleEndian<qint32>(text.rows + 1, taller.data() + 22);
    row("BMP header claiming one row more", taller, P::Truncated, Tool::Either);
    QByteArray huge = bmpColour;
    // Width is at byte 18 and height at 22. The file is also far too short for 1.6 billion pixels,
    // so the expected TooLarge requires the size to be judged before the length of the data.
    qToLittleEndian<qint32>(40000, huge.data() + 18);
    qToLittleEndian<qint32>(40000, huge.data() + 22);
    row("BMP header claiming 40000 x 40000", huge, P::TooLarge, Tool::Either);
    QByteArray intoPalette = bmpGrey;
    // Byte 10 holds the offset of the pixel rows. 14 + 40 + 100 = 154 lies within a 256-colour
    // palette, which runs from 54 to 54 + 256 * 4 = 1078.
    qToLittleEndian<quint32>(14 + 40 + 100, intoPalette.data() + 10);
    row("BMP with its rows starting inside its palette", intoPalette, P::Unreadable, Tool::Either);
    row("BMP RLE8 cut at 60 %", rle.left(rle.size() * 6 / 10), P::Truncated, Tool::Either);
    // The end of bitmap is the two-byte code 00 01, so the rows are complete and only the closing
    // mark is gone.
    row("BMP RLE8 without its end of bitmap", rle.chopped(2), P::Truncated, Tool::Either);
    QByteArray narrower = rle;
    // The coded rows are now 8 pixels longer than the width claimed, so they run past the edge of
    // the picture.
    qToLittleEndian<qint32>(text.cols - 8, narrower.data() + 18);
    row("BMP RLE8 header claiming a narrower picture", narrower, P::Unreadable, Tool::Either);
    QByteArray rleTaller = rle;
    // The stream keeps its end mark but reaches it 40 rows before the height claimed.
    qToLittleEndian<qint32>(text.rows + 40, rleTaller.data() + 22);
    row("BMP RLE8 header claiming more rows", rleTaller, P::Truncated, Tool::Either);

    const QByteArray lossy = encoded(".webp", text, { cv::IMWRITE_WEBP_QUALITY, 80 });
    // OpenCV takes a WebP quality above 100 as a request for lossless coding.
    const QByteArray lossless = encoded(".webp", alpha, { cv::IMWRITE_WEBP_QUALITY, 101 });
    row("WebP lossy", lossy, P::None, Tool::Either);
    row("WebP lossless with alpha", lossless, P::None, Tool::Either);
    row("WebP cut at 60 %", lossy.left(lossy.size() * 6 / 10), P::Truncated, Tool::Either);
    row("WebP lossless cut by two bytes", lossless.chopped(2), P::Truncated, Tool::Either);
    row("WebP with bytes after its end", lossy + QByteArray(64, 'x'), P::Unreadable, Tool::Either);
    QByteArray padded = lossy + QByteArray(64, 'x');
    // The RIFF size at byte 4 leaves out the first 8 bytes of the file, so size - 8 takes in the
    // padding. Read as a chunk header, the padding gives a length of 0x78787878, about two billion
    // bytes, where only 56 remain.
    qToLittleEndian<quint32>(quint32(padded.size() - 8), padded.data() + 4);
    row("WebP with its RIFF size over bytes that are no chunk", padded, P::Truncated, Tool::Either);
}

// Each fixture judged by the check and, for the fixture itself, by the library's own tool.
void TestPictureFile::verdicts()
{
    QFETCH(QByteArray, bytes);
    QFETCH(IPictureFile::Problem, expected);
    QFETCH(int, tool);
    // The name has no suffix, so the format has to be told from the content.
    const QString path = m_dir.path() + "/judged";
    writeAll(path, bytes);
    // The tool comes first: if it disagrees, the row ends here, and the fixture is to blame rather
    // than the check.
    if (Tool(tool) != Tool::Either)
        QCOMPARE(picturejudges::toolAccepts(formatOf(bytes), path, m_dir.path() + "/scratch.tif"),
                 Tool(tool) == Tool::Accepts);
    QCOMPARE(IPictureFile::check(path), expected);
    // In memory, as the exports judge a file read whole.
    QCOMPARE(IPictureFile::loadData(bytes, cv::IMREAD_UNCHANGED, nullptr), expected);
    // load must give the same verdict as the other two calls and hand on a picture only with None;
    // a partly decoded one would fail the last comparison.
    cv::Mat picture;
    QCOMPARE(IPictureFile::load(path, cv::IMREAD_UNCHANGED, &picture), expected);
    QCOMPARE(picture.empty(), expected != IPictureFile::Problem::None);
}

// Eleven files, each read with two flags, make 22 rows: once as stored, and once brought to three
// channels of 8 bits.
void TestPictureFile::decodedAsOpenCvReads_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("flags");
    const cv::Mat text = page(320, 240, 2);
    cv::Mat alpha, deep, deepAlpha, grey;
    cv::cvtColor(text, alpha, cv::COLOR_BGR2BGRA);
    alpha(cv::Rect(10, 10, 100, 50)).setTo(cv::Scalar(0, 0, 0, 0));
    // Half-transparent colour shows up any blending with alpha, which the fully transparent black
    // block could not tell from dropping it.
    alpha(cv::Rect(150, 10, 100, 50)).setTo(cv::Scalar(20, 200, 40, 128));
    text.convertTo(deep, CV_16UC3, 257);
    alpha.convertTo(deepAlpha, CV_16UC4, 257);
    // Scaling by 257 gives samples whose two bytes are equal. This row adds samples with unequal
    // bytes, such as 300 (0x012C) and 40000 (0x9C40), where the way 16 bits become 8 can matter.
    deepAlpha(cv::Rect(0, 100, 320, 1)).setTo(cv::Scalar(1, 65535, 300, 40000));
    cv::cvtColor(text, grey, cv::COLOR_BGR2GRAY);
    for (const auto &[name, bytes] :
         { std::make_pair("PNG colour", png(text)), std::make_pair("PNG grey", png(grey)),
           std::make_pair("PNG alpha", png(alpha)), std::make_pair("PNG 16 bits", png(deep)),
           std::make_pair("PNG 16 bits alpha interlaced", png(deepAlpha, true)),
           std::make_pair("JPEG", jpeg(text, {})),
           std::make_pair("BMP 24 bits", encoded(".bmp", text)),
           std::make_pair("BMP 8-bit grey", encoded(".bmp", grey)),
           std::make_pair("BMP RLE8", rleBmp(grey / 64 * 64)),
           std::make_pair("WebP lossy", encoded(".webp", text)),
           std::make_pair("WebP lossless with alpha",
                          encoded(".webp", alpha, { cv::IMWRITE_WEBP_QUALITY, 101 })) })
        for (int flags : { int(cv::IMREAD_UNCHANGED), int(cv::IMREAD_COLOR) })
            QTest::addRow("%s, flags %d", name, flags) << bytes << flags;
}

// The picture the check hands on is the one OpenCV's own reader makes of the file.
void TestPictureFile::decodedAsOpenCvReads()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, flags);
    const QString path = m_dir.path() + "/decoded";
    writeAll(path, bytes);
    cv::Mat ours;
    QCOMPARE(IPictureFile::load(path, flags, &ours), IPictureFile::Problem::None);
    const cv::Mat theirs = cv::imread(path.toStdString(), flags);
    // Type and size are compared first because cv::norm throws on pictures that differ in either.
    QCOMPARE(ours.type(), theirs.type());
    QCOMPARE(ours.size(), theirs.size());
    // OpenCV makes 8 bits of 16 by dropping the low byte; the check rounds.
    QVERIFY2(cv::norm(ours, theirs, cv::NORM_INF) <= 1,
             qPrintable(QString::number(cv::norm(ours, theirs, cv::NORM_INF))));
}

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// here, after the class.
QTEST_MAIN(TestPictureFile)
#include "tst_picturefile.moc"
