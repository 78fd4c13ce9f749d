// OFD package writer: a package checked with unzip and xmllint, its IDs and references
// resolved, page sizes at 96 dpi in millimetres, JPEG files byte for byte and others as PNG,
// the suffix rule, no package without pages, and the temporary folder removed.

#include "exportstest.h"
#include "pipeline/ofdoperation/ofdoperation.h"
#include "pipeline/ofdoperation/ofdxmlcreate.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

using namespace pipelinetest;
using namespace exportstest;

namespace {

// Attributes of every element of an XML file, by element name (without prefix).
QList<QPair<QString, QXmlStreamAttributes>> elements(const QString &path,
                                                     QStringList *texts = nullptr)
{
    // One pass over the tokens. The loop also ends when the reader hits malformed XML, because
    // atEnd() turns true on an error, and then returns what was read so far; the tests therefore
    // run xmllint on the files first.
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QXmlStreamReader xml(&file);
    QList<QPair<QString, QXmlStreamAttributes>> out;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement())
            out << qMakePair(xml.name().toString(), xml.attributes());
        // Indentation between elements arrives as characters too. Skipping it lets callers pick
        // texts by position, such as texts.first() for a page's box.
        if (texts && xml.isCharacters() && !xml.isWhitespace())
            *texts << xml.text().toString();
    }
    return out;
}

QString ofdTemporaryRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/ofd";
}

} // namespace

// The tests that call OFDOperation::instance() share one writer, so each of them has to end what
// it created with save(), successful or refused, before the next one runs.
class TestPipelineOfd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { startPipelineTests(home); }
    void packageIsValidAndResolves();
    void suffix_data();
    void suffix();
    void emptyPackageIsRefused();
    void filesGoInUnchanged();
    void documentIdsDiffer();

private:
    // Lives as long as the test object, so the folder handed to startPipelineTests() outlasts
    // every test and is deleted with the object.
    QTemporaryDir home;
};

// Two pages appended at once (same millisecond, distinct names).
void TestPipelineOfd::packageIsValidAndResolves()
{
    const QString dir = outputDir("ofd-package");
    const QString target = dir + "/out.ofd";
    OFDOperation *ofd = OFDOperation::instance();
    QVERIFY(ofd->create(target));
    QImage a4(2480, 3508, QImage::Format_RGB888);
    a4.fill(Qt::red);
    QImage small(100, 100, QImage::Format_RGB888);
    small.fill(Qt::blue);
    QVERIFY(ofd->append(a4, 0));
    QVERIFY(ofd->append(small, 0));
    QVERIFY(ofd->save());
    QVERIFY(folderEntries(ofdTemporaryRoot()).isEmpty());
    QVERIFY(leftovers(dir).isEmpty());

    // Starts at -1 so that a run that sets no exit code can't pass as success.
    int code = -1;
    run("unzip", { "-t", target }, &code);
    QCOMPARE(code, 0);
    const QString tree = dir + "/tree";
    run("unzip", { "-q", "-o", target, "-d", tree });
    const QStringList xmls = { "OFD.xml", "Doc_0/Document.xml", "Doc_0/PublicRes.xml",
                               "Doc_0/Pages/Page_0/Content.xml", "Doc_0/Pages/Page_1/Content.xml" };
    for (const QString &xml : xmls) {
        run("xmllint", { "--noout", tree + "/" + xml }, &code);
        QVERIFY2(code == 0, qPrintable(xml));
        QCOMPARE(run("xmllint", { "--xpath", "namespace-uri(/*)", tree + "/" + xml }).trimmed(),
                 QString("http://www.ofdspec.org/2016"));
    }
    QCOMPARE(run("xmllint", { "--xpath", "string(/*/@Version)", tree + "/OFD.xml" }).trimmed(),
             QString("1.0"));

    // IDs unique, MaxUnitID the largest, every reference resolves.
    QSet<int> ids;
    QSet<int> media;
    QStringList mediaFiles;
    int maxUnit = 0;
    // The set is shared by PublicRes.xml, Document.xml and both pages, so an ID repeated across
    // files fails as well as one repeated within a file. ResourceID is a different attribute and
    // isn't counted. A failing QVERIFY2 leaves only the lambda: the test is marked failed but goes
    // on.
    auto collect = [&ids](const QXmlStreamAttributes &attributes) {
        if (attributes.hasAttribute("ID")) {
            const int id = attributes.value("ID").toInt();
            QVERIFY2(!ids.contains(id), qPrintable(QString::number(id)));
            ids << id;
        }
    };
    QStringList resTexts;
    for (const auto &element : elements(tree + "/Doc_0/PublicRes.xml", &resTexts)) {
        collect(element.second);
        if (element.first == "Res")
            QCOMPARE(element.second.value("BaseLoc").toString(), QString("Res"));
        if (element.first == "MultiMedia") {
            // Kept apart from ids, so that an image on a page must refer to a media entry and not
            // just to any known ID.
            media << element.second.value("ID").toInt();
            QCOMPARE(element.second.value("Format").toString(), QString("PNG"));
        }
    }
    for (const QString &text : resTexts)
        if (text.endsWith(".png"))
            mediaFiles << text;
    QCOMPARE(mediaFiles.size(), 2);
    QVERIFY(mediaFiles[0] != mediaFiles[1]);
    for (const QString &file : mediaFiles)
        QVERIFY2(QFile::exists(tree + "/Doc_0/Res/" + file), qPrintable(file));
    QStringList docTexts;
    QStringList baseLocs;
    for (const auto &element : elements(tree + "/Doc_0/Document.xml", &docTexts)) {
        collect(element.second);
        if (element.first == "Page")
            baseLocs << element.second.value("BaseLoc").toString();
    }
    // Read by position: the first text in Document.xml is the highest ID in use, the second the
    // default page box, which has the size of the first page.
    maxUnit = docTexts.first().toInt();
    QCOMPARE(baseLocs.size(), 2);
    QCOMPARE(docTexts.at(1), QString("0 0 656.167 928.158"));
    // Pixels / 96 * 25.4, to three decimals: 2480 gives 656.167 and 3508 gives 928.158; 100 gives
    // 26.458.
    const QStringList boxes = { "0 0 656.167 928.158", "0 0 26.458 26.458" };
    // Page locations are relative to Doc_0 and must come in the order of the append() calls, since
    // boxes is matched by index.
    for (int i = 0; i < baseLocs.size(); ++i) {
        const QString content = tree + "/Doc_0/" + baseLocs[i];
        QVERIFY2(QFile::exists(content), qPrintable(content));
        QStringList texts;
        for (const auto &element : elements(content, &texts)) {
            collect(element.second);
            if (element.first == "ImageObject") {
                QVERIFY(media.contains(element.second.value("ResourceID").toInt()));
                QCOMPARE(element.second.value("Boundary").toString(), boxes[i]);
            }
        }
        QCOMPARE(texts.first(), boxes[i]);
    }
    // Eleven distinct IDs with 11 as the largest: as long as they are positive, they are 1 to 11
    // without a gap, and the declared maximum matches them.
    QCOMPARE(ids.size(), 11);
    QCOMPARE(maxUnit, 11);
    QCOMPARE(*std::max_element(ids.begin(), ids.end()), 11);
}

void TestPipelineOfd::suffix_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("written");
    QTest::newRow("lower") << "a.ofd"
                           << "a.ofd";
    // The suffix is compared case-sensitively, so an upper-case one counts as missing and gets
    // ".ofd" added.
    QTest::newRow("upper") << "b.OFD"
                           << "b.OFD.ofd";
    QTest::newRow("none") << "c"
                          << "c.ofd";
}

void TestPipelineOfd::suffix()
{
    QFETCH(QString, name);
    QFETCH(QString, written);
    // A folder for each row, so that the listing at the end holds the files of this row alone.
    const QString dir = outputDir("ofd-suffix-" + name);
    OFDOperation *ofd = OFDOperation::instance();
    QVERIFY(ofd->create(dir + "/" + name));
    QVERIFY(ofd->append(solid(50, 40, Qt::green), 0));
    QVERIFY(ofd->save());
    QCOMPARE(folderEntries(dir), QStringList { written });
}

// A package without pages is not a valid document: nothing is written.
void TestPipelineOfd::emptyPackageIsRefused()
{
    const QString dir = outputDir("ofd-empty");
    OFDOperation *ofd = OFDOperation::instance();
    QVERIFY(ofd->create(dir + "/empty.ofd"));
    // Neither a null image nor a missing file adds a page or closes the package, so the save()
    // below still meets an open package with no pages.
    QVERIFY(!ofd->append(QImage(), 0));
    QCOMPARE(ofd->appendFile(dir + "/missing.jpg"), OFDOperation::AppendResult::Unreadable);
    QVERIFY(!ofd->save());
    QVERIFY(!ofd->lastError().isEmpty());
    QCOMPARE(folderEntries(dir), QStringList());
    // A refused save has to clear the temporary folder just as a successful one does.
    QVERIFY(folderEntries(ofdTemporaryRoot()).isEmpty());
    // Nothing open any more: append and save fail and write nothing.
    QVERIFY(!ofd->append(solid(10, 10, Qt::red), 0));
    QVERIFY(!ofd->save());
}

// A JPEG goes in byte for byte, a PNG losslessly; a 3 x 2000 picture keeps a page of
// 0.794 mm, not 0.
void TestPipelineOfd::filesGoInUnchanged()
{
    const QString dir = outputDir("ofd-files");
    const QString jpeg = writeBlocks(dir + "/a.jpg", 300, 200, 3);
    const cv::Mat blocks = colourBlocks(3, 2000, 4);
    QVERIFY(cv::imwrite((dir + "/b.png").toStdString(), blocks));
    IImageTansformThread pipeline(nullptr);
    Progress progress(&pipeline);
    // Goes through the pipeline rather than OFDOperation directly. The job reports its end through
    // progress, which is therefore attached beforehand.
    pipeline.saveImageToOfd(dir + "/out.ofd", { jpeg, dir + "/b.png" });
    WAIT_JOB(progress, pipeline);
    QCOMPARE(progress.values.last(), 100);
    int code = -1;
    run("unzip", { "-t", dir + "/out.ofd" }, &code);
    QCOMPARE(code, 0);
    const QString tree = dir + "/tree";
    run("unzip", { "-q", "-o", dir + "/out.ofd", "-d", tree });
    for (const char *xml : { "Doc_0/PublicRes.xml", "Doc_0/Pages/Page_0/Content.xml",
                             "Doc_0/Pages/Page_1/Content.xml", "Doc_0/Document.xml" }) {
        run("xmllint", { "--noout", tree + "/" + xml }, &code);
        QVERIFY2(code == 0, qPrintable(xml));
    }
    QStringList files;
    QStringList formats;
    for (const auto &element : elements(tree + "/Doc_0/PublicRes.xml", &files))
        if (element.first == "MultiMedia")
            formats << element.second.value("Format").toString();
    // Media entries follow the order of the input files, which is why files[0] is the JPEG and
    // files[1] the PNG below.
    QCOMPARE(formats, QStringList({ "JPEG", "PNG" }));
    QCOMPARE(files.size(), 2);
    const QString res = tree + "/Doc_0/Res/";
    QCOMPARE(QCryptographicHash::hash(fileBytes(res + files[0]), QCryptographicHash::Sha256),
             QCryptographicHash::hash(fileBytes(jpeg), QCryptographicHash::Sha256));
    const cv::Mat back = cv::imread((res + files[1]).toStdString(), cv::IMREAD_COLOR);
    // NORM_INF is the largest difference in any channel of any pixel, so 0 means that the pictures
    // are identical.
    QCOMPARE(cv::norm(back, blocks, cv::NORM_INF), 0.0);
    QStringList boxes;
    elements(tree + "/Doc_0/Pages/Page_1/Content.xml", &boxes);
    // 3 / 96 * 25.4 = 0.79375, written as 0.794; 2000 pixels give 529.167.
    QCOMPARE(boxes.first(), QString("0 0 0.794 529.167"));
}

void TestPipelineOfd::documentIdsDiffer()
{
    // Two calls in direct succession must still differ, so the ID can't rest on a coarse clock
    // alone.
    const QByteArray first = OFDXMLCreate::documentId();
    const QByteArray second = OFDXMLCreate::documentId();
    QVERIFY(first != second);
    QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(QString::fromLatin1(first)).hasMatch());
    // The random part stands in for the network address and stays for the process.
    QCOMPARE(first.right(12), second.right(12));
}

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// here, after the definition.
QTEST_MAIN(TestPipelineOfd)
#include "tst_pipeline_ofd.moc"
