/*
 * Carries out the steps the capture pages share, as free functions that keep no state of their
 * own: a page passes in what must last, such as its retry timer and its pending PDF path. The
 * current page in g_page_token and the Document page's request in g_take_photo are read as globals
 * and not changed here. At a job's end finishedPdf yields the path, which the page then gives to
 * announcePdf.
 */
#include "customui/capturepage.h"

#include "board/iboard.h"
#include "camera/icamera.h"
#include "customui/document/idocument.h"
#include "customui/document/ipdfframe.h"
#include "customui/kit/itimemsgbox.h"
#include "customui/components/iimglist.h"
#include "customui/components/iviewimglist.h"
#include "app/iglobals.h"
#include "pipeline/iimagetansformthread.h"
#include "app/mainframe.h"
#include "service/iconfigureservice.h"

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QWidget>

Q_LOGGING_CATEGORY(lcCapturePage, "pallarix.pages")

namespace CapturePage {

// The token is compared when the signal arrives, not when connecting, so a page can connect once
// and stay silent while another page is current. Being direct, the copy is finished before the
// emitting code goes on.
void connectCopyRequest(IBoard *board, int token)
{
    QPointer<IBoard> target(board);
    // The board as context: the connection ends with it.
    QObject::connect(
        ICamera::instance(), &ICamera::sgRunCopyImage, board,
        [target, token] {
            if (target && g_page_token == token)
                target->runCopyImage();
        },
        Qt::DirectConnection);
}

OpenResult openCamera(QWidget *page, IBoard *board, QTimer &retry,
                      const std::function<bool()> &start)
{
    // NotNow leaves the timer and the enabled state as they are. A single-shot retry that fires on
    // a hidden page ends here and is not rearmed, so showing the page has to open the camera anew.
    if (!page->isVisible() || !board || ICamera::instance()->isRuning())
        return OpenResult::NotNow;
    if (start()) {
        retry.stop();
        board->resetTransformx();
        page->setEnabled(true);
        return OpenResult::Opened;
    }
    page->setEnabled(false);
    toast(QCoreApplication::translate(
        "CapturePage", "No device found, please verify the connection of the device..."));
    // On timeout the page's own open function runs again, so attempts repeat until one succeeds or
    // NotNow ends the chain.
    retry.start();
    return OpenResult::Missing;
}

void toast(const QString &text)
{
    ITimeMsgBox::instance()->showMessageBox(text, 1000, QPoint(-1000, -1000));
}

WatermarkData watermark()
{
    WatermarkData mark;
    QFont font;
    QColor colour;
    int position = 0;
    const QString text = IConfigureService::instance()->watermarkContent(font, colour, position);
    // With an empty text the font, colour and position filled in by the call are dropped and the
    // record keeps its defaults.
    if (!text.isEmpty()) {
        mark.text = text;
        mark.font = font;
        mark.color = colour;
        mark.position = position;
    }
    return mark;
}

void handOver(IViewImglist *strip, MainFrame *window)
{
    QStringList paths;
    QList<QImage> thumbs;
    // window must not be null here, unlike in exportDialogShown; its document and pipeline may be.
    IImageTansformThread *pipeline = window->imageThread();
    if (g_take_photo.enable) {
        strip->getLastThumbnail(paths, thumbs, true);
        IImgList *list = window->document() ? window->document()->imgList() : nullptr;
        const int mode = g_take_photo.mode;
        if (list && !paths.isEmpty() && (mode == 1 || mode == 2)) {
            // With one path the second picture and path stay empty; with two, index 1 supplies
            // both. The size test guards paths.at(1), while thumbs.value() gives a null image for
            // a missing index.
            const bool pair = paths.size() > 1;
            const QImage second = pair ? thumbs.value(1) : QImage();
            const QString secondPath = pair ? paths.at(1) : QString();
            if (mode == 1)
                list->replaceCurrentItemx(thumbs.value(0), paths.at(0), second, secondPath);
            else
                list->insertCurrentItemx(thumbs.value(0), paths.at(0), second, secondPath);
        }
    } else {
        strip->getAllThumbnail(paths, thumbs, true);
        if (pipeline && !paths.isEmpty())
            pipeline->addDocumentImages(paths, thumbs);
    }
    // Cleared only after the paths and thumbnails have been copied out above.
    strip->clearItem(false);
    if (pipeline)
        pipeline->stopThread();
}

void acceptDialogs(QWidget *page)
{
    // Searches all levels below the page. Hidden dialogs are skipped because pages keep them for
    // reuse, and accept() would change their stored result.
    const QList<QDialog *> dialogs = page->findChildren<QDialog *>();
    for (QDialog *dialog : dialogs) {
        if (dialog->isVisible())
            dialog->accept();
    }
}

void spinEvents()
{
    QElapsedTimer spent;
    spent.start();
    // processEvents returns early once nothing is queued, hence the loop; after 30 ms the next
    // pass may take at most 70. User input is handled too, so slots of the page can run inside
    // this call.
    while (spent.elapsed() < 100)
        QCoreApplication::processEvents(QEventLoop::AllEvents, int(100 - spent.elapsed()));
}

QString finishedPdf(QString &pending, int value)
{
    // A value such as 40 leaves pending in place for a later call.
    if (pending.isEmpty() || (value != 0 && value != 100))
        return QString();
    // Copied before clearing, so each path is reported once at the most: a second 100 finds
    // pending empty.
    const QString pdf = pending;
    pending.clear();
    // 0: the job failed and the pipeline has said why.
    if (value == 0)
        return QString();
    if (!QFileInfo(pdf).isFile()) {
        qCCritical(lcCapturePage) << "composite PDF missing after its job" << pdf;
        return QString();
    }
    return pdf;
}

bool exportDialogShown(MainFrame *window)
{
    IDocument *document = window ? window->document() : nullptr;
    // Looks the dialog up instead of calling pdfFrame(), which would create it.
    const IPdfFrame *dialog = document ? document->findChild<IPdfFrame *>() : nullptr;
    return dialog && dialog->isVisible();
}

void announcePdf(IViewImglist *strip, MainFrame *window, const QString &pdf)
{
    if (!exportDialogShown(window))
        strip->insertItemx(0, pdf);
    toast(QCoreApplication::translate("CapturePage", "PDF file saved successfully!"));
}

} // namespace CapturePage
