// The program as a user sees it: every page in its main states, its pop-ups and dialogs, the
// settings dialog, toasts and message boxes, grabbed from the X screen into
// build/gallery/looks-<scale>-<language>-<name>.png for review. Each picture is also checked
// for flaws a program can find: text cut off by its widget, text left in English in a Chinese
// session, a wrapped text that leaves one character alone on its last line, an empty box, a
// scroll bar without our style. Runs under Xvfb (xcb), once per scale and language
// (QT_SCALE_FACTOR, PAGETEST_LANGID).

#include "../../../testpath.h"
#include "../../testtime.h"
#include "../../widgetinspector.h"
#include "../pagetest.h"
#include "app/iappstate.h"
#include "service/iconfigureservice.h"

#include "board/iboard.h"
#include "customui/components/iedittitle.h"
#include "customui/components/iimglist.h"
#include "customui/components/irecordvideoframe.h"
#include "customui/components/isettingframe.h"
#include "customui/components/ismallcamera.h"
#include "customui/doccamera/ibarcodeframe.h"
#include "customui/doccamera/idoccamera.h"
#include "customui/document/ibackupframe.h"
#include "customui/document/idocument.h"
#include "customui/document/idocumenttopbar.h"
#include "customui/document/iocrframe.h"
#include "customui/document/ipdfframe.h"
#include "customui/scanner/iscanner.h"
#include "customui/visualizer/iboardtoolbar.h"
#include "customui/visualizer/icaptureframe.h"
#include "customui/visualizer/imagnifierframe.h"
#include "customui/visualizer/ireadassistframe.h"
#include "customui/visualizer/ispotlightwidget.h"
#include "customui/visualizer/ivisualizer.h"
#include "customui/visualizer/ivisualizerleftbar.h"
#include "kit/iglobals_ui.h"
#include "kit/iitoolbutton.h"
#include "kit/imsgbox.h"
#include "kit/itimemsgbox.h"
#include "pipeline/iimagetansformthread.h"
#include "shell/iapplication.h"
#include "shell/mainframe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyleOptionFrame>
#include <QTest>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>
#include <QXmlStreamReader>

#include <cmath>

namespace {

QString scaleName()
{
    const QByteArray s = qgetenv("QT_SCALE_FACTOR");
    return QStringLiteral("x") + (s.isEmpty() ? QStringLiteral("1") : QString::fromLatin1(s));
}

bool chinese()
{
    return qgetenv("PAGETEST_LANGID") == "2052";
}

// Source texts that have a Chinese translation different from themselves.
QSet<QString> translatedSources()
{
    QSet<QString> out;
    QFile file(testPathString("TRANSLATIONS_TS"));
    if (!file.open(QIODevice::ReadOnly))
        return out;
    QXmlStreamReader xml(&file);
    QString source;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            const QString t = xml.readElementText();
            if (!t.isEmpty() && t != source)
                out.insert(source);
        }
    }
    return out;
}

// A page on a desk, with text bars: the pictures the Document page lists.
void writePicture(const QString &path, const QColor &paper)
{
    QImage image(1200, 900, QImage::Format_RGB32);
    image.fill(QColor(70, 60, 50));
    QPainter p(&image);
    const QRect page(150, 60, 900, 780);
    p.fillRect(page, paper);
    p.fillRect(page.left() + 80, page.top() + 60, 500, 30, QColor(30, 30, 30));
    for (int y = page.top() + 140; y < page.bottom() - 60; y += 36)
        p.fillRect(page.left() + 80, y, 740 - (y % 5) * 40, 12, QColor(50, 50, 50));
    p.end();
    if (!image.save(path, "JPG", 85))
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

class TestLooksGallery : public QObject
{
    Q_OBJECT

    WidgetInspector m_inspector;
    QSet<QString> m_sources;
    int m_shots = 0;

    static void settle()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible())
                (void)QTest::qWaitForWindowExposed(w, 30000);
        }
        // Queued layouts and paints run, every window is painted now and flushed, and a round
        // trip to the X server returns once it has drawn them: the grab shows the state set
        // up, however loaded the machine.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible())
                w->repaint();
        }
        QGuiApplication::sync();
    }

    // Grabs the whole screen and checks every visible widget's text.
    void shot(const QString &name)
    {
        settle();
        const QString file
            = QStringLiteral("%1/looks-%2-%3-%4.png")
                  .arg(pagetest::galleryFolder(), scaleName(),
                       chinese() ? QStringLiteral("zh") : QStringLiteral("en"), name);
        QVERIFY2(pagetest::saveScreen(file), qPrintable(file));
        ++m_shots;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->isVisible())
                m_inspector.inspect(name, top);
        }
    }

    // Runs open() (which shows a modal dialog), shoots it and closes it.
    void modal(const QString &name, const std::function<void()> &open)
    {
        pagetest::answerModal([this, name](QWidget *dialog) {
            shot(name);
            if (auto *d = qobject_cast<QDialog *>(dialog))
                d->reject();
            else
                dialog->close();
        });
        open();
    }

    template<typename Page> void clickPageButton(Page *page, int id)
    {
        if (IIToolButton *b = page->button(id))
            b->click();
    }

private slots:
    void initTestCase()
    {
        m_sources = translatedSources();
        if (chinese()) {
            QVERIFY2(!m_sources.isEmpty(), testPath("TRANSLATIONS_TS"));
            m_inspector.setUntranslated(m_sources);
        }
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // The camera at a size that draws quickly, five frames a second (the pictures only wait
        // for frames); the pages open it when shown.
        pagetest::setCameras(
            { { QString::fromLatin1(pagetest::kDefaultGroup),
                QStringLiteral("name=Default\nmodes=\"MJPG 1920x1080@5, MJPG 1280x720@5\"\n") },
              { QStringLiteral("b"),
                QStringLiteral(
                    "name=Second\npid=0002\nscene=pattern\nmodes=\"MJPG 640x480@5\"\n") },
              // A book scanner for the Scanner page.
              { QStringLiteral("s"),
                QStringLiteral("name=Book Scanner\npid=0a01\nscanner=true\nlaser=true\n"
                               "modes=\"MJPG 1600x1200@5, MJPG 2592x1944@5\"\n") } });
        // Batch tools start without the backup question.
        IConfigureService::instance()->set(&ISettings::backupPhoto, 2);
    }

    void documentPage()
    {
        MainFrame *frame = pagetest::frame();
        // The window lists the photo folder 200 ms after it shows, emptying the list first: a
        // timer started now fires after that one.
        QTest::qWait(250);
        shot(QStringLiteral("document-empty"));
        // Outside the photo folder, which that listing reads.
        const QString folder = pagetest::home() + QStringLiteral("/import");
        QDir().mkpath(folder);
        const QColor papers[] = { Qt::white, QColor(250, 245, 225), QColor(235, 240, 250) };
        for (int i = 0; i < 3; ++i)
            writePicture(
                QStringLiteral("%1/IMG_%2.jpg").arg(folder).arg(i + 1, 4, 10, QLatin1Char('0')),
                papers[i]);
        frame->imageThread()->addDocumentImages(folder + '/');
        IDocument *document = frame->document();
        QTRY_COMPARE_WITH_TIMEOUT(document->imgList()->count(), 3, kHangMs);
        shot(QStringLiteral("document-list"));
        // The batch panel of each tool, on the whole list.
        document->imgList()->setSelectAll(true);
        for (int tool = 1; tool < 7; ++tool) {
            if (QAbstractButton *b = document->topBar()->button(tool))
                b->click();
            shot(QStringLiteral("document-tool%1").arg(tool));
        }
        // Print opens its preview at once.
        modal(QStringLiteral("document-tool7"), [document] {
            if (QAbstractButton *b = document->topBar()->button(7))
                b->click();
        });
        if (QAbstractButton *b = document->topBar()->button(0))
            b->click();
    }

    void documentDialogs()
    {
        IDocument *document = pagetest::frame()->document();
        modal(QStringLiteral("document-backup"), [document] { document->backupFrame()->exec(); });
        QStringList paths;
        for (const QStringList &entry : document->imgList()->getAllPath(false))
            paths << entry.value(0);
        QVERIFY(!paths.isEmpty());
        // The export dialog with the pictures listed, the first one selected.
        modal(QStringLiteral("document-ipdfframe"),
              [document, paths] { document->pdfFrame()->setImages(paths, 0); });
        document->ocrFrame()->show();
        shot(QStringLiteral("document-iocrframe"));
        document->ocrFrame()->hide();
    }

    void visualizerPage()
    {
        pagetest::switchPage(IBaseFrame::VISUALIZER);
        QVERIFY(pagetest::waitForFrames(3, kHangMs));
        IVisualizer *page = pagetest::frame()->visualizer();
        shot(QStringLiteral("visualizer"));
        // Strokes on the board.
        page->leftBar->button(IVisualizerLeftbar::Annotations)->click();
        shot(QStringLiteral("visualizer-annotations"));
        // The pencil, then a stroke across the page.
        page->boardToolBar->button(2)->click();
        QWidget *view = page->board->viewport();
        const QPoint a(view->width() / 3, view->height() / 3);
        QTest::mousePress(view, Qt::LeftButton, {}, a);
        for (int i = 1; i <= 20; ++i) {
            // Sent to the view rather than moved on the X server, which merges moves that
            // queue up: the same zigzag in every run.
            const QPoint p = a + QPoint(i * 20, (i % 5) * 12);
            QMouseEvent move(QEvent::MouseMove, p, view->mapToGlobal(p), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view, &move);
        }
        QTest::mouseRelease(view, Qt::LeftButton, {}, a + QPoint(400, 0));
        shot(QStringLiteral("visualizer-strokes"));
        // Back to the page's left bar, as its back button does: the tools are picked there.
        page->boardToolBar->button(0)->click();
        QVERIFY(page->leftBar->isVisible());
        for (int id : { IVisualizerLeftbar::SecondaryCamera, IVisualizerLeftbar::Spotlight,
                        IVisualizerLeftbar::Magnifier, IVisualizerLeftbar::Comparison,
                        IVisualizerLeftbar::ReadingAid }) {
            IIToolButton *b = page->leftBar->button(id);
            b->click();
            // The second camera's window shows its picture.
            if (id == IVisualizerLeftbar::SecondaryCamera) {
                QVERIFY(page->smallCamera && page->smallCamera->isVisible());
                QLabel *picture = page->smallCamera->picture();
                QTRY_VERIFY_WITH_TIMEOUT(!picture->pixmap(Qt::ReturnByValue).isNull(), kHangMs);
            }
            // The magnifier shows what lies under the pointer once it moves.
            if (id == IVisualizerLeftbar::Magnifier) {
                QTest::mouseMove(view, view->rect().center());
                QTest::mouseMove(view, view->rect().center() + QPoint(10, 10));
            }
            // The ruler follows the pointer.
            if (id == IVisualizerLeftbar::ReadingAid) {
                IReadAssistFrame *aid = page->readAssistFrame;
                QVERIFY(aid->isVisible() && aid->mode() == 1);
                const QPoint middle = aid->rect().center();
                QTest::mouseMove(aid, middle - QPoint(0, 10));
                QTest::mouseMove(aid, middle);
                QTRY_COMPARE_WITH_TIMEOUT(aid->lineY(), middle.y(), kHangMs);
            }
            shot(QStringLiteral("visualizer-tool%1").arg(id));
            if (b->isChecked())
                b->click();
            // Each tool put away before the next picture, as its own close button does.
            if (id == IVisualizerLeftbar::SecondaryCamera && page->smallCamera
                && page->smallCamera->isActive())
                page->smallCamera->stopSmallCamera();
            if (id == IVisualizerLeftbar::Spotlight && page->spotlightWidget->isVisible())
                page->spotlightWidget->closeButton()->click();
            if (id == IVisualizerLeftbar::Magnifier && page->magnifierFrame->isVisible())
                page->magnifierFrame->setFrameVisible(false);
            // The reading aid goes ruler, reading window, away with each click of its button.
            if (id == IVisualizerLeftbar::ReadingAid && page->readAssistFrame->isVisible())
                b->click();
            QVERIFY2(!b->isChecked(),
                     qPrintable(QStringLiteral("tool %1 is still checked").arg(id)));
        }
        page->hideFrames(-1, -1);
        // The pointer off the page's middle, where the dialogs open: no control shows hovered.
        QTest::mouseMove(pagetest::frame(), QPoint(1, 1));
    }

    void visualizerDialogs()
    {
        IVisualizer *page = pagetest::frame()->visualizer();
        clickPageButton(page, 2);
        shot(QStringLiteral("visualizer-capturemodes"));
        if (page->popupBar) {
            page->popupBar->setCaptureMode(IVisualizerPopupbar::PartialCapture);
            page->hideFrames(-1, -1);
            clickPageButton(page, 1);
            shot(QStringLiteral("visualizer-partialcapture"));
            if (page->captureFrame)
                page->captureFrame->setFrameVisible(false);
            page->popupBar->setCaptureMode(IVisualizerPopupbar::Default);
        }
        modal(QStringLiteral("visualizer-camerasettings"), [page] { page->button(0)->click(); });
        modal(QStringLiteral("visualizer-recordend"), [page] {
            if (!page->recordVideoFrame)
                page->recordVideoFrame = new IRecordVideoFrame(pagetest::app(), page);
            page->recordVideoFrame->setFrameVisible(QStringLiteral("00:36"));
        });
    }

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
            const QImage image
                = QIcon(path).pixmap(48, 48).toImage().convertToFormat(QImage::Format_ARGB32);
            bool drawn = false;
            for (int y = 0; y < image.height() && !drawn; ++y) {
                const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
                for (int x = 0; x < image.width() && !drawn; ++x)
                    drawn = qAlpha(line[x]) > 0;
            }
            if (!drawn)
                empty << path;
        }
        QVERIFY(count > 50);
        QVERIFY2(empty.isEmpty(), qPrintable(empty.join(QLatin1Char('\n'))));
    }

    void cleanupTestCase()
    {
        qInfo("%d pictures in %s", m_shots, qPrintable(pagetest::galleryFolder()));
        QVERIFY2(m_inspector.flaws().isEmpty(),
                 qPrintable(QLatin1Char('\n') + m_inspector.flaws().join(QLatin1Char('\n'))));
    }
};

PAGETEST_MAIN(TestLooksGallery)

#include "tst_looksgallery.moc"
