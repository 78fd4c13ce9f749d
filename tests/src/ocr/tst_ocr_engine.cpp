// Text recognition: the page density, a missing language and a part file left by a job.

#include "ocrfilestest.h"

using namespace ocrfiles;

class TestOcrEngine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void pageDensity_data();
    void pageDensity();
    void missingLanguage();
    void partFileNamedAtNextStart();
};

void TestOcrEngine::initTestCase()
{
    for (const char *data : { "eng", "chi_sim", "osd" })
        QVERIFY2(IOcrLanguages::installed(QLatin1String(data)),
                 qPrintable(IOcrLanguages::missingMessage(QLatin1String(data))));
}

void TestOcrEngine::pageDensity_data()
{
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
void TestOcrEngine::pageDensity()
{
    QFETCH(QString, format);
    QFETCH(int, recorded);
    QFETCH(int, pages);
    QFETCH(int, laidOut);
    const QString dir = outputDir(QStringLiteral("density"));
    const QString picture = dir + QStringLiteral("/page.") + format;
    QImage page(640, 480, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        painter.fillRect(QRect(100, 100, 200, 12), Qt::black);
    }
    page.setDotsPerMeterX(int(recorded / 0.0254 + 0.5));
    page.setDotsPerMeterY(int(recorded / 0.0254 + 0.5));
    const cv::Mat mat(page.height(), page.width(), CV_8UC4, page.bits(),
                      size_t(page.bytesPerLine()));
    cv::Mat bgr;
    cv::cvtColor(mat, bgr, cv::COLOR_BGRA2BGR);
    if (format == QLatin1String("tif")) {
        tiffpages::Writer writer;
        QVERIFY(writer.open(picture));
        CaptureSettings settings;
        settings.dpi = recorded;
        for (int i = 0; i < pages; ++i)
            QVERIFY(writer.write(bgr, 5, settings, i, pages));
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
    for (int n = 1; n <= pages; ++n) {
        QSizeF size;
        pdfWords(target, n, &size);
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

// A language whose data is missing is named with its package before any work; no file.
void TestOcrEngine::missingLanguage()
{
    const QString dir = outputDir(QStringLiteral("missing"));
    if (IOcrLanguages::installed(QStringLiteral("deu")))
        QSKIP("German data is installed here");
    const QString picture = save(english().image, dir + QStringLiteral("/letter.jpg"));
    const QString target = dir + QStringLiteral("/letter.pdf");
    IOcrJob job;
    QSignalSpy progress(&job, &IOcrJob::sgProgress);
    QSignalSpy finished(&job, &IOcrJob::sgFinished);
    QVERIFY(job.start(request({ picture }, OcrRequest::Pdf, target, QStringLiteral("eng+deu"))));
    QVERIFY(finished.wait(kHangMs));
    const OcrResult result = finished.at(0).at(0).value<OcrResult>();
    QVERIFY(!result.ok);
    QVERIFY2(result.reason.contains(QStringLiteral("tesseract-ocr-deu")),
             qPrintable(result.reason));
    QVERIFY(progress.isEmpty());
    QVERIFY(!QFileInfo::exists(target));
    QVERIFY(partFiles(dir).isEmpty());
    QCOMPARE(IOcrLanguages::tesseractNames(QStringLiteral("ChinesePRC,English,German")),
             QStringLiteral("chi_sim+eng+deu"));
}

// The hidden part file of a running job is recorded from its creation, so that a start after
// an abrupt end names it; the record goes with the file.
void TestOcrEngine::partFileNamedAtNextStart()
{
    const QString dir = outputDir(QStringLiteral("journal"));
    QStringList pictures;
    const SetPage en = english();
    for (int i = 0; i < 3; ++i)
        pictures << save(en.image, dir + QStringLiteral("/page%1.jpg").arg(i));
    const QString target = dir + QStringLiteral("/letters.pdf");
    // Other tests of this program may be writing beside it: only this folder's records count.
    auto recordedHere = [&dir] {
        return exportjournal::takeRecorded().filter(QRegularExpression(
            QStringLiteral("^") + QRegularExpression::escape(dir + QLatin1Char('/'))));
    };
    recordedHere();
    IOcrJob job;
    QSignalSpy finished(&job, &IOcrJob::sgFinished);
    QStringList parts, recorded;
    connect(&job, &IOcrJob::sgProgress, &job, [&](int done, int) {
        if (done != 1)
            return;
        parts = partFiles(dir);
        recorded = recordedHere();
        job.cancel();
    });
    OcrRequest r = request(pictures, OcrRequest::Pdf, target);
    r.workers = 1;
    QVERIFY(job.start(r));
    QVERIFY(finished.wait(kHangMs));
    QCOMPARE(parts.size(), 1);
    QCOMPARE(recorded, QStringList { QDir(dir).filePath(parts.first()) });
    QVERIFY(finished.at(0).at(0).value<OcrResult>().cancelled);
    QVERIFY(partFiles(dir).isEmpty());
    QVERIFY(recordedHere().isEmpty());
    QVERIFY(!QFileInfo::exists(target));
}

QTEST_MAIN(TestOcrEngine)
#include "tst_ocr_engine.moc"
