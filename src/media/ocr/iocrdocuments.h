#pragma once

#include "ocr/iocrpage.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The text outputs of recognised pages. Any thread.
namespace IOcrDocuments {

// UTF-8 text, the pages separated by form feeds.
QByteArray plainText(const QList<OcrPage> &pages);

// The page's text as rows of cells: one row per text line (lines of separate blocks that
// share a height make one row), a new cell where the gap between words shows a column; cells
// of one column share their index across the page.
QList<QStringList> tableRows(const OcrPage &page);

// Office Open XML packages written to path (which must exist or be creatable), zipped with
// QuaZip. Word: one paragraph per recognised paragraph, each picture's text from a new page.
// Excel: one worksheet per picture, its rows as tableRows gives them. False with why set.
bool writeWord(const QString &path, const QList<OcrPage> &pages, QString *why);
bool writeExcel(const QString &path, const QList<OcrPage> &pages, QString *why);

} // namespace IOcrDocuments
