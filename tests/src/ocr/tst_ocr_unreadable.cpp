// Text recognition: pages that cannot be read.

#include "ocrfilestest.h"

using namespace ocrfiles;

// Exports blank, noisy, photographic, undecodable and readable pictures in one IOcrJob run and
// checks how the result sorts them. The finished PDF is then judged from outside by qpdf and
// pdftotext, so the checks don't rest on the result's own word. A second run, given only the
// undecodable file, must fail and leave no output. initTestCase runs first; if it fails, QTest
// skips the pages test.
class TestOcrUnreadable : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void unreadablePages();
};

void TestOcrUnreadable::initTestCase()
{
    for (const char *data : { "eng", "chi_sim", "osd" })
        QVERIFY2(IOcrLanguages::installed(QLatin1String(data)),
                 qPrintable(IOcrLanguages::missingMessage(QLatin1String(data))));
}

// Pictures without text make pages without a text layer and a note; a file that is no
// picture is named and skipped; the export itself succeeds.
void TestOcrUnreadable::unreadablePages()
{
    const QString dir = outputDir(QStringLiteral("unreadable"));
    QImage blank(1200, 900, QImage::Format_RGB32);
    blank.fill(QColor(250, 250, 247));
    cv::Mat noise(900, 1200, CV_8UC3);
    // The fixed seed gives the same noise on each run; the upper bound 256 is exclusive, so bytes
    // span 0 to 255.
    cv::RNG(11).fill(noise, cv::RNG::UNIFORM, 0, 256);
    const cv::Mat photo = photograph();
    cv::imwrite(QFile::encodeName(dir + QStringLiteral("/noise.jpg")).toStdString(), noise);
    cv::imwrite(QFile::encodeName(dir + QStringLiteral("/photo.jpg")).toStdString(), photo);
    QFile broken(dir + QStringLiteral("/broken.jpg"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture at all");
    // Closing writes the buffered bytes out before the job opens the file by its name.
    broken.close();
    const QStringList pictures
        = { save(blank, dir + QStringLiteral("/blank.jpg")), dir + QStringLiteral("/noise.jpg"),
            dir + QStringLiteral("/photo.jpg"), broken.fileName(),
            save(english().image, dir + QStringLiteral("/letter.jpg")) };
    const QString target = dir + QStringLiteral("/mixed.pdf");
    const OcrResult result = IOcrJob::run(request(pictures, OcrRequest::Pdf, target));
    QVERIFY2(result.ok, qPrintable(result.reason));
    // Five pictures go in and the undecodable one is dropped, so 4 pages remain; the textless ones
    // are the first three inputs, compared in input order.
    QCOMPARE(result.pages, 4);
    QCOMPARE(result.withoutText, pictures.mid(0, 3));
    QCOMPARE(result.unreadable, QStringList { broken.fileName() });
    int code = -1;
    tool(QStringLiteral("qpdf"), { QStringLiteral("--check"), target }, &code);
    QCOMPARE(code, 0);
    // The same number for -f and -l reads a single page; trimmed() also drops the form feed
    // pdftotext puts after it.
    for (int page = 1; page <= 3; ++page)
        QCOMPARE(tool(QStringLiteral("pdftotext"),
                      { QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                        QString::number(page), target, QStringLiteral("-") })
                     .trimmed(),
                 QString());

    // Nothing readable: no file, said so.
    const OcrResult none = IOcrJob::run(
        request({ broken.fileName() }, OcrRequest::Text, dir + QStringLiteral("/none.txt")));
    QVERIFY(!none.ok);
    QVERIFY(!QFileInfo::exists(dir + QStringLiteral("/none.txt")));
    QVERIFY(partFiles(dir).isEmpty());
}

QTEST_MAIN(TestOcrUnreadable)
#include "tst_ocr_unreadable.moc"
