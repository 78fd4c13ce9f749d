/*
 * Gives both forms of the print preview the kit's scroll bar style and reports the result when it
 * ends.
 */
#include "customui/document/iprintpreviewdialog.h"

#include "kit/iglobals_ui.h"

IPrintPreviewDialog::IPrintPreviewDialog(QPrinter *printer, QWidget *parent, Qt::WindowFlags flags)
    : QPrintPreviewDialog(printer, parent, flags)
{
    setStyleSheet(scrollBarStyle());
}

IPrintPreviewDialog::IPrintPreviewDialog(QWidget *parent, Qt::WindowFlags flags)
    : QPrintPreviewDialog(parent, flags)
{
    setStyleSheet(scrollBarStyle());
}

IPrintPreviewDialog::~IPrintPreviewDialog() = default;

// QDialog's accept() and reject() end here too, so both emit.
void IPrintPreviewDialog::done(int result)
{
    emit sgDone(result);
    QPrintPreviewDialog::done(result);
}
