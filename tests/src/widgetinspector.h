#pragma once

// Checks of what a user sees in a window, shared by the galleries: text that is cut off or
// leaves one character alone on its last line, fields too narrow for their text, empty boxes,
// views that scroll sideways, scroll bars not in our style, selected rows too faint to read,
// widgets that stick out of their window, and (given the source texts) English left in a
// translated interface. A window need not be shown: widgets count that would be visible in it.

#include "kit/iglobals_ui.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QGraphicsView>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSet>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>

#include <cmath>

class WidgetInspector
{
public:
    // Texts of the interface's source language: shown as they are, they were not translated.
    void setUntranslated(const QSet<QString> &sources) { m_untranslated = sources; }
    const QStringList &flaws() const { return m_flaws; }

    void flaw(const QString &shotName, QWidget *w, const QString &what)
    {
        QStringList path;
        for (QWidget *p = w; p; p = p->parentWidget())
            path.prepend(QString::fromLatin1(p->metaObject()->className()));
        const QString line = QStringLiteral("%1: %2 (%3)").arg(shotName, what, path.join('>'));
        if (!m_flaws.contains(line))
            m_flaws << line;
    }

    static int textWidth(const QFontMetrics &fm, const QString &text)
    {
        int widest = 0;
        for (const QString &line : text.split(QLatin1Char('\n')))
            widest = qMax(widest, fm.horizontalAdvance(line));
        return widest;
    }

    // Pixels a line edit has for its text: its contents less frame, text margins and the two
    // pixels QLineEdit keeps clear at each side.
    static int lineEditRoom(QLineEdit *edit)
    {
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.rect = edit->contentsRect();
        option.lineWidth = edit->hasFrame()
            ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
            : 0;
        const QMargins margins = edit->textMargins();
        return edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).width()
            - margins.left() - margins.right() - 2 * 2;
    }

    // Characters on the last line of text wrapped at width (0 when it takes one line).
    static int lastLineLength(const QFont &font, const QString &text, int width)
    {
        int last = 0;
        int lines = 0;
        for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
            QTextLayout layout(paragraph, font);
            QTextOption option;
            option.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                last = paragraph.mid(line.textStart(), line.textLength()).trimmed().size();
                ++lines;
            }
            layout.endLayout();
        }
        return lines > 1 ? last : 0;
    }

    void inspect(const QString &shotName, QWidget *top)
    {
        QList<QWidget *> widgets = top->findChildren<QWidget *>();
        widgets.prepend(top);
        for (QWidget *w : widgets) {
            if ((w != top && !w->isVisibleTo(top)) || w->width() <= 1)
                continue;
            checkInside(shotName, top, w);
            QString text;
            int room = 0;
            if (auto *area = qobject_cast<QAbstractScrollArea *>(w)) {
                // Text and lists read top to bottom: one that needs a sideways scroll hides
                // part of each line (the board and previews pan, and are left out).
                QScrollBar *across = area->horizontalScrollBar();
                if (!qobject_cast<QGraphicsView *>(w) && across->isVisible()
                    && across->maximum() > 0)
                    flaw(shotName, w, QStringLiteral("a view that scrolls sideways"));
            }
            if (auto *view = qobject_cast<QAbstractItemView *>(w))
                checkSelectedRows(shotName, view);
            if (auto *bar = qobject_cast<QScrollBar *>(w)) {
                // Drawn in our style, the bar has our style's thickness.
                QScrollBar ours(bar->orientation());
                ours.setStyleSheet(scrollBarStyle());
                const bool across = bar->orientation() == Qt::Horizontal;
                if ((across ? bar->height() : bar->width())
                    != (across ? ours.sizeHint().height() : ours.sizeHint().width()))
                    flaw(shotName, w, QStringLiteral("a scroll bar without our style"));
                continue;
            }
            if (auto *edit = qobject_cast<QLineEdit *>(w)) {
                // A field shows its whole text (a number box too narrow for its number cuts a
                // digit); a read-only path of any length is read whole in the tool tip.
                const int need = edit->fontMetrics().horizontalAdvance(edit->text());
                const int have = lineEditRoom(edit);
                const bool inTip = edit->isReadOnly() && edit->toolTip() == edit->text();
                if (!edit->text().isEmpty() && need > have && !inTip)
                    flaw(shotName, w,
                         QStringLiteral("field \"%1\" is cut off (%2 of %3 px)")
                             .arg(edit->text())
                             .arg(have)
                             .arg(need));
                continue;
            }
            if (auto *box = qobject_cast<QComboBox *>(w)) {
                if (box->currentText().isEmpty() && !box->isEditable())
                    flaw(shotName, w, QStringLiteral("an empty box"));
                continue;
            }
            if (auto *label = qobject_cast<QLabel *>(w)) {
                text = label->text();
                if (text.isEmpty()
                    || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))
                    || label->textFormat() == Qt::RichText)
                    continue;
                room = label->contentsRect().width() - 2 * label->margin() - label->indent();
                if (label->wordWrap()) {
                    if (lastLineLength(label->font(), text, room) == 1)
                        flaw(shotName, w,
                             QStringLiteral("\"%1\" leaves one character alone on its last line")
                                 .arg(text));
                } else if (textWidth(label->fontMetrics(), text) > room + 1)
                    flaw(shotName, w,
                         QStringLiteral("\"%1\" is cut off (%2 of %3 px)")
                             .arg(text)
                             .arg(room)
                             .arg(textWidth(label->fontMetrics(), text)));
            } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
                text = button->text();
                auto *tool = qobject_cast<QToolButton *>(w);
                if (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
                    text.clear();
                if (text.isEmpty())
                    continue;
                // Text under the icon has the button's whole width.
                const bool under = tool && tool->toolButtonStyle() == Qt::ToolButtonTextUnderIcon;
                const int iconRoom
                    = button->icon().isNull() || under ? 0 : button->iconSize().width();
                room = button->width() - iconRoom;
                const QString shown = QString(text).remove(QLatin1Char('&'));
                if (textWidth(button->fontMetrics(), shown) > room)
                    flaw(shotName, w,
                         QStringLiteral("button \"%1\" is cut off (%2 of %3 px)")
                             .arg(shown)
                             .arg(room)
                             .arg(textWidth(button->fontMetrics(), shown)));
            }
            if (!text.isEmpty() && m_untranslated.contains(text.trimmed()))
                flaw(shotName, w, QStringLiteral("\"%1\" is shown in English").arg(text));
        }
    }

    static double luminance(QRgb c)
    {
        const auto channel = [](int v) {
            const double x = v / 255.0;
            return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
    }

    // The text of a selected row stands out from the row's background: the contrast of the
    // row's commonest colour (its background) with the pixel most unlike it (the core of a
    // letter) is at least 4.5 to 1, the ratio readable text asks for.
    void checkSelectedRows(const QString &shotName, QAbstractItemView *view)
    {
        if (!view->selectionModel() || !view->model())
            return;
        const QImage image
            = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const qreal ratio = image.devicePixelRatio();
        for (const QModelIndex &index : view->selectionModel()->selectedIndexes()) {
            if (index.data(Qt::DisplayRole).toString().isEmpty())
                continue;
            const QRect rect = view->visualRect(index) & view->viewport()->rect();
            if (rect.isEmpty())
                continue;
            const QRect pixels(rect.topLeft() * ratio, rect.size() * ratio);
            QHash<QRgb, int> counts;
            for (int y = pixels.top(); y <= pixels.bottom() && y < image.height(); ++y) {
                for (int x = pixels.left(); x <= pixels.right() && x < image.width(); ++x)
                    ++counts[image.pixel(x, y)];
            }
            QRgb background = 0;
            int most = 0;
            for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
                if (it.value() > most) {
                    most = it.value();
                    background = it.key();
                }
            }
            const double b = luminance(background);
            double contrast = 1.0;
            for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
                const double t = luminance(it.key());
                contrast = qMax(contrast, (qMax(b, t) + 0.05) / (qMin(b, t) + 0.05));
            }
            if (contrast < 4.5)
                flaw(shotName, view,
                     QStringLiteral("selected row \"%1\" is hard to read (contrast %2:1)")
                         .arg(index.data(Qt::DisplayRole).toString())
                         .arg(contrast, 0, 'f', 1));
        }
    }

private:
    // A widget sticks out of its window where part of it lies outside the window's rect; what
    // a scroll area or a board shows of its contents is its own business.
    void checkInside(const QString &shotName, QWidget *top, QWidget *w)
    {
        if (w == top)
            return;
        for (QWidget *p = w->parentWidget(); p && p != top; p = p->parentWidget()) {
            if (qobject_cast<QAbstractScrollArea *>(p))
                return;
        }
        const QRect inTop(w->mapTo(top, QPoint(0, 0)), w->size());
        if (!top->rect().adjusted(-1, -1, 1, 1).contains(inTop))
            flaw(shotName, w,
                 QStringLiteral("sticks out of its window (%1,%2 %3x%4 in %5x%6)")
                     .arg(inTop.x())
                     .arg(inTop.y())
                     .arg(inTop.width())
                     .arg(inTop.height())
                     .arg(top->width())
                     .arg(top->height()));
    }

    QStringList m_flaws;
    QSet<QString> m_untranslated;
};
