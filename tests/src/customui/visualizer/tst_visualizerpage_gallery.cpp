// The Visualizer page on the real window: its states grabbed into the gallery.

#include "visualizerpagetest.h"

class TestVisualizerPageGallery : public QObject
{
    Q_OBJECT
private slots:
    void init() { vpagetest::init(); }
    void cleanup() { vpagetest::cleanup(); }

    // build/gallery/visualizer-<name>.png at scale 1 and @2x at scale 2.
    void gallery()
    {
        // zlib's fastest level (quality 80): review shots, most of this test's time at the default.
        auto save = [](QWidget *w, const QString &name) {
            const QString base = pagetest::galleryFolder() + "/visualizer-" + name;
            QVERIFY(w->grab().save(base + ".png", "PNG", 80));
            QPixmap twice(w->size() * 2);
            twice.setDevicePixelRatio(2);
            twice.fill(Qt::black);
            w->render(&twice);
            QVERIFY(twice.save(base + "@2x.png", "PNG", 80));
        };
        QWidget *window = pagetest::frame();
        QVERIFY(vtest::openPage());
        IVisualizer *page = vtest::page();
        save(window, "live");
        page->button(2)->click();
        save(window, "popup");
        page->popupBar->setCaptureMode(IVisualizerPopupbar::PartialCapture);
        page->button(2)->click();
        page->button(1)->click();
        save(window, "partial");
        page->captureFrame->setFrameVisible(false);
        page->popupBar->setCaptureMode(IVisualizerPopupbar::ContinuousCapture);
        pagetest::answerModal([](QWidget *dialog) {
            auto *settings = static_cast<IContinuousCameraSettingFrame *>(dialog);
            settings->countBox()->setText("99");
            settings->intervalBox()->setText("5");
            settings->accept();
        });
        page->button(1)->click();
        save(window, "timed");
        // The end-of-series dialog, when the series took a picture, and the chooser.
        auto answer = [&](QWidget *dialog) {
            if (qobject_cast<ITimelapseFrame *>(dialog))
                save(dialog, "chooser");
            static_cast<QDialog *>(dialog)->reject();
        };
        pagetest::answerModal(answer);
        page->button(7)->click();
        page->popupBar->setCaptureMode(IVisualizerPopupbar::Default);
        pagetest::answerModal(answer);
        page->button(3)->click();
        vtest::leavePage();
        pagetest::setCameras({});
        pagetest::switchPage(IBaseFrame::VISUALIZER);
        save(window, "nocamera");
    }
};

PAGETEST_MAIN(TestVisualizerPageGallery)

#include "tst_visualizerpage_gallery.moc"
