#pragma once

#include <QPrintPreviewDialog>

// Qt's print preview that announces its end: done(r) emits sgDone(r) while the preview is
// still open, then finishes as the base does. GUI thread.
class IPrintPreviewDialog : public QPrintPreviewDialog
{
    Q_OBJECT
public:
    IPrintPreviewDialog(QPrinter *printer, QWidget *parent = nullptr,
                        Qt::WindowFlags flags = Qt::WindowFlags());
    explicit IPrintPreviewDialog(QWidget *parent = nullptr,
                                 Qt::WindowFlags flags = Qt::WindowFlags());
    ~IPrintPreviewDialog() override;

    void done(int result) override;

signals:
    void sgDone(int result);
};
