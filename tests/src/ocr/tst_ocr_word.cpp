// Text recognition: a Word file, judged by python3-docx.

#include "ocrfilestest.h"

using namespace ocrfiles;

// Exports an English and a Chinese letter as one Word file and reads it back with python-docx, so
// an independent reader judges the structure. A short script prints each paragraph's text and
// page-break flag as JSON. The test splits the paragraphs at the break and compares each side with
// its source letter by character accuracy.
class TestOcrWord : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void wordFile();
};

void TestOcrWord::initTestCase()
{
    for (const char *data : { "eng", "chi_sim", "osd" })
        QVERIFY2(IOcrLanguages::installed(QLatin1String(data)),
                 qPrintable(IOcrLanguages::missingMessage(QLatin1String(data))));
}

// One paragraph per paragraph, each picture's text from a new page, as python-docx reads it.
void TestOcrWord::wordFile()
{
    const QString dir = outputDir(QStringLiteral("docx"));
    const SetPage en = english(), zh = chinese();
    const QString target = dir + QStringLiteral("/letters.docx");
    const OcrResult result
        = IOcrJob::run(request({ save(en.image, dir + QStringLiteral("/en.jpg")),
                                 save(zh.image, dir + QStringLiteral("/zh.jpg")) },
                               OcrRequest::Word, target, QStringLiteral("chi_sim+eng")));
    QVERIFY2(result.ok, qPrintable(result.reason));
    // json.dumps escapes non-ASCII characters by default, so the Chinese text comes through the
    // pipe whatever the console encoding is.
    const QString json = python(QStringLiteral("import docx, json, sys\n"
                                               "d = docx.Document(sys.argv[1])\n"
                                               "print(json.dumps([[p.text, bool(p.paragraph_format."
                                               "page_break_before)] for p in d.paragraphs]))"),
                                target);
    const QJsonArray paragraphs = QJsonDocument::fromJson(json.toUtf8()).array();
    // Output that isn't valid JSON parses to an empty array and fails here, with the raw output as
    // message.
    QVERIFY2(paragraphs.size() >= 2, qPrintable(json));
    QStringList before, after;
    int breaks = 0;
    for (const QJsonValue &p : paragraphs) {
        const QJsonArray pair = p.toArray();
        // The count goes up before the paragraph is filed, so the one carrying the break lands in
        // after: flags 0, 0, 1, 0 put two paragraphs on each side.
        breaks += pair.at(1).toBool();
        (breaks ? after : before) << pair.at(0).toString();
    }
    QCOMPARE(breaks, 1);
    // Lines of a paragraph run on: the letter's greeting and body are paragraphs.
    QVERIFY2(before.size() >= 2 && before.size() < englishLetter().size(), qPrintable(json));
    QVERIFY2(
        characterAccuracy(englishLetter().join(QLatin1Char(' ')), before.join(QLatin1Char(' ')))
            >= 0.99,
        qPrintable(json));
    // Chinese has no spaces between words, so its lines are joined without a separator.
    QVERIFY2(characterAccuracy(chineseLetter().join(QString()), after.join(QString()), true)
                 >= 0.97,
             qPrintable(json));
}

QTEST_MAIN(TestOcrWord)
#include "tst_ocr_word.moc"
