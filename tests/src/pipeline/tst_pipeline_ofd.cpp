// OFD package writer: a package checked with unzip and xmllint, its IDs and references
// resolved, page sizes at 96 dpi, the suffix rule and the temporary folder removed.

#include "exportstest.h"
#include "pipeline/ofdoperation/ofdoperation.h"
#include "pipeline/ofdoperation/ofdxmlcreate.h"

#include <QXmlStreamReader>

using namespace pipelinetest;
using namespace exportstest;

namespace {

// Attributes of every element of an XML file, by element name (without prefix).
QList<QPair<QString, QXmlStreamAttributes>> elements(const QString &path, QStringList *texts = nullptr)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QXmlStreamReader xml(&file);
    QList<QPair<QString, QXmlStreamAttributes>> out;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement())
            out << qMakePair(xml.name().toString(), xml.attributes());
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

class TestPipelineOfd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { startPipelineTests(home); }
    void packageIsValidAndResolves();
    void suffix_data();
    void suffix();
    void emptyPackage();
    void documentIdsDiffer();

private:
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
            media << element.second.value("ID").toInt();
            QCOMPARE(element.second.value("Format").toString(), QString("JPEG"));
        }
    }
    for (const QString &text : resTexts)
        if (text.endsWith(".jpg"))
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
    maxUnit = docTexts.first().toInt();
    QCOMPARE(baseLocs.size(), 2);
    QCOMPARE(docTexts.at(1), QString("0 0 656 928"));
    const QStringList boxes = { "0 0 656 928", "0 0 26 26" };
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
    QCOMPARE(ids.size(), 11);
    QCOMPARE(maxUnit, 11);
    QCOMPARE(*std::max_element(ids.begin(), ids.end()), 11);
}

void TestPipelineOfd::suffix_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("written");
    QTest::newRow("lower") << "a.ofd" << "a.ofd";
    QTest::newRow("upper") << "b.OFD" << "b.OFD.ofd";
    QTest::newRow("none") << "c" << "c.ofd";
}

void TestPipelineOfd::suffix()
{
    QFETCH(QString, name);
    QFETCH(QString, written);
    const QString dir = outputDir("ofd-suffix-" + name);
    OFDOperation *ofd = OFDOperation::instance();
    QVERIFY(ofd->create(dir + "/" + name));
    QVERIFY(ofd->append(solid(50, 40, Qt::green), 0));
    QVERIFY(ofd->save());
    QCOMPARE(folderEntries(dir), QStringList { written });
}

void TestPipelineOfd::emptyPackage()
{
    const QString dir = outputDir("ofd-empty");
    OFDOperation *ofd = OFDOperation::instance();
    QVERIFY(ofd->create(dir + "/empty.ofd"));
    QVERIFY(!ofd->append(QImage(), 0));
    QVERIFY(ofd->save());
    const QString tree = dir + "/tree";
    run("unzip", { "-q", "-o", dir + "/empty.ofd", "-d", tree });
    QCOMPARE(run("xmllint", { "--xpath", "string(//*[local-name()='MaxUnitID'])",
                              tree + "/Doc_0/Document.xml" })
                 .trimmed(),
             QString("3"));
    // Nothing open any more: append and save fail and write nothing.
    QVERIFY(!ofd->append(solid(10, 10, Qt::red), 0));
    QVERIFY(!ofd->save());
}

void TestPipelineOfd::documentIdsDiffer()
{
    const QByteArray first = OFDXMLCreate::documentId();
    const QByteArray second = OFDXMLCreate::documentId();
    QVERIFY(first != second);
    QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(QString::fromLatin1(first)).hasMatch());
    // The random part stands in for the network address and stays for the process.
    QCOMPARE(first.right(12), second.right(12));
}

QTEST_MAIN(TestPipelineOfd)
#include "tst_pipeline_ofd.moc"
