#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

// What text recognition found on one picture, in the picture's pixels (origin at the top
// left). Plain values: made by a worker, read by the writers on another thread.
struct OcrWord
{
    QString text;
    QRect box;
    float confidence = 0; // 0..100
};

struct OcrLine
{
    QList<OcrWord> words;
    QRect box;
    // The baseline through the line: its y at x = 0 and its slope (dy/dx).
    double baselineY0 = 0;
    double baselineSlope = 0;
    double baselineAt(double x) const { return baselineY0 + baselineSlope * x; }
};

struct OcrParagraph
{
    QList<OcrLine> lines;
};

struct OcrPage
{
    QString source; // the picture's file
    int index = 0; // page of a multi-page file, from 0
    QSize size; // of the picture in pixels
    int dpi = 0; // the density the page is laid out at
    QList<OcrParagraph> paragraphs;
    bool hasText() const { return !paragraphs.isEmpty(); }
};

namespace OcrText {

// Whether a space goes between two words: not when both sides are CJK or other scripts
// written without spaces.
bool spaced(const QString &before, const QString &after);
// Words joined as they read: a space between two words unless both sides are CJK or other
// scripts written without spaces.
QString joinWords(const QStringList &words);
QString lineText(const OcrLine &line);
// The lines of a paragraph as one run of text.
QString paragraphText(const OcrParagraph &paragraph);
// The page's text: lines on lines, paragraphs separated by an empty line.
QString pageText(const OcrPage &page);

} // namespace OcrText
