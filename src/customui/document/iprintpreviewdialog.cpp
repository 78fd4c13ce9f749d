/*
 * A print preview dialog that also announces its result through a signal when it finishes.
 */
#include "customui/document/iprintpreviewdialog.h"

IPrintPreviewDialog::IPrintPreviewDialog(QPrinter *printer, QWidget *parent, Qt::WindowFlags flags)
    : QPrintPreviewDialog(printer, parent, flags)
{
}

IPrintPreviewDialog::IPrintPreviewDialog(QWidget *parent, Qt::WindowFlags flags)
    : QPrintPreviewDialog(parent, flags)
{
}

IPrintPreviewDialog::~IPrintPreviewDialog() = default;

void IPrintPreviewDialog::done(int result)
{
    // Emitted before the base class closes the dialog, so directly connected slots run first.
    emit sgDone(result);
    QPrintPreviewDialog::done(result);
}
