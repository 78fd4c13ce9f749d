/*
 * Builds a column of seven output buttons from a table and leaves the whole page disabled for its
 * owner to enable. The page does no output itself; a click is told apart by the button's id.
 */
#include "customui/document/iocrwidget.h"

#include "app/iglobals.h"
#include "kit/iitoolbutton.h"

#include <QVBoxLayout>

IOcrWidget::IOcrWidget(IKitApplication *app, QWidget *parent)
    : IBaseFrame(parent)
{
    m_app = app;
    CreateUI();
    setBackgroundColor(QColor(245, 245, 245));
}

void IOcrWidget::CreateUI()
{
    const double r = IGSQUARERATE;
    // The rows give the order on screen and the id tells the buttons apart: "PDF" stands third but
    // has id 4. A new row needs an unused id and a larger array size.
    static const struct
    {
        int id;
        const char *text;
        const char *icon;
    } buttons[7] = {
        { 0, QT_TR_NOOP("Word(OCR)"), ":/document2/document2/word1.svg" },
        { 1, QT_TR_NOOP("Excel(OCR)"), ":/document2/document2/xls1.svg" },
        { 4, QT_TR_NOOP("PDF"), ":/document2/document2/pdf1.svg" },
        { 2, QT_TR_NOOP("PDF(OCR)"), ":/document2/document2/pdfocr1.svg" },
        { 3, QT_TR_NOOP("TXT(OCR)"), ":/document2/document2/txt1.svg" },
        { 5, QT_TR_NOOP("TIF"), ":/document2/document2/tif1.svg" },
        { 6, QT_TR_NOOP("OFD"), ":/document2/document2/OFD.svg" },
    };
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(int(20 * r), int(10 * r), 0, 0);
    layout->setSpacing(int(15 * r));
    for (const auto &b : buttons) {
        IIToolButton *button
            = CreateButton2(b.id, tr(b.text), QString::fromLatin1(b.icon), QSize(26, 26),
                            Qt::ToolButtonTextBesideIcon, QColor(0x33, 0x33, 0x33), nullptr);
        layout->addWidget(button, 0, Qt::AlignLeft);
    }
    layout->addStretch();
    adjustSize();
    // Disables the buttons along with the page, as they are its children.
    setEnabled(false);
}
