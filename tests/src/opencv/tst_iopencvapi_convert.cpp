#include "opencv/framebufferpool.h"
#include "opencv/iopencvapi.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

#include <opencv2/core.hpp>

Q_DECLARE_METATYPE(QImage::Format)

namespace {

// A picture of the format filled with seeded random pixels (every byte of the row that
// belongs to a pixel; padding left as it is).
QImage randomImage(QImage::Format format, int width, int height, quint32 seed)
{
    QRandomGenerator rng(seed);
    QImage argb(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(argb.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = rng.generate();
    }
    if (format == QImage::Format_Indexed8) {
        // Identity grey table: the indices are the grey values.
        QImage img(width, height, QImage::Format_Indexed8);
        QVector<QRgb> table(256);
        for (int i = 0; i < 256; ++i)
            table[i] = qRgb(i, i, i);
        img.setColorTable(table);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                img.scanLine(y)[x] = static_cast<uchar>(rng.bounded(256));
        return img;
    }
    return argb.convertToFormat(format);
}

// The matrix must hold the picture's pixels in blue, green, red (alpha) order.
void checkMatPixels(const cv::Mat &mat, const QImage &img, int tolerance)
{
    QCOMPARE(mat.cols, img.width());
    QCOMPARE(mat.rows, img.height());
    // Premultiplied pictures keep their stored (premultiplied) values.
    const bool premultiplied = img.pixelFormat().premultiplied() == QPixelFormat::Premultiplied;
    const QImage pm
        = premultiplied ? img.convertToFormat(QImage::Format_ARGB32_Premultiplied) : QImage();
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = premultiplied ? reinterpret_cast<const QRgb *>(pm.constScanLine(y))[x]
                                         : img.pixel(x, y);
            int expected[4] = { qBlue(p), qGreen(p), qRed(p), qAlpha(p) };
            if (mat.channels() == 1)
                expected[0] = qRed(p);
            for (int c = 0; c < mat.channels(); ++c) {
                const int got = mat.ptr<uchar>(y)[x * mat.channels() + c];
                if (std::abs(got - expected[c]) > tolerance) {
                    QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) channel %3: %4, expected %5")
                                         .arg(x)
                                         .arg(y)
                                         .arg(c)
                                         .arg(got)
                                         .arg(expected[c])));
                }
            }
        }
    }
}

// Row bytes of the pixels themselves, ignoring the padding at each row's end.
bool samePixelBytes(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.depth() != b.depth())
        return false;
    const int rowBytes = (a.width() * a.depth() + 7) / 8;
    for (int y = 0; y < a.height(); ++y) {
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), rowBytes) != 0)
            return false;
    }
    return true;
}

} // namespace

class TestIOpencvApiConvert : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void otherFormats_data();
    void otherFormats();
    void paletteAndMono();
    void matToImageTypes();
    void unsupportedMatType();
    void fourChannelViewSharesAndKeepsPictureAlive();
    void imageViewKeepsMatrixAlive();
    void unownedMatrixIsCopied();
    void writingToViewPictureDetaches();
    void rgb888SourceUnchanged();
    void largePicturesReuseBuffers();
    void preparedBufferServesTheNextPicture();
};

void TestIOpencvApiConvert::roundTrip_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("matType");

    // clang-format off
    const struct { QImage::Format format; const char *name; int type; } formats[] = {
        { QImage::Format_RGB888,               "RGB888",    CV_8UC3 },
        { QImage::Format_BGR888,               "BGR888",    CV_8UC3 },
        { QImage::Format_RGB32,                "RGB32",     CV_8UC4 },
        { QImage::Format_ARGB32,               "ARGB32",    CV_8UC4 },
        { QImage::Format_ARGB32_Premultiplied, "ARGB32pm",  CV_8UC4 },
        { QImage::Format_Grayscale8,           "Grey8",     CV_8UC1 },
        { QImage::Format_Indexed8,             "Indexed8",  CV_8UC1 },
    };
    // clang-format on
    // Widths 1, 3, 5, 7 and 37 give rows whose bytes are no multiple of 4 in 1- and
    // 3-byte formats (padded lines in QImage).
    for (const auto &f : formats) {
        for (int width : { 1, 3, 5, 7, 37, 64 })
            QTest::addRow("%s/w%d", f.name, width) << f.format << width << f.type;
    }
}

void TestIOpencvApiConvert::roundTrip()
{
    QFETCH(QImage::Format, format);
    QFETCH(int, width);
    QFETCH(int, matType);

    const QImage src = randomImage(format, width, 11, 1000 + width);
    const cv::Mat mat = IOpencvApi::cvImage2Mat(src);
    QCOMPARE(mat.type(), matType);
    checkMatPixels(mat, src, 0);

    const QImage back = IOpencvApi::cvMat2Image(mat);
    QVERIFY(!back.isNull());
    switch (mat.channels()) {
    case 4: // RGB32 over the same bytes (alpha bytes kept)
        QCOMPARE(back.format(), QImage::Format_RGB32);
        QVERIFY(samePixelBytes(back, src));
        break;
    case 3:
        QCOMPARE(back.format(), QImage::Format_RGB888);
        QCOMPARE(back, src.convertToFormat(QImage::Format_RGB888));
        break;
    default:
        QCOMPARE(back.format(), QImage::Format_Indexed8);
        QCOMPARE(back.colorCount(), 256);
        QCOMPARE(back.convertToFormat(QImage::Format_Grayscale8),
                 src.convertToFormat(QImage::Format_Grayscale8));
        break;
    }
}

void TestIOpencvApiConvert::otherFormats_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<int>("matType");
    QTest::addColumn<int>("tolerance"); // 16-bit to 8-bit rounding

    // clang-format off
    QTest::newRow("Grayscale16")     << QImage::Format_Grayscale16            << CV_8UC1 << 1;
    QTest::newRow("RGBA64")          << QImage::Format_RGBA64                 << CV_8UC4 << 1;
    QTest::newRow("RGBX64")          << QImage::Format_RGBX64                 << CV_8UC3 << 1;
    QTest::newRow("RGBA64pm")        << QImage::Format_RGBA64_Premultiplied   << CV_8UC4 << 1;
    QTest::newRow("RGB16")           << QImage::Format_RGB16                  << CV_8UC3 << 0;
    QTest::newRow("RGB666")          << QImage::Format_RGB666                 << CV_8UC3 << 0;
    QTest::newRow("RGBA8888")        << QImage::Format_RGBA8888               << CV_8UC4 << 0;
    QTest::newRow("RGBX8888")        << QImage::Format_RGBX8888               << CV_8UC3 << 0;
    QTest::newRow("RGB30")           << QImage::Format_RGB30                  << CV_8UC3 << 0;
    // clang-format on
}

void TestIOpencvApiConvert::otherFormats()
{
    QFETCH(QImage::Format, format);
    QFETCH(int, matType);
    QFETCH(int, tolerance);

    const QImage src = randomImage(format, 13, 7, 77);
    const cv::Mat mat = IOpencvApi::cvImage2Mat(src);
    QCOMPARE(mat.type(), matType);
    checkMatPixels(mat, src, tolerance);
}

void TestIOpencvApiConvert::paletteAndMono()
{
    // Mono with its default black/white table: grey 0 and 255.
    QImage mono(9, 3, QImage::Format_Mono);
    mono.fill(0);
    mono.setPixel(4, 1, 1);
    mono.setColor(0, qRgb(0, 0, 0));
    mono.setColor(1, qRgb(255, 255, 255));
    cv::Mat m = IOpencvApi::cvImage2Mat(mono);
    QCOMPARE(m.type(), CV_8UC1);
    QCOMPARE(int(m.at<uchar>(1, 4)), 255);
    QCOMPARE(int(m.at<uchar>(0, 0)), 0);

    // Indexed8 with a grey table that isn't the identity: the grey values, not the indices.
    QImage twoGreys(5, 2, QImage::Format_Indexed8);
    twoGreys.setColorTable({ qRgb(10, 10, 10), qRgb(200, 200, 200) });
    twoGreys.fill(1);
    m = IOpencvApi::cvImage2Mat(twoGreys);
    QCOMPARE(m.type(), CV_8UC1);
    QCOMPARE(int(m.at<uchar>(1, 3)), 200);

    // Indexed8 with colours: blue-green-red pixels, not the indices.
    QImage palette(6, 4, QImage::Format_Indexed8);
    palette.setColorTable({ qRgb(255, 0, 0), qRgb(0, 128, 255) });
    palette.fill(0);
    palette.setPixel(5, 3, 1);
    m = IOpencvApi::cvImage2Mat(palette);
    QCOMPARE(m.type(), CV_8UC3);
    QCOMPARE(m.at<cv::Vec3b>(0, 0), cv::Vec3b(0, 0, 255));
    QCOMPARE(m.at<cv::Vec3b>(3, 5), cv::Vec3b(255, 128, 0));

    // A translucent palette entry gives four channels with alpha.
    palette.setColor(1, qRgba(0, 128, 255, 100));
    m = IOpencvApi::cvImage2Mat(palette);
    QCOMPARE(m.type(), CV_8UC4);
    QCOMPARE(int(m.at<cv::Vec4b>(3, 5)[3]), 100);

    QVERIFY(IOpencvApi::cvImage2Mat(QImage()).empty());
}

void TestIOpencvApiConvert::matToImageTypes()
{
    cv::Mat grey(3, 5, CV_8UC1, cv::Scalar(200));
    const QImage indexed = IOpencvApi::cvMat2Image(grey);
    QCOMPARE(indexed.format(), QImage::Format_Indexed8);
    QCOMPARE(indexed.colorCount(), 256);
    QCOMPARE(indexed.color(200), qRgba(200, 200, 200, 255));
    QCOMPARE(indexed.pixel(4, 2), qRgb(200, 200, 200));

    // A region of interest: the matrix step is larger than its width.
    cv::Mat big(10, 10, CV_8UC3, cv::Scalar(1, 2, 3));
    big(cv::Rect(2, 2, 3, 4)).setTo(cv::Scalar(30, 20, 10));
    const QImage roi = IOpencvApi::cvMat2Image(big(cv::Rect(2, 2, 3, 4)));
    QCOMPARE(roi.size(), QSize(3, 4));
    QCOMPARE(roi.format(), QImage::Format_RGB888);
    QCOMPARE(roi.pixel(2, 3), qRgb(10, 20, 30));

    QVERIFY(IOpencvApi::cvMat2Image(cv::Mat()).isNull());
}

void TestIOpencvApiConvert::unsupportedMatType()
{
    for (int type : { CV_32FC1, CV_16UC3, CV_8UC2 }) {
        QTest::ignoreMessage(QtCriticalMsg, "ERROR: Mat could not be converted to QImage.");
        QVERIFY(IOpencvApi::cvMat2Image(cv::Mat(4, 4, type, cv::Scalar::all(1))).isNull());
    }
}

void TestIOpencvApiConvert::fourChannelViewSharesAndKeepsPictureAlive()
{
    // A picture over a buffer of ours: the cleanup tells when the last user let go.
    static bool released = false;
    released = false;
    const int w = 6, h = 4;
    auto *buffer = new uchar[w * 4 * h]();
    cv::Mat mat;
    {
        QImage img(
            buffer, w, h, w * 4, QImage::Format_RGB32,
            [](void *p) {
                delete[] static_cast<uchar *>(p);
                released = true;
            },
            buffer);
        mat = IOpencvApi::cvImage2Mat(img);
        QCOMPARE(mat.type(), CV_8UC4);
        QCOMPARE(mat.data, static_cast<uchar *>(buffer)); // no copy

        // Writing into the matrix writes into the picture.
        mat.at<cv::Vec4b>(1, 2) = cv::Vec4b(10, 20, 30, 255);
        QCOMPARE(img.pixel(2, 1), qRgb(30, 20, 10));
    }
    // The picture is gone; the matrix still holds its pixels.
    QVERIFY(!released);
    cv::Mat copy = mat;
    mat.release();
    QVERIFY(!released);
    QCOMPARE(copy.at<cv::Vec4b>(1, 2), cv::Vec4b(10, 20, 30, 255));
    copy.release();
    QVERIFY(released);
}

void TestIOpencvApiConvert::imageViewKeepsMatrixAlive()
{
    cv::Mat mat(5, 7, CV_8UC4, cv::Scalar(1, 2, 3, 255));
    QImage img = IOpencvApi::cvMat2Image(mat);
    QCOMPARE(img.format(), QImage::Format_RGB32);
    QCOMPARE(img.constBits(), static_cast<const uchar *>(mat.data)); // no copy
    QCOMPARE(mat.u->refcount, 2);
    const cv::UMatData *u = mat.u;
    mat.release(); // the picture still owns a reference
    QCOMPARE(u->refcount, 1);
    QCOMPARE(img.pixel(6, 4), qRgb(3, 2, 1));
    img = QImage();

    // A round trip of a four-channel picture shares one buffer throughout.
    QImage src(8, 3, QImage::Format_ARGB32);
    src.fill(qRgba(9, 8, 7, 6));
    const QImage back = IOpencvApi::cvMat2Image(IOpencvApi::cvImage2Mat(src));
    QCOMPARE(back.constBits(), src.constBits());
}

void TestIOpencvApiConvert::unownedMatrixIsCopied()
{
    uchar pixels[2 * 3 * 4];
    std::fill(std::begin(pixels), std::end(pixels), uchar(50));
    const cv::Mat external(2, 3, CV_8UC4, pixels); // no reference count
    const QImage img = IOpencvApi::cvMat2Image(external);
    QVERIFY(img.constBits() != pixels);
    pixels[0] = 0; // the caller's buffer may change or go away
    QCOMPARE(img.pixel(0, 0), qRgb(50, 50, 50));
}

void TestIOpencvApiConvert::writingToViewPictureDetaches()
{
    cv::Mat mat(4, 4, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    QImage img = IOpencvApi::cvMat2Image(mat);
    {
        QPainter p(&img);
        p.fillRect(img.rect(), Qt::white);
    }
    QCOMPARE(img.pixel(1, 1), qRgb(255, 255, 255));
    QCOMPARE(mat.at<cv::Vec4b>(1, 1), cv::Vec4b(0, 0, 0, 255));
}

void TestIOpencvApiConvert::rgb888SourceUnchanged()
{
    const QImage src = randomImage(QImage::Format_RGB888, 5, 5, 5);
    const QImage before = src.copy();
    cv::Mat mat = IOpencvApi::cvImage2Mat(src);
    mat.setTo(cv::Scalar::all(0));
    QCOMPARE(src, before);
    QVERIFY(mat.data != src.constBits());
}

void TestIOpencvApiConvert::largePicturesReuseBuffers()
{
    // Camera-sized pictures (above the pool's threshold), odd width: padded QImage rows.
    const QImage src = randomImage(QImage::Format_RGB888, 2001, 1500, 9);
    const int idleBefore = FrameBufferPool::idleCount();
    const uchar *firstBuffer = nullptr;
    {
        const cv::Mat mat = IOpencvApi::cvImage2Mat(src);
        QCOMPARE(mat.type(), CV_8UC3);
        firstBuffer = mat.data;
        const QImage back = IOpencvApi::cvMat2Image(mat);
        QCOMPARE(back, src);
        const QImage grey = IOpencvApi::cvMat2Image(IOpencvApi::cvGrayscaleImage(mat));
        QCOMPARE(grey.format(), QImage::Format_Indexed8);
    }
    QVERIFY(FrameBufferPool::idleCount() > idleBefore);
    QVERIFY(FrameBufferPool::idleCount() <= FrameBufferPool::kMaxIdle);

    // The next picture of the same size takes a released buffer; its pixels are its own.
    const QImage other = randomImage(QImage::Format_RGB888, 2001, 1500, 10);
    const cv::Mat again = IOpencvApi::cvImage2Mat(other);
    QCOMPARE(again.data, firstBuffer);
    checkMatPixels(again(cv::Rect(1990, 1490, 11, 10)), other.copy(1990, 1490, 11, 10), 0);
    QCOMPARE(IOpencvApi::cvMat2Image(again), other);
}

void TestIOpencvApiConvert::preparedBufferServesTheNextPicture()
{
    // A size no other case here uses, above the pool's threshold.
    const int w = 2047, h = 1531;
    const size_t bytes = FrameBufferPool::imageBytes(w, h, QImage::Format_RGB32);
    QCOMPARE(bytes, size_t(w) * 4 * size_t(h));
    QCOMPARE(FrameBufferPool::imageBytes(w, h, QImage::Format_RGB888), size_t(6144) * size_t(h));

    // Below the threshold nothing is prepared.
    FrameBufferPool::prepare(FrameBufferPool::kMinBytes - 64);
    QCOMPARE(FrameBufferPool::preparingCount(), 0);

    // Asked twice, one buffer is written; the next picture of that size waits for it and takes
    // it, so none is left preparing or over among the idle ones.
    const int idleBefore = FrameBufferPool::idleCount();
    FrameBufferPool::prepare(bytes);
    FrameBufferPool::prepare(bytes);
    QVERIFY(FrameBufferPool::preparingCount() <= 1);
    {
        QImage picture = FrameBufferPool::newImage(w, h, QImage::Format_RGB32);
        QCOMPARE(FrameBufferPool::preparingCount(), 0);
        QCOMPARE(FrameBufferPool::idleCount(), std::min(idleBefore, FrameBufferPool::kMaxIdle - 1));
        QCOMPARE(picture.size(), QSize(w, h));
        QCOMPARE(picture.bytesPerLine(), w * 4);
        picture.fill(qRgb(10, 20, 30));
        QCOMPARE(picture.pixel(w - 1, h - 1), qRgb(10, 20, 30));
    }
    // The released picture is idle now: asking again prepares nothing.
    FrameBufferPool::prepare(bytes);
    QCOMPARE(FrameBufferPool::preparingCount(), 0);
}

QTEST_GUILESS_MAIN(TestIOpencvApiConvert)
#include "tst_iopencvapi_convert.moc"
