// Text recognition: an Excel file with the page's columns, judged by python3-openpyxl.

#include "ocrfilestest.h"

using namespace ocrfiles;

// Checks that a job turns a picture of a table into spreadsheet cells. The test draws four rows of
// three columns, runs one job over that picture and a page of plain letter text, and has openpyxl
// print the workbook as JSON to compare with the strings drawn. The two pages ask for opposite
// things: the table's gaps must split a line into cells, the letter's word spaces must not.
class TestOcrExcel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void excelColumns();
};

void TestOcrExcel::initTestCase()
{
    for (const char *data : { "eng", "chi_sim", "osd" })
        QVERIFY2(IOcrLanguages::installed(QLatin1String(data)),
                 qPrintable(IOcrLanguages::missingMessage(QLatin1String(data))));
}

// One row per line, cells split where the gaps show columns, as openpyxl reads them.
void TestOcrExcel::excelColumns()
{
    const QString dir = outputDir(QStringLiteral("xlsx"));
    const QList<QStringList> table = {
        { QStringLiteral("Item"), QStringLiteral("Quantity"), QStringLiteral("Price") },
        { QStringLiteral("Office chairs"), QStringLiteral("42"), QStringLiteral("1260.00") },
        { QStringLiteral("Desk lamps"), QStringLiteral("7"), QStringLiteral("315.50") },
        { QStringLiteral("Filing cabinets"), QStringLiteral("3"), QStringLiteral("894.00") },
    };
    QImage image(1654, 700, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(50);
        painter.setFont(font);
        // Left edges in pixels, the same in every row, so the gap after a cell varies with its
        // text. The baselines fall at 150, 260, 370 and 480, inside the picture's height of 700.
        const int columns[] = { 120, 800, 1200 };
        for (int r = 0; r < table.size(); ++r)
            for (int c = 0; c < 3; ++c)
                painter.drawText(columns[c], 150 + r * 110, table.at(r).at(c));
    }
    const QString target = dir + QStringLiteral("/table.xlsx");
    const OcrResult result
        = IOcrJob::run(request({ save(image, dir + QStringLiteral("/table.png")),
                                 save(english().image, dir + QStringLiteral("/letter.jpg")) },
                               OcrRequest::Excel, target));
    QVERIFY2(result.ok, qPrintable(result.reason));
    // Prints one [title, rows] pair per sheet, so below index 0 is the title and index 1 the rows.
    const QString json
        = python(QStringLiteral("import openpyxl, json, sys\n"
                                "wb = openpyxl.load_workbook(sys.argv[1])\n"
                                "print(json.dumps([[ws.title, [[c.value for c in row] for row in "
                                "ws.iter_rows()]] for ws in wb.worksheets]))"),
                 target);
    const QJsonArray sheets = QJsonDocument::fromJson(json.toUtf8()).array();
    QCOMPARE(sheets.size(), 2);
    QCOMPARE(sheets.at(0).toArray().at(0).toString(), QStringLiteral("Page 1"));
    const QJsonArray rows = sheets.at(0).toArray().at(1).toArray();
    QCOMPARE(rows.size(), table.size());
    for (int r = 0; r < table.size(); ++r) {
        QStringList cells;
        // toString() gives an empty string for a JSON number or null, so 42 stored as a number
        // would not match "42", and an extra empty column would make the row too long.
        for (const QJsonValue &cell : rows.at(r).toArray())
            cells << cell.toString();
        QCOMPARE(cells, table.at(r));
    }
    // The letter: a row per line, its words in one cell.
    const QJsonArray letter = sheets.at(1).toArray().at(1).toArray();
    QCOMPARE(letter.size(), englishLetter().size());
    // Only the first cell of the letter's second line is measured, so words moved to a further
    // cell count as lost.
    QVERIFY(characterAccuracy(englishLetter().at(1), letter.at(1).toArray().at(0).toString())
            >= 0.97);
}

QTEST_MAIN(TestOcrExcel)
#include "tst_ocr_excel.moc"
