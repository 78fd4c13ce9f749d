// The program as a user sees it, its Document and Visualizer pages: each in its main states,
// its pop-ups and dialogs, grabbed and checked (looksgallerytest.h).

#include "looksgallerytest.h"

using namespace looksgallerytest;

class TestLooksGalleryDocVis : public LooksGallery
{
    Q_OBJECT
private slots:
    void initTestCase() { begin(); }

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

    void cleanupTestCase() { finish(); }
};

PAGETEST_MAIN(TestLooksGalleryDocVis)

#include "tst_looksgallery_docvis.moc"
