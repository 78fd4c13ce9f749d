// Text recognition: a text file from pages set in real fonts.

#include "ocrfilestest.h"

using namespace ocrfiles;

// Reads three pages from two files, a TIFF of an English and a Chinese page and a JPEG of the
// English one, into a single text file. The job runs asynchronously, with spies collecting its
// progress and its result. The text is then split at the form feeds and each part compared with
// the letter drawn for that page, which checks the page order as well as the reading.
class TestOcrText : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void textFile();
};

void TestOcrText::initTestCase()
{
    for (const char *data : { "eng", "chi_sim", "osd" })
        QVERIFY2(IOcrLanguages::installed(QLatin1String(data)),
                 qPrintable(IOcrLanguages::missingMessage(QLatin1String(data))));
}

// UTF-8, a form feed between pages; a multi-page TIFF read page by page.
void TestOcrText::textFile()
{
    const QString dir = outputDir(QStringLiteral("txt"));
    const SetPage en = english(), zh = chinese();
    const QString tiff = dir + QStringLiteral("/two-pages.tif");
    {
        tiffpages::Writer writer;
        QVERIFY(writer.open(tiff));
        CaptureSettings settings;
        settings.dpi = 300;
        const cv::Mat enMat = cv::imread(
            QFile::encodeName(save(en.image, dir + QStringLiteral("/en.png"))).toStdString());
        const cv::Mat zhMat = cv::imread(
            QFile::encodeName(save(zh.image, dir + QStringLiteral("/zh.png"))).toStdString());
        QVERIFY(writer.write(enMat, 5, settings, 0, 2));
        QVERIFY(writer.write(zhMat, 5, settings, 1, 2));
        QVERIFY(writer.commit());
    }
    const QString jpeg = save(en.image, dir + QStringLiteral("/en.jpg"));
    const QString target = dir + QStringLiteral("/letters.txt");
    IOcrJob job;
    // Both spies are attached before start(), so no early signal is missed.
    QSignalSpy progress(&job, &IOcrJob::sgProgress);
    QSignalSpy finished(&job, &IOcrJob::sgFinished);
    OcrRequest r = request({ tiff, jpeg }, OcrRequest::Text, target, QStringLiteral("chi_sim+eng"));
    // With two workers on three pages, a later page may be finished before an earlier one. The
    // reports must still count 1, 2, 3 and the text must keep the order of the input.
    r.workers = 2;
    QVERIFY(job.start(r));
    QVERIFY(finished.wait(kHangMs));
    const OcrResult result = finished.at(0).at(0).value<OcrResult>();
    QVERIFY2(result.ok, qPrintable(result.reason));
    QCOMPARE(result.pages, 3);
    // One report per page, counting up to all of them.
    QCOMPARE(progress.size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(progress.at(i), (QList<QVariant> { i + 1, 3 }));

    // split() gives one part more than there are form feeds, so three parts mean exactly two of
    // them; one after the last page would give a fourth, empty part.
    const QStringList pages = QString::fromUtf8(bytesOf(target)).split(QLatin1Char('\f'));
    QCOMPARE(pages.size(), 3);
    QVERIFY2(characterAccuracy(en.text(), pages.at(0)) >= 0.99, qPrintable(pages.at(0)));
    QVERIFY2(characterAccuracy(zh.text(), pages.at(1), true) >= 0.97, qPrintable(pages.at(1)));
    QVERIFY2(characterAccuracy(en.text(), pages.at(2)) >= 0.99, qPrintable(pages.at(2)));
    // Lines stay lines.
    QCOMPARE(pages.at(0).trimmed().split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(),
             englishLetter().size());
}

QTEST_MAIN(TestOcrText)
#include "tst_ocr_text.moc"
