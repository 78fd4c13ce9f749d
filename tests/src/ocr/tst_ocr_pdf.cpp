// Text recognition: a searchable PDF from JPEG and PNG pages, judged by poppler and qpdf.

#include "ocrfilestest.h"

using namespace ocrfiles;

// Makes searchable PDFs from rendered letters and judges them with outside tools rather than with
// the code that wrote them. One job puts the English letter in twice, as JPEG and as PNG, and a
// second one reads the Chinese letter. The checks then go from the file's structure to its
// pictures, its text and finally the place of each word on the first English page. That last step
// compares the boxes pdftotext reports with the ink positions recorded when the page was drawn.
class TestOcrPdf : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void searchablePdf();
};

// Qt Test runs this before the other slots and skips them when it fails, so missing language data
// shows as one clear message instead of a poor reading.
void TestOcrPdf::initTestCase()
{
    for (const char *data : { "eng", "chi_sim", "osd" })
        QVERIFY2(IOcrLanguages::installed(QLatin1String(data)),
                 qPrintable(IOcrLanguages::missingMessage(QLatin1String(data))));
}

// Each JPEG goes in as it is, the PNG losslessly; every page carries its words where they are
// printed; an older file of the name is replaced once the new one is complete.
void TestOcrPdf::searchablePdf()
{
    const QString dir = outputDir(QStringLiteral("pdf"));
    const SetPage en = english(), zh = chinese();
    const QString enJpeg = save(en.image, dir + QStringLiteral("/letter-en.jpg"));
    const QString zhJpeg = save(zh.image, dir + QStringLiteral("/letter-zh.jpg"));
    const QString enPng = save(en.image, dir + QStringLiteral("/letter-en.png"));
    const QString target = dir + QStringLiteral("/letters.pdf");
    {
        // Closed at the end of the block, so the job meets a finished file of this name. Its five
        // bytes are no PDF, so the checks below would fail if it stayed.
        QFile older(target);
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.write("older");
    }
    const OcrResult result
        = IOcrJob::run(request({ enJpeg, enPng }, OcrRequest::Pdf, target, QStringLiteral("eng")));
    QVERIFY2(result.ok, qPrintable(result.reason));
    QCOMPARE(result.pages, 2);
    const QString zhTarget = dir + QStringLiteral("/letter-zh.pdf");
    const OcrResult zhResult = IOcrJob::run(
        request({ zhJpeg }, OcrRequest::Pdf, zhTarget, QStringLiteral("chi_sim+eng")));
    QVERIFY2(zhResult.ok, qPrintable(zhResult.reason));
    QVERIFY(result.withoutText.isEmpty());
    QVERIFY(partFiles(dir).isEmpty());

    // Starts at -1 so that only an exit code of 0 reported for qpdf passes.
    int code = -1;
    tool(QStringLiteral("qpdf"), { QStringLiteral("--check"), target }, &code);
    QCOMPARE(code, 0);

    // The pictures as they went in.
    tool(QStringLiteral("pdfimages"),
         { QStringLiteral("-all"), target, dir + QStringLiteral("/img") });
    // pdfimages -all writes an embedded JPEG stream out unchanged, numbering pictures from 000 in
    // page order. Equal bytes therefore show that the picture was not compressed a second time.
    QCOMPARE(bytesOf(dir + QStringLiteral("/img-000.jpg")), bytesOf(enJpeg));
    tool(QStringLiteral("pdfimages"),
         { QStringLiteral("-all"), zhTarget, dir + QStringLiteral("/zh") });
    QCOMPARE(bytesOf(dir + QStringLiteral("/zh-000.jpg")), bytesOf(zhJpeg));
    // The PNG is compared by pixels, since pdfimages encodes a new file whose bytes may differ.
    // NORM_INF is the largest difference in any channel of any pixel, so 0 means all are equal; it
    // needs pictures of equal size, hence the check before it.
    const cv::Mat png = cv::imread(QFile::encodeName(enPng).toStdString());
    const cv::Mat extracted
        = cv::imread(QFile::encodeName(dir + QStringLiteral("/img-001.png")).toStdString());
    QCOMPARE(extracted.size(), png.size());
    QCOMPARE(cv::norm(png, extracted, cv::NORM_INF), 0.0);

    // The text in reading order.
    auto pageText = [&](int page, const QString &file) {
        return tool(QStringLiteral("pdftotext"),
                    { QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                      QString::number(page), file, QStringLiteral("-") });
    };
    const double enAccuracy = characterAccuracy(en.text(), pageText(1, target));
    const double zhAccuracy = characterAccuracy(zh.text(), pageText(1, zhTarget), true);
    const double pngAccuracy = characterAccuracy(en.text(), pageText(2, target));
    qInfo("accuracy: English %.4f, Chinese %.4f, English (PNG) %.4f", enAccuracy, zhAccuracy,
          pngAccuracy);
    QVERIFY2(enAccuracy >= 0.99, qPrintable(pageText(1, target)));
    QVERIFY2(zhAccuracy >= 0.97, qPrintable(pageText(1, zhTarget)));
    QVERIFY2(pngAccuracy >= 0.99, qPrintable(pageText(2, target)));

    // Each word's box within 1 mm of the printed word (pdftotext -bbox gives points).
    const QString html
        = tool(QStringLiteral("pdftotext"),
               { QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                 QStringLiteral("-l"), QStringLiteral("1"), target, QStringLiteral("-") });
    static const QRegularExpression wordTag(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<QPair<QString, QRectF>> boxes;
    for (auto m = wordTag.globalMatch(html); m.hasNext();) {
        const auto w = m.next();
        // Points to pixels of the 300 dpi page: a word starting at 72 points, one inch, starts at
        // pixel 300.
        const double s = 300.0 / 72.0;
        boxes << qMakePair(
            w.captured(5).replace(QStringLiteral("&amp;"), QStringLiteral("&")),
            QRectF(QPointF(w.captured(1).toDouble() * s, w.captured(2).toDouble() * s),
                   QPointF(w.captured(3).toDouble() * s, w.captured(4).toDouble() * s)));
    }
    // Box i is matched to printed word i by position alone, so the counts must agree first. A word
    // split in two or joined to its neighbour in the reading fails here.
    QCOMPARE(boxes.size(), en.words.size());
    const double mm = kPixelsPerMm;
    for (int i = 0; i < boxes.size(); ++i) {
        const QRectF box = boxes.at(i).second, ink = en.words.at(i).ink;
        const QString what = QStringLiteral("%1 at %2,%3-%4,%5 printed %6 at %7,%8-%9,%10")
                                 .arg(boxes.at(i).first)
                                 .arg(box.left())
                                 .arg(box.top())
                                 .arg(box.right())
                                 .arg(box.bottom())
                                 .arg(en.words.at(i).text)
                                 .arg(ink.left())
                                 .arg(ink.top())
                                 .arg(ink.right())
                                 .arg(ink.bottom());
        QVERIFY2(qAbs(box.left() - ink.left()) <= mm && qAbs(box.right() - ink.right()) <= mm,
                 qPrintable(what));
        // The box holds the ink, reaching at most 1 mm past the line's ink.
        QVERIFY2(box.top() <= ink.top() + mm && box.bottom() >= ink.bottom() - mm,
                 qPrintable(what));
        // The check above sets no upper limit, so a box as tall as the page would pass it. With 30
        // pixels of ink and a millimetre of 12, this one allows 1.6 * (30 + 24) = 86.4 pixels,
        // which leaves room for a low word in a line with taller letters.
        QVERIFY2(box.height() <= 1.6 * (ink.height() + 2 * mm), qPrintable(what));
    }
}

QTEST_MAIN(TestOcrPdf)
#include "tst_ocr_pdf.moc"
