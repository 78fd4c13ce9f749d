#pragma once

// Pages set in real fonts with known text, for the text recognition tests and benchmark: the
// picture, the text as printed and where each word's ink lies.

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <vector>

namespace ocrtest {

struct PrintedWord
{
    QString text;
    QRectF ink; // in the picture's pixels
};

struct SetPage
{
    QImage image;
    QStringList lines;
    QList<PrintedWord> words;
    QList<PrintedWord> glyphs; // each printed character but spaces, in reading order
    QString text() const { return lines.join(QLatin1Char('\n')); }
};

inline const QStringList &englishLetter()
{
    static const QStringList lines = {
        QStringLiteral("Dear Ms Thompson,"),
        QStringLiteral("Thank you for your letter of 3 December about the delivery of"),
        QStringLiteral("the forty-two office chairs ordered for the new premises in Leeds."),
        QStringLiteral("We regret the delay and confirm that the goods will arrive on"),
        QStringLiteral("Monday 21 December between 9 and 11 in the morning."),
        QStringLiteral("Invoice number 2026-4711 remains payable within thirty days."),
    };
    return lines;
}

// The letter with its closing: a page's worth for the photographed pages.
inline QStringList fullLetter()
{
    QStringList lines = englishLetter();
    lines << QStringLiteral("Please sign the enclosed delivery note and return it to us.")
          << QStringLiteral("Our driver will call you about an hour before he arrives.")
          << QStringLiteral("Kind regards,") << QStringLiteral("Daniel Okafor, Customer Service");
    return lines;
}

inline const QStringList &chineseLetter()
{
    static const QStringList lines = {
        QStringLiteral("尊敬的客户，您好："),
        QStringLiteral("感谢您于十二月三日来信询问办公椅的交付情况。"),
        QStringLiteral("我们对延误深表歉意，并确认货物将于下周一上午送达。"),
        QStringLiteral("发票编号为二零二六四七一一，请于三十天内付款。"),
    };
    return lines;
}

// lines set from the top left margin in family at pt points on a white page of size pixels at
// dpi (lines 1.5 apart), with the density recorded in the picture.
inline SetPage setPage(const QStringList &lines, const QString &family, double pt, QSize size,
                       int dpi = 300, int margin = 120)
{
    SetPage page;
    page.lines = lines;
    page.image = QImage(size, QImage::Format_RGB32);
    page.image.fill(Qt::white);
    const int dpm = int(dpi / 0.0254 + 0.5);
    page.image.setDotsPerMeterX(dpm);
    page.image.setDotsPerMeterY(dpm);
    QFont font(family);
    font.setPixelSize(int(pt * dpi / 72.0 + 0.5));
    font.setHintingPreference(QFont::PreferNoHinting);
    QPainter painter(&page.image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetricsF metrics(font);
    double baseline = margin + metrics.ascent();
    for (const QString &line : lines) {
        painter.drawText(QPointF(margin, baseline), line);
        // Words by spaces; ink boxes from the glyphs' tight bounds.
        int at = 0;
        for (const QString &word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            at = line.indexOf(word, at);
            const double x = margin + metrics.horizontalAdvance(line.left(at));
            QRectF ink = metrics.tightBoundingRect(word);
            ink.translate(x, baseline);
            page.words << PrintedWord { word, ink };
            for (int c = 0; c < word.size(); ++c) {
                const int size = word.at(c).isHighSurrogate() ? 2 : 1;
                const QString glyph = word.mid(c, size);
                QRectF box = metrics.tightBoundingRect(glyph);
                box.translate(margin + metrics.horizontalAdvance(line.left(at + c)), baseline);
                page.glyphs << PrintedWord { glyph, box };
                c += size - 1;
            }
            at += word.size();
        }
        baseline += metrics.height() * 1.5;
    }
    return page;
}

// A photograph with nothing to read, 1200 x 900: soft gradients with a few shapes.
inline cv::Mat photograph()
{
    cv::Mat photo(900, 1200, CV_8UC3);
    for (int y = 0; y < photo.rows; ++y)
        for (int x = 0; x < photo.cols; ++x)
            photo.at<cv::Vec3b>(y, x)
                = cv::Vec3b(uchar(80 + y / 8), uchar(120 + x / 12), uchar(200 - y / 6));
    cv::circle(photo, { 400, 450 }, 180, cv::Scalar(40, 60, 200), cv::FILLED, cv::LINE_AA);
    cv::rectangle(photo, cv::Rect(700, 200, 300, 400), cv::Scalar(30, 140, 40), cv::FILLED);
    cv::GaussianBlur(photo, photo, { 9, 9 }, 3);
    return photo;
}

// Character accuracy of got against expected: 1 - edit distance / expected length, over the
// texts with their white space made single spaces (dropped when cjk).
inline double characterAccuracy(const QString &expected, const QString &got, bool cjk = false)
{
    auto normal = [cjk](const QString &s) {
        QString n = s.simplified();
        if (cjk)
            n.remove(QLatin1Char(' '));
        return n.toUcs4();
    };
    const QVector<uint> a = normal(expected), b = normal(got);
    if (a.isEmpty())
        return b.isEmpty() ? 1.0 : 0.0;
    std::vector<int> previous(size_t(b.size()) + 1), row(size_t(b.size()) + 1);
    for (int j = 0; j <= b.size(); ++j)
        previous[size_t(j)] = j;
    for (int i = 1; i <= a.size(); ++i) {
        row[0] = i;
        for (int j = 1; j <= b.size(); ++j)
            row[size_t(j)] = std::min({ previous[size_t(j)] + 1, row[size_t(j - 1)] + 1,
                                        previous[size_t(j - 1)] + (a[i - 1] != b[j - 1]) });
        std::swap(previous, row);
    }
    return 1.0 - double(previous[size_t(b.size())]) / a.size();
}

} // namespace ocrtest
