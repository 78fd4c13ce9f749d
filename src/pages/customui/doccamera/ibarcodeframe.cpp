/*
 * Shows one barcode text in a dialog that is built once and refilled for each result. The
 * constructor lays out the widgets. setFrameVisible then stores the text and folder, has fitText
 * size the view to the text, and blocks in exec() until a button or the close signal calls
 * accept(). The text is held twice: the hidden resultLabel keeps the string that is copied, and
 * m_textView displays it and is what fitText measures. Both must therefore be set before fitText
 * runs.
 */
#include "customui/doccamera/ibarcodeframe.h"

#include "kit/iglobals_ui.h"
#include "kit/iitoolbutton.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

IBarcodeFrame::IBarcodeFrame(IKitApplication *app, QWidget *parent)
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

    // The text as recognised; the view below shows it.
    resultLabel = createColorLabel(QString(), QColor(44, 48, 61), uiFont(20, 75), this);
    resultLabel->setTextFormat(Qt::PlainText);
    resultLabel->setWordWrap(true);
    resultLabel->hide();
    // A code may hold markup and long runs without a break: shown as plain text, wrapped at
    // words or else anywhere, selectable; past the bound the view scrolls down.
    m_textView = new QTextEdit(this);
    m_textView->setReadOnly(true);
    m_textView->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_textView->setAcceptRichText(false);
    m_textView->setFrameShape(QFrame::NoFrame);
    m_textView->setFont(resultLabel->font());
    m_textView->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Nothing is cut off without this bar: the wrap mode above may break anywhere, so a long run
    // continues on the next line.
    m_textView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textView->setStyleSheet(
        QStringLiteral("QTextEdit{background:transparent;color:rgb(44,48,61);}"));
    m_textView->viewport()->setAutoFillBackground(false);
    m_textView->verticalScrollBar()->setStyleSheet(scrollBarStyle());
    m_textView->document()->setDocumentMargin(4 * s);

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

    // The close signal ends the dialog through accept() as the two buttons do, so the exec() in
    // setFrameVisible returns in each of these cases.
    connect(this, &ICustomWidget::sgClose, this, &QDialog::accept);
    connect(copy, &QToolButton::clicked, this, [this] {
        // Copied from the label, which returns the string it was given. QTextEdit::toPlainText()
        // would turn non-breaking spaces into ordinary ones.
        QApplication::clipboard()->setText(resultLabel->text(), QClipboard::Clipboard);
        accept();
    });
    connect(open, &QToolButton::clicked, this, [this] {
        openUrl(folderPath);
        accept();
    });
}

void IBarcodeFrame::setFrameVisible(const QString &text, const QString &path)
{
    folderPath = path;
    resultLabel->setText(text);
    m_textView->setPlainText(text);
    fitText();
    adjustSize();
    exec();
}

void IBarcodeFrame::fitText()
{
    const double s = IGSQUARERATE;
    const int maxWidth = int(560 * s), maxHeight = int(400 * s);
    QTextDocument *doc = m_textView->document();
    QTextOption option = doc->defaultTextOption();
    option.setAlignment(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc->setDefaultTextOption(option);
    // The width the text needs wrapped at the bound, and its height at that width, measured
    // on a copy: the view lays its own document out at its current width.
    QTextDocument probe;
    probe.setDefaultFont(m_textView->font());
    probe.setDocumentMargin(doc->documentMargin());
    probe.setDefaultTextOption(option);
    probe.setPlainText(m_textView->toPlainText());
    probe.setTextWidth(maxWidth);
    // Rounded up, since a width even a fraction too small would wrap the longest line once more
    // and make the height too low.
    const int width = qMin(maxWidth, int(std::ceil(probe.idealWidth())));
    probe.setTextWidth(width);
    const int height = int(std::ceil(probe.size().height()));
    // The bar takes its room from the viewport, so its width is added to the view. Otherwise the
    // text would wrap narrower than it was measured.
    const int bar = height > maxHeight ? m_textView->verticalScrollBar()->sizeHint().width() : 0;
    m_textView->setFixedSize(width + bar, qMin(maxHeight, height));
    // The view is reused, so a long text shown earlier may have left it scrolled down.
    m_textView->moveCursor(QTextCursor::Start);
}
