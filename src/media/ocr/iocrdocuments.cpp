/*
 * Turns recognised pages into plain text, a Word document or an Excel workbook. Both office
 * writers stream their XML through tinyxml2 printers, collect the results as named parts in memory
 * and hand them to zipParts, which alone touches the disk. A package holds together only when its
 * content types, relationships and part names agree, so these are built side by side. The
 * workbook's cells come from tableRows, which rebuilds rows and columns from the positions of the
 * words alone.
 */
#include "ocr/iocrdocuments.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>
#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

const char *const kRelationshipsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
// The relationship type, not a file name, leads a reader to the main part of a package; both
// writers use it for the single entry of _rels/.rels.
const char *const kOfficeDocument
    = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";

// Characters XML 1.0 does not allow (control characters) are left out.
std::string xmlText(const QString &text)
{
    // The filter looks at UTF-16 units, so a character above U+FFFF passes as its two surrogates.
    // Carriage returns are dropped along with the control characters. Markup characters stay, as
    // the printer escapes them.
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text)
        if (c.unicode() >= 0x20 || c == QLatin1Char('\t') || c == QLatin1Char('\n'))
            if (c.unicode() != 0xFFFE && c.unicode() != 0xFFFF)
                clean += c;
    return clean.toStdString();
}

struct Part
{
    // Path inside the archive, without a leading slash: word/document.xml.
    QString name;
    QByteArray data;
};

QByteArray printed(tinyxml2::XMLPrinter &printer)
{
    // CStrSize counts the terminating zero, which must not end up in the part. The bytes are
    // copied, so the result outlives the printer.
    return QByteArray(printer.CStr(), printer.CStrSize() - 1);
}

// Gives the content type of every part in the package: the two defaults go by file extension, and
// an override names one part whose type is more specific than plain XML. Override names start with
// a slash, unlike the archive paths in Part, so word/document.xml is listed as /word/document.xml.
QByteArray contentTypes(const QList<std::pair<QString, QString>> &overrides)
{
    tinyxml2::XMLPrinter p(nullptr, true);
    p.PushHeader(false, true);
    p.OpenElement("Types");
    p.PushAttribute("xmlns", "http://schemas.openxmlformats.org/package/2006/content-types");
    p.OpenElement("Default");
    p.PushAttribute("Extension", "rels");
    p.PushAttribute("ContentType", "application/vnd.openxmlformats-package.relationships+xml");
    p.CloseElement();
    p.OpenElement("Default");
    p.PushAttribute("Extension", "xml");
    p.PushAttribute("ContentType", "application/xml");
    p.CloseElement();
    for (const auto &o : overrides) {
        p.OpenElement("Override");
        p.PushAttribute("PartName", o.first.toUtf8().constData());
        p.PushAttribute("ContentType", o.second.toUtf8().constData());
        p.CloseElement();
    }
    p.CloseElement();
    return printed(p);
}

// Relationships of a part: (id, type, target).
QByteArray relationships(const QList<std::tuple<QString, QString, QString>> &list)
{
    tinyxml2::XMLPrinter p(nullptr, true);
    p.PushHeader(false, true);
    p.OpenElement("Relationships");
    p.PushAttribute("xmlns", kRelationshipsNs);
    for (const auto &r : list) {
        p.OpenElement("Relationship");
        p.PushAttribute("Id", std::get<0>(r).toUtf8().constData());
        p.PushAttribute("Type", std::get<1>(r).toUtf8().constData());
        p.PushAttribute("Target", std::get<2>(r).toUtf8().constData());
        p.CloseElement();
    }
    p.CloseElement();
    return printed(p);
}

bool zipParts(const QString &path, const QList<Part> &parts, QString *why)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate)) {
        if (why)
            *why = QStringLiteral("cannot write the file (zip error %1)").arg(zip.getZipError());
        return false;
    }
    bool ok = true;
    for (const Part &part : parts) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(part.name))
            || file.write(part.data) != part.data.size()) {
            ok = false;
        }
        // Closing finishes the entry and can itself fail, so the error is read after it. It must
        // also come before the next part is opened, as the archive writes one entry at a time.
        file.close();
        if (!ok || file.getZipError() != 0) {
            ok = false;
            break;
        }
    }
    // Closing writes the archive's central directory, so success is known only after it. It also
    // runs when a part failed and the loop was left early.
    zip.close();
    if (ok && zip.getZipError() == 0)
        return true;
    if (why)
        *why = QStringLiteral("cannot write the file (disk full?)");
    return false;
}

// ---- table rows -------------------------------------------------------------------------------

struct Cell
{
    // Left edge of the cell's first word, in picture pixels; the column is chosen from it.
    int left = 0;
    QStringList words;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    // Only the middle element needs its sorted place, and values is a copy because this reorders
    // it. An even count gives the upper of the two middle values: 10, 20, 30, 40 gives 30.
    std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
    return values[values.size() / 2];
}

} // namespace

namespace IOcrDocuments {

QByteArray plainText(const QList<OcrPage> &pages)
{
    QStringList texts;
    for (const OcrPage &page : pages) {
        // A page without text adds an empty string but keeps its separator, so page numbers can
        // still be counted: "a", nothing and "b" become "a\n\f\fb\n".
        QString text = OcrText::pageText(page);
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        texts << text;
    }
    return texts.join(QLatin1Char('\f')).toUtf8();
}

// Works in three passes: lines are gathered into rows by height, each row's words are split into
// cells at wide gaps, and the cell starts of the whole page are merged into columns. Rows hold
// pointers into page, so page must not change while this runs.
QList<QStringList> tableRows(const OcrPage &page)
{
    // Lines in the order of their heights; a line whose middle lies within the row's first
    // line's band joins that row.
    QList<const OcrLine *> lines;
    std::vector<double> heights;
    for (const OcrParagraph &paragraph : page.paragraphs)
        for (const OcrLine &line : paragraph.lines) {
            lines << &line;
            heights.push_back(line.box.height());
        }
    if (lines.isEmpty())
        return {};
    std::stable_sort(lines.begin(), lines.end(), [](const OcrLine *a, const OcrLine *b) {
        return a->box.center().y() < b->box.center().y();
    });
    // All horizontal limits below scale with this height. The floor of 1 keeps them above zero
    // when the boxes are flat.
    const double lineHeight = std::max(1.0, median(heights));
    QList<QList<const OcrWord *>> rows;
    double rowTop = 0, rowBottom = -1;
    for (const OcrLine *line : lines) {
        const double middle = line->box.top() + line->box.height() / 2.0;
        // Only the lower edge needs testing, since the lines come sorted by their middles. The
        // band stays that of the row's first line and does not grow, so slightly offset lines
        // cannot chain into one row. With a first line at top 100 and height 20 the bottom is 119:
        // a middle of 118 joins, 120 starts a new row.
        if (rows.isEmpty() || middle > rowBottom) {
            rows.append(QList<const OcrWord *>());
            rowTop = line->box.top();
            rowBottom = line->box.bottom();
        }
        Q_UNUSED(rowTop)
        for (const OcrWord &word : line->words)
            rows.last() << &word;
    }

    // Cells: a gap wider than the line height starts one.
    QList<QList<Cell>> cells;
    std::vector<int> lefts;
    for (QList<const OcrWord *> &row : rows) {
        std::stable_sort(row.begin(), row.end(), [](const OcrWord *a, const OcrWord *b) {
            return a->box.left() < b->box.left();
        });
        QList<Cell> rowCells;
        int right = 0;
        for (const OcrWord *word : row) {
            // With a line height of 20 the limit is 24 pixels: after a word ending at 100, one
            // starting at 124 stays in the cell and one starting at 125 opens the next.
            if (rowCells.isEmpty() || word->box.left() - right > 1.2 * lineHeight) {
                rowCells.append(Cell { word->box.left(), {} });
                lefts.push_back(word->box.left());
            }
            rowCells.last().words << word->text;
            // A word may end before an earlier, wider one does; the maximum keeps the gap measured
            // from the furthest edge reached so far.
            right = std::max(right, word->box.right());
        }
        cells << rowCells;
    }

    // Columns: cell starts closer than twice the line height to a column's first start.
    std::sort(lefts.begin(), lefts.end());
    // Each start is compared with the first start of the current column, not with the start before
    // it, so a column's width stays limited. With a line height of 20, starts at 10, 25 and 200
    // give columns at 10 and 200.
    std::vector<int> columnStarts;
    for (const int left : lefts)
        if (columnStarts.empty() || left - columnStarts.back() > 2 * lineHeight)
            columnStarts.push_back(left);
    QList<QStringList> table;
    for (const QList<Cell> &rowCells : cells) {
        QStringList row;
        for (const Cell &cell : rowCells) {
            const auto at = std::upper_bound(columnStarts.begin(), columnStarts.end(),
                                             int(cell.left + 2 * lineHeight));
            int column = std::max(0, int(at - columnStarts.begin()) - 1);
            // Two cells of a row never share a column.
            column = std::max(column, int(row.size()));
            // Empty strings fill the skipped columns, so that the index in the row is the column.
            // Nothing is added after the last cell; rows differ in length and callers must go by
            // each row's own size.
            while (row.size() < column)
                row << QString();
            row << OcrText::joinWords(cell.words);
        }
        table << row;
    }
    return table;
}

bool writeWord(const QString &path, const QList<OcrPage> &pages, QString *why)
{
    tinyxml2::XMLPrinter p(nullptr, true);
    p.PushHeader(false, true);
    p.OpenElement("w:document");
    p.PushAttribute("xmlns:w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main");
    p.OpenElement("w:body");
    for (int i = 0; i < pages.size(); ++i) {
        QStringList paragraphs;
        for (const OcrParagraph &paragraph : pages.at(i).paragraphs)
            paragraphs << OcrText::paragraphText(paragraph);
        // A picture without text still starts its page.
        if (paragraphs.isEmpty())
            paragraphs << QString();
        for (int k = 0; k < paragraphs.size(); ++k) {
            p.OpenElement("w:p");
            // The break belongs to the first paragraph of every page but the first, so the
            // document neither opens nor ends with a blank page. The properties element has to
            // come before the paragraph's text.
            if (k == 0 && i > 0) {
                p.OpenElement("w:pPr");
                p.OpenElement("w:pageBreakBefore");
                p.CloseElement();
                p.CloseElement();
            }
            // An empty paragraph is still written, only without a run, so a page without text
            // keeps its page break.
            if (!paragraphs.at(k).isEmpty()) {
                p.OpenElement("w:r");
                p.OpenElement("w:t");
                // Without this attribute a reader may strip spaces at the ends of the text.
                p.PushAttribute("xml:space", "preserve");
                p.PushText(xmlText(paragraphs.at(k)).c_str());
                p.CloseElement();
                p.CloseElement();
            }
            p.CloseElement();
        }
    }
    p.CloseElement();
    p.CloseElement();
    const QList<Part> parts = {
        { QStringLiteral("[Content_Types].xml"),
          contentTypes({ { QStringLiteral("/word/document.xml"),
                           QStringLiteral("application/vnd.openxmlformats-officedocument."
                                          "wordprocessingml.document.main+xml") } }) },
        { QStringLiteral("_rels/.rels"),
          relationships({ { QStringLiteral("rId1"), QLatin1String(kOfficeDocument),
                            QStringLiteral("word/document.xml") } }) },
        { QStringLiteral("word/document.xml"), printed(p) },
    };
    return zipParts(path, parts, why);
}

bool writeExcel(const QString &path, const QList<OcrPage> &pages, QString *why)
{
    const char *const mainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    QList<Part> parts;
    // This list, sheetRelations and the workbook's own sheet list each gain one entry per turn of
    // the loop; a sheet absent from one of them would leave the package inconsistent.
    QList<std::pair<QString, QString>> overrides
        = { { QStringLiteral("/xl/workbook.xml"),
              QStringLiteral(
                  "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml") } };
    QList<std::tuple<QString, QString, QString>> sheetRelations;
    tinyxml2::XMLPrinter book(nullptr, true);
    book.PushHeader(false, true);
    book.OpenElement("workbook");
    book.PushAttribute("xmlns", mainNs);
    book.PushAttribute("xmlns:r",
                       "http://schemas.openxmlformats.org/officeDocument/2006/relationships");
    book.OpenElement("sheets");
    // A workbook holds at least one sheet.
    const int sheets = std::max(1, int(pages.size()));
    for (int i = 0; i < sheets; ++i) {
        // One number ties a sheet together: page index 0 gives sheet1.xml, rId1, sheetId 1 and the
        // name "Page 1".
        const QString n = QString::number(i + 1);
        tinyxml2::XMLPrinter s(nullptr, true);
        s.PushHeader(false, true);
        s.OpenElement("worksheet");
        s.PushAttribute("xmlns", mainNs);
        s.OpenElement("sheetData");
        const QList<QStringList> rows
            = i < pages.size() ? tableRows(pages.at(i)) : QList<QStringList>();
        for (int r = 0; r < rows.size(); ++r) {
            s.OpenElement("row");
            s.PushAttribute("r", r + 1);
            for (int c = 0; c < rows.at(r).size(); ++c) {
                // Leaving out a cell shifts nothing, because every written cell carries its own
                // reference.
                if (rows.at(r).at(c).isEmpty())
                    continue;
                // Column letters: A..Z, AA..
                QString column;
                // There is no zero digit in column letters, hence the k - 1 in both places. For c
                // = 27, k starts at 28 and gives B, then k = 1 gives A, so the column is AB; c =
                // 25 gives Z.
                for (int k = c + 1; k > 0; k = (k - 1) / 26)
                    column.prepend(QChar('A' + (k - 1) % 26));
                s.OpenElement("c");
                s.PushAttribute("r", (column + QString::number(r + 1)).toLatin1().constData());
                // Inline strings: text stays text (nothing is read as a number or formula).
                s.PushAttribute("t", "inlineStr");
                s.OpenElement("is");
                s.OpenElement("t");
                s.PushAttribute("xml:space", "preserve");
                s.PushText(xmlText(rows.at(r).at(c)).c_str());
                s.CloseElement();
                s.CloseElement();
                s.CloseElement();
            }
            s.CloseElement();
        }
        s.CloseElement();
        s.CloseElement();
        parts << Part { QStringLiteral("xl/worksheets/sheet%1.xml").arg(n), printed(s) };
        overrides << std::make_pair(
            QStringLiteral("/xl/worksheets/sheet%1.xml").arg(n),
            QStringLiteral(
                "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"));
        sheetRelations << std::make_tuple(
            QStringLiteral("rId%1").arg(n),
            QStringLiteral(
                "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet"),
            QStringLiteral("worksheets/sheet%1.xml").arg(n));
        book.OpenElement("sheet");
        book.PushAttribute("name", QStringLiteral("Page %1").arg(n).toUtf8().constData());
        book.PushAttribute("sheetId", i + 1);
        // Must equal the id given in sheetRelations, the only link from this entry to the sheet's
        // part.
        book.PushAttribute("r:id", QStringLiteral("rId%1").arg(n).toUtf8().constData());
        book.CloseElement();
    }
    book.CloseElement();
    book.CloseElement();
    // These parts can be printed only now, after the loop has completed the workbook, its
    // relationships and the overrides.
    parts << Part { QStringLiteral("xl/workbook.xml"), printed(book) }
          << Part { QStringLiteral("xl/_rels/workbook.xml.rels"), relationships(sheetRelations) }
          << Part { QStringLiteral("_rels/.rels"),
                    relationships({ { QStringLiteral("rId1"), QLatin1String(kOfficeDocument),
                                      QStringLiteral("xl/workbook.xml") } }) }
          << Part { QStringLiteral("[Content_Types].xml"), contentTypes(overrides) };
    return zipParts(path, parts, why);
}

} // namespace IOcrDocuments
