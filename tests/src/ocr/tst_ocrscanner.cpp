// The Scanner's document step with "Correct text direction": a page photographed lying a
// quarter, half or three quarters round is saved upright; a page the orientation detection
// can't judge is saved as it came. On the real pipeline thread; the saved pages read back by
// Tesseract.

#include "../pipeline/capturescene.h"
#include "../testtime.h"
#include "ocr/iocrengine.h"
#include "ocrtest.h"

#include <iterator>

using namespace pipelinetest;

namespace {

constexpr int kWidth = 1600, kHeight = 1200;

// The page lying turned clockwise by lying degrees on a dark desk, in mild perspective, shaded
// and noisy, as the camera delivers it; corners the document border of the page.
QImage photographed(const cv::Mat &page, int lying, AutoEdgeData &border)
{
    cv::Mat turned = page;
    if (lying)
        cv::rotate(page, turned, lying / 90 - 1);
    const double scale
        = 0.82 * std::min(double(kWidth) / turned.cols, double(kHeight) / turned.rows);
    const double w = turned.cols * scale, h = turned.rows * scale;
    const double x0 = (kWidth - w) / 2, y0 = (kHeight - h) / 2, k = 0.03 * w;
    const std::vector<cv::Point2f> from = { { 0, 0 },
                                            { float(turned.cols), 0 },
                                            { 0, float(turned.rows) },
                                            { float(turned.cols), float(turned.rows) } };
    const std::vector<cv::Point2f> to = { { float(x0 + k), float(y0) },
                                          { float(x0 + w - k), float(y0 + 6) },
                                          { float(x0), float(y0 + h) },
                                          { float(x0 + w), float(y0 + h - 4) } };
    cv::Mat scene(kHeight, kWidth, CV_8UC3, cv::Scalar(52, 58, 66));
    cv::warpPerspective(turned, scene, cv::getPerspectiveTransform(from, to), scene.size(),
                        cv::INTER_AREA, cv::BORDER_TRANSPARENT);
    cv::Mat shade(kHeight, kWidth, CV_32FC3);
    for (int y = 0; y < kHeight; ++y)
        shade.row(y).setTo(cv::Scalar::all(0.78 + 0.2 * y / kHeight));
    cv::Mat lit, noise(kHeight, kWidth, CV_32FC3);
    scene.convertTo(lit, CV_32FC3);
    lit = lit.mul(shade);
    cv::RNG(lying + 7).fill(noise, cv::RNG::NORMAL, 0, 6);
    lit += noise;
    lit.convertTo(scene, CV_8UC3);
    border.angle = 0;
    border.points.clear();
    for (const cv::Point2f &p : to)
        border.points << QPointF(p.x, p.y);
    return throughJpeg(scene);
}

cv::Mat matOf(const QImage &image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    cv::Mat mat(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar *>(rgb.constBits()),
                size_t(rgb.bytesPerLine()));
    cv::Mat bgr;
    cv::cvtColor(mat, bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

} // namespace

class TestOcrScanner : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        startPipelineTests(m_home);
        IOcrEngine::limitThreads();
        QVERIFY(m_engine.init(QStringLiteral("eng"), &m_why));
    }
    void init() { newPhotoRoot(m_root); }
    void cleanup() { verifyNoThreadWarnings(); }

    void uprightOnSave_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("lying"); // clockwise, as the page lies under the camera
        QTest::addColumn<int>("turn"); // clockwise, expected of the saved page; -1 none
        struct Row
        {
            const char *name;
            const char *page;
            int lying;
            int turn;
        };
        // clang-format off
        const Row rows[] = {
            { "letter upright",         "letter", 0,   0   },
            { "letter a quarter round", "letter", 90,  270 },
            { "letter upside down",     "letter", 180, 180 },
            { "letter three quarters",  "letter", 270, 90  },
            { "photograph",             "photo",  180, -1  },
            { "blank page",             "blank",  90,  -1  },
        };
        // clang-format on
        // Every other row: the program is built twice, once for each half.
        for (size_t i = OCRSCANNER_HALF; i < std::size(rows); i += 2)
            QTest::newRow(rows[i].name)
                << QString::fromLatin1(rows[i].page) << rows[i].lying << rows[i].turn;
    }

    // The same capture scanned with the setting off and on: on, the saved page is the plain
    // one turned upright, or the plain one itself when there is nothing to judge.
    void uprightOnSave()
    {
        QFETCH(QString, page);
        QFETCH(int, lying);
        QFETCH(int, turn);
        const ocrtest::SetPage letter
            = ocrtest::setPage(ocrtest::fullLetter(), QStringLiteral("Liberation Serif"), 12,
                               QSize(1748, 1500), 300, 150);
        cv::Mat printed;
        if (page == QLatin1String("letter"))
            printed = matOf(letter.image);
        else if (page == QLatin1String("photo"))
            printed = ocrtest::photograph();
        else
            printed = cv::Mat(1400, 1000, CV_8UC3, cv::Scalar(244, 246, 246));
        AutoEdgeData border;
        const QImage frame = photographed(printed, lying, border);

        auto scan = [&](bool upright) {
            IImageTansformThread pipeline(nullptr);
            Recorder recorder(&pipeline);
            ScannerData job;
            job.scannerMode = SCANNER_MODE_DOCUMENT;
            job.image = frame;
            job.photoFormat = QStringLiteral("png");
            job.captureSize = frame.size();
            job.areas = { border };
            job.uprightText = upright;
            pipeline.pushScannerData(job);
            pipeline.stopThread();
            if (!QTest::qWaitFor([&] { return !pipeline.isRunning(); }, kHangMs))
                return cv::Mat();
            QCoreApplication::sendPostedEvents();
            const QStringList paths = recorder.paths(QStringLiteral("scanner"));
            return paths.size() == 1 && recorder.errors.isEmpty() ? readBack(paths.first())
                                                                  : cv::Mat();
        };
        const cv::Mat plain = scan(false), upright = scan(true);
        QVERIFY(!plain.empty() && !upright.empty());
        cv::Mat expected = plain;
        if (turn > 0)
            cv::rotate(plain, expected, turn / 90 - 1);
        QCOMPARE(upright.size(), expected.size());
        QCOMPARE(cv::norm(upright, expected, cv::NORM_INF), 0.0);
        if (page != QLatin1String("letter"))
            return;
        // Upright as Tesseract reads it.
        OcrPage read;
        QVERIFY(m_engine.recognize(upright, 0, read));
        const QString text = OcrText::pageText(read);
        const double accuracy = ocrtest::characterAccuracy(letter.text(), text);
        QVERIFY2(accuracy >= 0.95, qPrintable(QString::number(accuracy) + '\n' + text));
    }

private:
    QTemporaryDir m_home;
    QScopedPointer<QTemporaryDir> m_root;
    IOcrEngine m_engine;
    QString m_why;
};

QTEST_MAIN(TestOcrScanner)
#include "tst_ocrscanner.moc"
