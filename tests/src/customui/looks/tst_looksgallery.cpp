// The program as a user sees it, the rest of it: the Scanner and Doccamera pages, the settings
// dialog, toasts and message boxes, and every icon drawing something; grabbed and checked
// (looksgallerytest.h).

#include "looksgallerytest.h"

using namespace looksgallerytest;

// Each page or message slot puts the program into a state, then calls shot() to grab the screen
// and inspect the visible windows, or modal() where a dialog has to be answered before the slot
// can go on. Qt Test runs the slots in order within one process, so begin() sets up the cameras
// before the page slots wait for frames, and a window left open would show in later pictures.
// Flaws gather in m_inspector and fail the run only in finish(), after the other pictures are
// taken. iconsDrawSomething() takes no picture and renders the icons off screen.
class TestLooksGallery : public LooksGallery
{
    Q_OBJECT
private slots:
    void initTestCase() { begin(); }

    void scannerPage()
    {
        pagetest::switchPage(IBaseFrame::SCANNER);
        IScanner *page = pagetest::frame()->scanner();
        QVERIFY(pagetest::waitForFrames(3, kHangMs));
        shot(QStringLiteral("scanner"));
        clickPageButton(page, 2);
        shot(QStringLiteral("scanner-scanmode"));
        clickPageButton(page, 2);
    }

    void doccameraPage()
    {
        pagetest::switchPage(IBaseFrame::DOCCAMERA);
        QVERIFY(pagetest::waitForFrames(3, kHangMs));
        IDoccamera *page = pagetest::frame()->doccamera();
        shot(QStringLiteral("doccamera"));
        modal(QStringLiteral("doccamera-barcode"), [page] {
            // The page may not have its barcode frame yet; a new one is stored in the page's own
            // member, so that later uses find the same frame.
            if (!page->barcodeFrame)
                page->barcodeFrame = new IBarcodeFrame(pagetest::app(), page);
            page->barcodeFrame->setFrameVisible(
                QStringLiteral("PALLARIX-0123456789-ABCDEFGHIJKLMNOPQRSTUVWXYZ-0123456789-"
                               "abcdefghijklmnopqrstuvwxyz-"
                               "a long code that wraps over several lines "
                               "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstu"
                               "vwxyz0123456789"),
                pagetest::documentFolder());
        });
    }

    void settingsDialog()
    {
        MainFrame *frame = pagetest::frame();
        ISettingFrame *settings = frame->settingFrame();
        for (int tab = 0; tab < settings->pageStack()->count(); ++tab) {
            modal(QStringLiteral("settings-page%1").arg(tab), [settings, tab] {
                // Queued before the dialog opens, because a statement after setFrameVisible(true)
                // would come too late for the modal dialog's picture. The zero timer fires once
                // events are processed and selects the tab.
                QTimer::singleShot(0, settings, [settings, tab] {
                    if (QToolButton *t = settings->tab(tab))
                        t->click();
                });
                settings->setFrameVisible(true);
            });
        }
    }

    void messages()
    {
        // Toasts of a few lengths, one and more lines.
        const QStringList toasts = {
            QApplication::translate("IScanner", "The scan failed..."),
            QApplication::translate("IDocument", "Please select the list file on the left first"),
            QApplication::translate(
                "CapturePage",
                "Failed to set the parameter of the device, please verify the device..."),
            QApplication::translate("IDocument", "%1 is not a readable picture")
                .arg(QStringLiteral("IMG_20261213_0001.jpg")),
        };
        for (int i = 0; i < toasts.size(); ++i) {
            ITimeMsgBox::instance()->showMessageBox(toasts[i], QPoint(-1000, -1000));
            shot(QStringLiteral("toast%1").arg(i + 1));
        }
        // The last toast gone: the message box alone.
        ITimeMsgBox::instance()->hide();
        // modal() rejects or closes the box, so the question is never answered with yes.
        modal(QStringLiteral("messagebox"), [] {
            IMsgBox::showMsg(QApplication::translate("ISettingFrame", "Confirm modification?"),
                             IMsgBox::MSG_YES_NO, appState().softwareName, pagetest::frame());
        });
    }

    // Every compiled-in icon draws something.
    void iconsDrawSomething()
    {
        QStringList empty;
        QDirIterator it(QStringLiteral(":/"), QDirIterator::Subdirectories);
        int count = 0;
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.endsWith(QLatin1String(".svg")) && !path.endsWith(QLatin1String(".png")))
                continue;
            ++count;
            // A file that can't be loaded gives a null image of height 0: the loops below don't
            // run and the icon is reported as empty. ARGB32 makes each pixel a QRgb, which the
            // scan line cast relies on.
            const QImage image
                = QIcon(path).pixmap(48, 48).toImage().convertToFormat(QImage::Format_ARGB32);
            bool drawn = false;
            // Only alpha counts, so one pixel that isn't fully transparent is enough, whatever its
            // colour, and ends both loops.
            for (int y = 0; y < image.height() && !drawn; ++y) {
                const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
                for (int x = 0; x < image.width() && !drawn; ++x)
                    drawn = qAlpha(line[x]) > 0;
            }
            if (!drawn)
                empty << path;
        }
        // Guards against a pass without any check: with no resources found, the list of empty
        // icons would be empty too.
        QVERIFY(count > 50);
        QVERIFY2(empty.isEmpty(), qPrintable(empty.join(QLatin1Char('\n'))));
    }

    void cleanupTestCase() { finish(); }
};

PAGETEST_MAIN(TestLooksGallery)

#include "tst_looksgallery.moc"
