/*
 * Shows recognised barcode text in a modal dialog, with buttons to copy it or open its folder. The
 * widgets are built once; each showing puts in a new text and folder, fits the scroll view to the
 * text and blocks until the dialog is closed. Both buttons and sgClose end in accept().
 */
#include "customui/doccamera/ibarcodeframe.h"

#include "customui/kit/iitoolbutton.h"
#include "app/iglobals.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

IBarcodeFrame::IBarcodeFrame(IApplication *app, QWidget *parent)
    : ICustomWidget(tr("Barcode recognition results"), true, parent)
{
    m_app = app;
    CreateUI();
}

void IBarcodeFrame::CreateUI()
{
    const double s = IGSQUARERATE;
    auto *copy = new IIToolButton(0, tr("Copy to clipboard"), QSize(150, 30), Qt::white,
                                  QColor(44, 48, 61), Qt::transparent, Qt::transparent, 0, this);
    auto *open = new IIToolButton(1, tr("Open Directory"), QSize(150, 30), QColor(51, 51, 51),
                                  QColor(221, 221, 221), Qt::transparent, Qt::transparent, 0, this);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(copy);
    row->addWidget(open);
    row->addStretch();

    resultLabel = createColorLabel(QString(), QColor(44, 48, 61), uiFont(20, 75), this);
    // A code may hold markup; shown as it was printed.
    resultLabel->setTextFormat(Qt::PlainText);
    resultLabel->setWordWrap(true);
    resultLabel->setAlignment(Qt::AlignCenter);
    resultLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    resultLabel->setContentsMargins(int(4 * s), int(4 * s), int(4 * s), int(4 * s));
    // Long codes wrap; past the bound the view scrolls, so every character can be seen and
    // selected.
    m_textView = new QScrollArea(this);
    m_textView->setFrameShape(QFrame::NoFrame);
    // The label follows the view's size, so the fixed size set in fitText() decides where the text
    // wraps.
    m_textView->setWidgetResizable(true);
    m_textView->setWidget(resultLabel);
    // The selectors reach the viewport and the label inside it, so the dialog's own background
    // shows through both.
    m_textView->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget {"
                                             "   background: transparent;}"));
    m_textView->horizontalScrollBar()->setStyleSheet(scrollBarStyle());
    m_textView->verticalScrollBar()->setStyleSheet(scrollBarStyle());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(int(40 * s), int((10 + 40) * s), int(40 * s), int(30 * s));
    layout->addWidget(m_textView, 0, Qt::AlignCenter);
    layout->addSpacing(int(10 * s));
    layout->addWidget(createColorLabel(tr("The barcode content has been saved to barcode.csv"),
                                       QColor(102, 102, 102), uiFont(12, 50), this),
                      0, Qt::AlignCenter);
    layout->addSpacing(int(20 * s));
    layout->addLayout(row);
    adjustSize();

    connect(this, &ICustomWidget::sgClose, this, &QDialog::accept);
    connect(copy, &QToolButton::clicked, this, [this] {
        // Takes the label's whole text, including what is scrolled out of sight.
        QApplication::clipboard()->setText(resultLabel->text(), QClipboard::Clipboard);
        accept();
    });
    connect(open, &QToolButton::clicked, this, [this] {
        // folderPath is read at the click, so this one connection serves every later showing.
        openUrl(folderPath);
        accept();
    });
}

void IBarcodeFrame::setFrameVisible(const QString &text, const QString &path)
{
    folderPath = path;
    resultLabel->setText(text);
    // Needs the new text in the label, since it measures that. adjustSize() follows because the
    // dialog's size depends on the view's.
    fitText();
    adjustSize();
    exec();
}

void IBarcodeFrame::fitText()
{
    const double s = IGSQUARERATE;
    // With s = 1 the view is at most 560 wide and 240 high, and label margins of 4 + 4 leave 552
    // for the words. Text 300 wide then gives a width of 308.
    const int maxWidth = int(560 * s), maxHeight = int(240 * s);
    const QMargins m = resultLabel->contentsMargins();
    const int margins = m.left() + m.right();
    // The width the words need, and the height of the text wrapped at that width.
    const QRect words = resultLabel->fontMetrics().boundingRect(
        QRect(0, 0, maxWidth - margins, 1 << 20), Qt::TextWordWrap, resultLabel->text());
    const int width = qMin(maxWidth, words.width() + margins);
    int height = resultLabel->heightForWidth(width);
    // Happens when a run of characters without a break is wider than the wrap width; the
    // horizontal bar then needs height of its own.
    if (words.width() + margins > maxWidth)
        height += m_textView->horizontalScrollBar()->sizeHint().height();
    // The vertical bar's width is added to the view, so the text keeps the width its height was
    // computed for. A height of 300 at s = 1 gives a view 240 high with the bar beside the text.
    const int bar = height > maxHeight ? m_textView->verticalScrollBar()->sizeHint().width() : 0;
    m_textView->setFixedSize(width + bar, qMin(maxHeight, height));
}
