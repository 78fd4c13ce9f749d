/*
 * Turns recognized words into text, deciding at each join whether a space belongs there. That
 * decision looks at the last character before the join and the first one after it, and the same
 * rule joins words into lines and lines into paragraphs. Page text differs: it keeps the line
 * breaks.
 */
#include "ocr/iocrpage.h"

#include <QStringList>

namespace {

// Scripts written without spaces between words: Han, kana, Hangul syllables, Thai and the
// CJK and full-width punctuation.
bool unspaced(uint c)
{
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF)
        || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFF65)
        || (c >= 0x0E00 && c <= 0x0E7F) || (c >= 0x20000 && c <= 0x3FFFF);
}

uint firstCode(const QString &s)
{
    // Two UTF-16 units are enough for a character beyond U+FFFF, which is a surrogate pair; one
    // unit would give half of it.
    const QVector<uint> codes = s.left(2).toUcs4();
    return codes.isEmpty() ? 0 : codes.first();
}

uint lastCode(const QString &s)
{
    const QVector<uint> codes = s.right(2).toUcs4();
    return codes.isEmpty() ? 0 : codes.last();
}

} // namespace

namespace OcrText {

bool spaced(const QString &before, const QString &after)
{
    return !(unspaced(lastCode(before)) && unspaced(firstCode(after)));
}

QString joinWords(const QStringList &words)
{
    QString text;
    for (const QString &word : words) {
        if (word.isEmpty())
            continue;
        // Empty words are skipped before this test, so they never leave a double space.
        if (!text.isEmpty() && spaced(text, word))
            text += QLatin1Char(' ');
        text += word;
    }
    return text;
}

QString lineText(const OcrLine &line)
{
    QStringList words;
    for (const OcrWord &word : line.words)
        words << word.text;
    return joinWords(words);
}

QString paragraphText(const OcrParagraph &paragraph)
{
    QStringList lines;
    for (const OcrLine &line : paragraph.lines)
        lines << lineText(line);
    return joinWords(lines);
}

QString pageText(const OcrPage &page)
{
    QStringList paragraphs;
    for (const OcrParagraph &paragraph : page.paragraphs) {
        QStringList lines;
        for (const OcrLine &line : paragraph.lines)
            lines << lineText(line);
        paragraphs << lines.join(QLatin1Char('\n'));
    }
    return paragraphs.join(QStringLiteral("\n\n"));
}

} // namespace OcrText
