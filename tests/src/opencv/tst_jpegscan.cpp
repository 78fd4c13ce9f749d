// The walk over a JPEG's Huffman codes that stands for libjpeg's decode when a picture is
// judged in memory: every valid sequential JPEG is walked whole, a bad code is found by the
// walk itself, and whatever else the walk leaves gets libjpeg's own verdict, the same as the
// check of the file (which libjpeg judges alone).

#include "../../tools/picturemakers.h"
#include "opencv/ipicturefile.h"
#include "opencv/ipicturefile_p.h"

#include <QTemporaryDir>
#include <QTest>

#include <opencv2/imgcodecs.hpp>

using namespace picturemakers;
using IPictureFile::Problem;
using IPictureFile::detail::ScanWalk;

Q_DECLARE_METATYPE(IPictureFile::Problem)
Q_DECLARE_METATYPE(IPictureFile::detail::ScanWalk)

namespace {

// A desk photo of a printed page: text, a shadow across it, sensor noise.
cv::Mat photo(int width, int height, unsigned seed)
{
    cv::Mat picture = page(width, height, seed);
    for (int x = 0; x < width; ++x)
        picture.col(x) *= 0.6 + 0.4 * x / width;
    cv::Mat noise(picture.size(), CV_8UC3);
    cv::RNG(seed).fill(noise, cv::RNG::NORMAL, 0, 6);
    cv::add(picture, noise, picture, cv::noArray(), CV_8UC3);
    return picture;
}

// The first restart marker of the scan given the number of the fourth.
QByteArray withWrongRestart(QByteArray jpeg)
{
    const int at = jpeg.indexOf(QByteArray("\xFF\xD0", 2), scanData(jpeg));
    if (at < 0)
        return QByteArray();
    jpeg[at + 1] = char(0xD3);
    return jpeg;
}

// Bytes of data between the scan's last block and the end of the picture.
QByteArray withBytesBeforeEnd(QByteArray jpeg, int count)
{
    return jpeg.insert(jpeg.size() - 2, QByteArray(count, '\x55'));
}

} // namespace

class TestJpegScan : public QObject
{
    Q_OBJECT

private slots:
    void walkAgreesWithLibjpeg_data();
    void walkAgreesWithLibjpeg();

private:
    QTemporaryDir m_dir;
};

void TestJpegScan::walkAgreesWithLibjpeg_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<ScanWalk>("walk");
    QTest::addColumn<Problem>("expected");
    const auto row
        = [](const char *name, const QByteArray &bytes, ScanWalk walk, Problem expected) {
              QVERIFY2(!bytes.isEmpty(), name);
              QTest::newRow(name) << bytes << walk << expected;
          };
    const cv::Mat text = page(800, 1100, 3);
    const cv::Mat desk = photo(1240, 1754, 5);
    JpegOptions o;
    const QByteArray baseline = jpeg(text, o);
    o.hSample = 2, o.vSample = 1;
    const QByteArray sub422 = jpeg(text, o);
    o.hSample = 1, o.vSample = 1;
    const QByteArray full = jpeg(desk, o);
    o = {};
    o.space = JpegOptions::Cmyk;
    const QByteArray cmyk = jpeg(text, o);
    o = {};
    o.space = JpegOptions::Grey;
    const QByteArray grey = jpeg(desk, o);
    o = {};
    o.restartRows = 1;
    const QByteArray restarts = jpeg(desk, o);
    o.restartRows = 3;
    const QByteArray sparseRestarts = jpeg(text, o);
    // Tables made for the picture: codes longer than the walk reads in one look-up.
    const QByteArray optimised
        = encoded(".jpg", desk, { cv::IMWRITE_JPEG_QUALITY, 97, cv::IMWRITE_JPEG_OPTIMIZE, 1 });
    const QByteArray camera = encoded(".jpg", desk, { cv::IMWRITE_JPEG_QUALITY, 90 });
    o = {};
    o.progressive = true;
    const QByteArray progressive = jpeg(text, o);
    o = {};
    o.arithmetic = true;
    const QByteArray arithmetic = jpeg(text, o);

    // clang-format off
    row("4:2:0 text page",               baseline,        ScanWalk::Whole, Problem::None);
    row("4:2:2 text page",               sub422,          ScanWalk::Whole, Problem::None);
    row("4:4:4 desk photo",              full,            ScanWalk::Whole, Problem::None);
    row("CMYK text page",                cmyk,            ScanWalk::Whole, Problem::None);
    row("grey desk photo",               grey,            ScanWalk::Whole, Problem::None);
    row("a restart each MCU row",        restarts,        ScanWalk::Whole, Problem::None);
    row("a restart every third row",     sparseRestarts,  ScanWalk::Whole, Problem::None);
    row("optimised tables, quality 97",  optimised,       ScanWalk::Whole, Problem::None);
    row("OpenCV's quality 90",           camera,          ScanWalk::Whole, Problem::None);
    row("progressive: libjpeg's",        progressive,     ScanWalk::Unsure, Problem::None);
    row("arithmetic: libjpeg's",         arithmetic,      ScanWalk::Unsure, Problem::None);

    row("bad Huffman code, 4:2:0",       withBadHuffmanCode(baseline), ScanWalk::BadCode, Problem::Unreadable);
    row("bad Huffman code, 4:2:2",       withBadHuffmanCode(sub422),   ScanWalk::BadCode, Problem::Unreadable);
    row("bad Huffman code, CMYK",        withBadHuffmanCode(cmyk),     ScanWalk::BadCode, Problem::Unreadable);
    row("bad Huffman code, optimised",   withBadHuffmanCode(optimised), ScanWalk::BadCode, Problem::Unreadable);
    row("bad Huffman code, restarts",    withBadHuffmanCode(restarts), ScanWalk::BadCode, Problem::Unreadable);
    row("cut at 60 %",                   baseline.left(baseline.size() * 6 / 10), ScanWalk::Unsure, Problem::Truncated);
    row("cut in the last restart interval", restarts.chopped(40),  ScanWalk::Unsure, Problem::Truncated);
    row("cut at 60 %, then its end marker", baseline.left(baseline.size() * 6 / 10) + "\xFF\xD9", ScanWalk::Unsure, Problem::Truncated);
    row("cut at 60 % of a desk photo, then its end marker", camera.left(camera.size() * 6 / 10) + "\xFF\xD9", ScanWalk::Unsure, Problem::Truncated);
    row("without its end marker",        baseline.chopped(2),          ScanWalk::Unsure, Problem::Truncated);
    row("a restart marker's number wrong", withWrongRestart(restarts), ScanWalk::Unsure, Problem::Unreadable);
    row("32 bytes before its end",       withBytesBeforeEnd(camera, 32), ScanWalk::Unsure, Problem::Unreadable);
    // clang-format on
}

void TestJpegScan::walkAgreesWithLibjpeg()
{
    QFETCH(QByteArray, bytes);
    QFETCH(ScanWalk, walk);
    QFETCH(Problem, expected);
    IPictureFile::detail::Input input;
    input.data = reinterpret_cast<const uchar *>(bytes.constData());
    input.size = bytes.size();
    ScanWalk walked = ScanWalk::Whole;
    QCOMPARE(
        IPictureFile::detail::judgeJpeg(input, IPictureFile::kMaxPixels, nullptr, false, &walked),
        expected);
    QCOMPARE(walked, walk);
    // The file judged by libjpeg alone.
    const QString path = m_dir.path() + "/judged.jpg";
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
    file.close();
    QCOMPARE(IPictureFile::check(path), expected);
    QCOMPARE(IPictureFile::checkJpegData(bytes), expected);
}

QTEST_MAIN(TestJpegScan)
#include "tst_jpegscan.moc"
