// Printing of the Document page: a print preview inside a "Batch Print" dialog, and the page
// drawing it asks for. GUI thread.

#include "app/iappstate.h"
#include "customui/document/idocument.h"
#include "customui/document/idocumentboard.h"
#include "customui/document/idocumentoutput.h"
#include "customui/document/idocumentprint.h"
#include "customui/document/iprintpreviewdialog.h"
#include "kit/icustomwidget.h"
#include "kit/iglobals_ui.h"
#include "opencv/iopencvapi.h"
#include "opencv/ipicturefile.h"
#include "pipeline/exportplan.h"
#include "pipeline/iimagetansformthread.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>

#include <memory>

namespace {

// Upper bound for the detail sent to paper: printDecodeSize reduces pictures to this density on
// finer printers.
constexpr double kPrintDpi = 300.0;

// Header size of the picture at path; invalid when the picture-file rule refuses it.
QSize pictureSize(const QString &path)
{
    QSize size;
    // Asked before a single-page picture is loaded, so that one over the pixel limit is refused
    // without being decoded.
    const IPictureFile::Problem problem
        = IPictureFile::check(path, IPictureFile::kMaxPixels, &size);
    if (problem != IPictureFile::Problem::None || !size.isValid()) {
        qCWarning(lcDocOutput) << "picture not printed:" << path << IPictureFile::reason(problem);
        return QSize();
    }
    return size;
}

} // namespace

// Fits the picture into the page with its proportions kept and centres it; small pictures are
// enlarged. For example, 4000x3000 on a 2480x3508 page becomes 2480x1860, placed at x 0 and y
// (3508 - 1860) / 2 = 824.
QRect printRect(const QSize &original, const QSize &target)
{
    const QSize shown = original.scaled(target, Qt::KeepAspectRatio);
    return QRect(
        QPoint((target.width() - shown.width()) / 2, (target.height() - shown.height()) / 2),
        shown);
}

// Converts the printed rectangle to 300 dpi but doesn't go above the original. At 1200 dpi a
// 9600x7200 rectangle gives 2400x1800: a 4000x3000 picture is reduced to that, while a 2000x1500
// one keeps its size and is stretched when drawn. qMax guards against a resolution of zero.
QSize printDecodeSize(const QSize &original, const QRect &rect, int resolution)
{
    const QSize decoded
        = original.scaled(rect.size() * (kPrintDpi / qMax(1, resolution)), Qt::KeepAspectRatio);
    return decoded.width() > original.width() ? original : decoded;
}

void paintPrintPages(QPrinter *printer, const QStringList &paths,
                     const std::function<void(int, int)> &progress)
{
    QPainter painter;
    if (!painter.begin(printer)) {
        qCCritical(lcDocOutput) << "print: the printer cannot be painted on"
                                << printer->printerName();
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QSize target = printer->pageRect(QPrinter::DevicePixel).toRect().size();
    // The preview records pictures (QPaintEngine::Picture) and keeps every page: device size.
    const bool realOutput
        = printer->paintEngine() && printer->paintEngine()->type() == QPaintEngine::Pdf;
    // No return lies between here and the reset after the loop; one added there would leave the
    // flag set.
    appState().systemModalDialog = true;
    // Every page of a multi-page TIFF is printed, in order.
    const ExportPlan plan(paths);
    QStringList unreadable;
    // Counts pages across all files, so the progress and page breaks don't restart with each file.
    // A single picture followed by a three-page TIFF gives 1 to 4, with a break before pages 2, 3
    // and 4.
    int printed = 0;
    for (int i = 0; i < paths.size(); ++i) {
        // Lives for the whole page loop because next() moves on by one page per call. Files with a
        // single page do without it.
        std::unique_ptr<ExportPlan::Pages> pages;
        if (plan.pages.at(i) > 1)
            pages = std::make_unique<ExportPlan::Pages>(paths.at(i), plan.pages.at(i));
        // The count also rises for a page that can't be read: its sheet stays blank and the later
        // pages keep their numbers.
        for (int p = 0; p < plan.pages.at(i); ++p, ++printed) {
            if (realOutput && progress)
                progress(printed + 1, plan.total);
            // The painter already starts on a first page; a break before it would put out an empty
            // sheet.
            if (printed > 0)
                printer->newPage();
            if (pages) {
                const QImage page = IOpencvApi::cvMat2Image(pages->next(&unreadable));
                if (!page.isNull()) {
                    const QRect rect = printRect(page.size(), target);
                    // The preview needs only as many pixels as the rectangle covers on screen;
                    // paper gets the size for 300 dpi, and drawImage fits it to the rectangle.
                    const QSize decoded = realOutput
                        ? printDecodeSize(page.size(), rect, printer->resolution())
                        : rect.size();
                    painter.drawImage(
                        rect, page.scaled(decoded, Qt::KeepAspectRatio, Qt::SmoothTransformation));
                }
            } else if (realOutput) {
                const QSize original = pictureSize(paths.at(i));
                if (original.isValid()) {
                    const QRect rect = printRect(original, target);
                    // Paper takes no transparency: it is laid on white.
                    const QImage image = IImageTansformThread::onWhite(loadLocalImage(
                        paths.at(i), printDecodeSize(original, rect, printer->resolution())));
                    if (!image.isNull())
                        painter.drawImage(rect, image);
                }
            } else {
                // A refused picture leaves a null pixmap, which draws nothing. The others are
                // drawn at their loaded size, centred on the page.
                const QPixmap pixmap = pictureSize(paths.at(i)).isValid()
                    ? QPixmap::fromImage(IImageTansformThread::onWhite(
                        loadLocalPixmap(paths.at(i), target).toImage()))
                    : QPixmap();
                painter.drawPixmap((target.width() - pixmap.width()) / 2,
                                   (target.height() - pixmap.height()) / 2, pixmap);
            }
            // Lets the application handle events after every 20 pages, for at most about 100 ms,
            // since this loop otherwise holds the GUI thread.
            if (printed > 0 && printed % 20 == 0)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        }
    }
    appState().systemModalDialog = false;
    painter.end();
}

// Order is kept and the empty second path of a single entry is dropped: {"a", ""}, {"b", "c"}
// gives a, b, c.
QStringList IDocument::flattenPaths(const QList<QStringList> &entries)
{
    QStringList paths;
    for (const QStringList &entry : entries)
        for (const QString &path : entry)
            if (!path.isEmpty())
                paths << path;
    return paths;
}

void IDocument::doPrintView(QStringList paths)
{
    if (paths.isEmpty())
        return;
    const double r = IGSQUARERATE;
    QPrinter printer(QPrinter::ScreenResolution);
    // Lives on the stack although the layout makes it a child of the wrapper. It must be destroyed
    // before the wrapper, or the wrapper would delete it a second time; the printer, declared
    // earlier, outlives it.
    IPrintPreviewDialog preview(&printer, nullptr, Qt::SubWindow | Qt::FramelessWindowHint);
    auto *wrapper = new ICustomWidget(tr("Batch Print"), true, this);
    wrapper->setObjectName(QStringLiteral("batchPrint"));
    wrapper->setMoveState(true);
    wrapper->setFixedSize(int(750 * r), int(800 * r));
    // Centres the dialog horizontally on the canvas, a little below its top edge.
    const QPoint top = m_board->mapToGlobal(QPoint(m_board->width() / 2, 0));
    wrapper->move(top.x() - wrapper->width() / 2, top.y() + int(45 * r));

    // A started print run can't be cancelled (the CUPS engine submits at the end and ignores
    // abort), so the run shows how far it is.
    auto *status = new QLabel(wrapper);
    status->setObjectName(QStringLiteral("printStatus"));
    status->setAlignment(Qt::AlignCenter);
    status->setFont(uiFont(16, 75));
    status->setStyleSheet(QStringLiteral("color:white;background:rgba(0,0,0,160);"));
    status->setGeometry(0, wrapper->height() / 2 - int(30 * r), wrapper->width(), int(60 * r));
    status->hide();
    // Emitted for the preview as well as for the real print run. The progress callback is called
    // only for real output, so the label stays hidden during previews.
    connect(&preview, &QPrintPreviewDialog::paintRequested, wrapper,
            [paths, status](QPrinter *target) {
                paintPrintPages(target, paths, [status](int n, int total) {
                    status->setText(tr("Printing %1 of %2").arg(n).arg(total));
                    status->show();
                    status->raise();
                    // Painted at once, because the print loop doesn't return to the event loop
                    // between pages and a normal update would show late.
                    status->repaint();
                });
                status->hide();
            });
    connect(&preview, &IPrintPreviewDialog::sgDone, wrapper, &QDialog::accept);
    auto *layout = new QHBoxLayout(wrapper);
    layout->setContentsMargins(int(10 * r), int(40 * r), int(10 * r), int(10 * r));
    layout->addWidget(&preview);
    wrapper->exec();
    // Deferred on purpose: the stack preview goes at the end of this function and leaves the
    // wrapper's children before the wrapper is deleted.
    wrapper->deleteLater();
}
