// Text recognition: a cancelled job keeps the older file of its name.

#include "ocrfilestest.h"

using namespace ocrfiles;

class TestOcrCancel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cancelKeepsOlderFile();
};

void TestOcrCancel::initTestCase()
{
    for (const char *data : { "eng", "chi_sim", "osd" })
        QVERIFY2(IOcrLanguages::installed(QLatin1String(data)),
                 qPrintable(IOcrLanguages::missingMessage(QLatin1String(data))));
}

// A cancel stops within the page being read and leaves an older file as it was; Tesseract
// itself stops when asked within a page.
void TestOcrCancel::cancelKeepsOlderFile()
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
    connect(&job, &IOcrJob::sgProgress, &job, [&job](int done, int) {
        if (done == 1)
            job.cancel();
    });
    OcrRequest r = request(pictures, OcrRequest::Pdf, target);
    r.workers = 1;
    QVERIFY(job.start(r));
    QVERIFY(finished.wait(kHangMs));
    const OcrResult result = finished.at(0).at(0).value<OcrResult>();
    QVERIFY(result.cancelled);
    QVERIFY(!result.ok);
    QCOMPARE(bytesOf(target), QByteArray("older"));
    QVERIFY(partFiles(dir).isEmpty());

    IOcrEngine::limitThreads();
    IOcrEngine engine;
    QString why;
    QVERIFY2(engine.init(QStringLiteral("eng"), &why), qPrintable(why));
    const cv::Mat page = cv::imread(QFile::encodeName(pictures.first()).toStdString());
    OcrPage read;
    int asked = 0;
    QVERIFY(!engine.recognize(page, 300, read, [&asked] { return ++asked > 0; }));
    QCOMPARE(asked, 1);
    QVERIFY(!read.hasText());
    // The same engine reads the next page in full.
    QVERIFY(engine.recognize(page, 300, read));
    QVERIFY(characterAccuracy(en.text(), OcrText::pageText(read)) >= 0.99);
}

QTEST_MAIN(TestOcrCancel)
#include "tst_ocr_cancel.moc"
