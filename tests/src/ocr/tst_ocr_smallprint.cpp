// Text recognition: small print read into a searchable PDF, its words where they are printed.

#include "ocrfilestest.h"

using namespace ocrfiles;

class TestOcrSmallPrint : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void smallPrint_data();
    void smallPrint();
};

void TestOcrSmallPrint::initTestCase()
{
    for (const char *data : { "eng", "chi_sim", "osd" })
        QVERIFY2(IOcrLanguages::installed(QLatin1String(data)),
                 qPrintable(IOcrLanguages::missingMessage(QLatin1String(data))));
}

void TestOcrSmallPrint::smallPrint_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("languages");
    QTest::addColumn<bool>("cjk");
    QTest::addColumn<int>("dpi");
    const QString serif = QStringLiteral("Liberation Serif");
    const QString hei = QStringLiteral("WenQuanYi Micro Hei");
    const QString eng = QStringLiteral("eng"), chinese = QStringLiteral("chi_sim+eng");
    // clang-format off
    QTest::newRow("English")                   << fullLetter()    << serif << eng     << false << 96;
    QTest::newRow("Simplified Chinese")        << chineseLetter() << hei   << chinese << true  << 96;
    QTest::newRow("Simplified Chinese 300dpi") << chineseLetter() << hei   << chinese << true  << 300;
    // clang-format on
}

// 12 pt print in a picture of 96 dpi (and Chinese at 300, whose first line ends in a colon
// Tesseract leaves unread), as the PNG records: the page laid out at that density, the text
// read, each word's box within 1 mm of the printed characters it stands for.
void TestOcrSmallPrint::smallPrint()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, family);
    QFETCH(QString, languages);
    QFETCH(bool, cjk);
    QFETCH(int, dpi);
    const SetPage set
        = setPage(lines, family, 12, QSize(794 * dpi / 96, 420 * dpi / 96), dpi, 40 * dpi / 96);
    const QString dir = outputDir(QStringLiteral("small-") + QTest::currentDataTag());
    const QString picture = save(set.image, dir + QStringLiteral("/letter.png"));
    const QString target = dir + QStringLiteral("/letter.pdf");
    const OcrResult result = IOcrJob::run(request({ picture }, OcrRequest::Pdf, target, languages));
    QVERIFY2(result.ok, qPrintable(result.reason));
    QVERIFY(result.withoutText.isEmpty());

    const double pixelsPerPoint = dpi / 72.0, mm = dpi / 25.4;
    QSizeF size;
    const QList<PdfWord> words = pdfWords(target, 1, &size);
    QVERIFY2(
        qAbs(size.width() * pixelsPerPoint - set.image.width()) < 1
            && qAbs(size.height() * pixelsPerPoint - set.image.height()) < 1,
        qPrintable(QStringLiteral("page of %1 x %2 points").arg(size.width()).arg(size.height())));
    QStringList read;
    for (const PdfWord &word : words)
        read << word.text;
    const double accuracy = characterAccuracy(set.text(), read.join(QLatin1Char(' ')), cjk);
    qInfo("accuracy at %d dpi: %.4f", dpi, accuracy);
    QVERIFY2(accuracy >= 0.95, qPrintable(read.join(QLatin1Char(' '))));

    // Each word against the printed characters from its first to its last, found in reading
    // order a few characters on from the last word matched.
    int next = 0, covered = 0;
    QStringList across, upright;
    // The printed character glyph nearest to at, at most reach away (before it when back).
    auto find = [&](const QString &glyph, int at, int reach, bool back) {
        for (int d = 0; d <= reach; ++d)
            for (const int g : { at + d, back ? at - d : -1 })
                if (g >= 0 && g < set.glyphs.size() && set.glyphs.at(g).text == glyph)
                    return g;
        return -1;
    };
    for (const PdfWord &word : words) {
        const int units = int(word.text.size());
        const int first = find(word.text.left(1), next, 3, false);
        const int last = first < 0 ? -1 : find(word.text.right(1), first + units - 1, 2, true);
        if (first < 0 || last < first) {
            next += units;
            continue;
        }
        QRectF ink;
        for (int g = first; g <= last; ++g)
            ink |= set.glyphs.at(g).ink;
        const QRectF box(word.box.topLeft() * pixelsPerPoint,
                         word.box.bottomRight() * pixelsPerPoint);
        const QString what = QStringLiteral("%1 at %2, printed at %3")
                                 .arg(word.text, describe(box), describe(ink));
        if (qAbs(box.left() - ink.left()) > mm || qAbs(box.right() - ink.right()) > mm)
            across << what;
        // The box holds the ink, reaching at most 1 mm past the line's ink.
        if (box.top() > ink.top() + mm || box.bottom() < ink.bottom() - mm
            || box.height() > 1.6 * (ink.height() + 2 * mm))
            upright << what;
        covered += last - first + 1;
        next = last + 1;
    }
    QVERIFY2(upright.isEmpty(), qPrintable(upright.join(QLatin1Char('\n'))));
    QVERIFY2(across.isEmpty(), qPrintable(across.join(QLatin1Char('\n'))));
    QVERIFY2(covered >= 0.95 * set.glyphs.size(),
             qPrintable(QStringLiteral("%1 of %2 characters under a word")
                            .arg(covered)
                            .arg(set.glyphs.size())));
}

QTEST_MAIN(TestOcrSmallPrint)
#include "tst_ocr_smallprint.moc"
