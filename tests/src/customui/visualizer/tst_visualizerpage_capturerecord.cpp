// The Visualizer page on the real window: the capture record.

#include "visualizerpagetest.h"

// Runs one capture per data row and checks the record that captureData() returns. Each row sets
// colour mode, auto edging, watermark and view rotation through the page and the shared settings,
// then hands in a picture made here, so the frame size is not tied to the camera's. The settings
// must be in place before captureData() is called, and the test puts the shared ones back at its
// end.
class TestVisualizerPageCaptureRecord : public QObject
{
    Q_OBJECT
private slots:
    void init() { vpagetest::init(); }
    void cleanup() { vpagetest::cleanup(); }

    // The record: scales for 16:9 and 4:3 frames, rotation, watermark, the colour mode of the
    // camera settings, the border found while Auto edging is on.
    void captureRecord_data()
    {
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<bool>("watermark");
        QTest::addColumn<int>("colour");
        QTest::addColumn<bool>("edge");
        // clang-format off
        QTest::newRow("16:9")        << QSize(1920, 1080) << 0   << false << 0 << false;
        QTest::newRow("4:3 rotated") << QSize(1600, 1200) << 90  << false << 0 << false;
        QTest::newRow("watermark")   << QSize(1920, 1080) << 180 << true  << 0 << false;
        QTest::newRow("grey")        << QSize(1920, 1080) << 0   << false << int(COLOR_MODE_GREY) << false;
        QTest::newRow("edge")        << QSize(1920, 1080) << 0   << false << 0 << true;
        // clang-format on
    }
    void captureRecord()
    {
        QFETCH(QSize, frame);
        QFETCH(int, rotation);
        QFETCH(bool, watermark);
        QFETCH(int, colour);
        QFETCH(bool, edge);
        QVERIFY(vtest::openPage());
        IVisualizer *page = vtest::page();
        // The settings dialog's colour mode, chosen as the user does.
        pagetest::answerModal([colour](QWidget *dialog) {
            dialog->findChild<QButtonGroup *>()->button(colour)->click();
            // The colour counts from the click on, so closing by reject() keeps it: the "grey" row
            // still expects its mode in the record.
            static_cast<QDialog *>(dialog)->reject();
        });
        // Each row picks its colour, 0 included, so "edge" does not inherit the mode of "grey"
        // before it.
        page->button(0)->click();
        if (edge) {
            page->leftBar->button(IVisualizerLeftbar::AutoEdging)->click();
            // The border arrives some time after the click; capturing earlier could give 0 points
            // instead of 4.
            QTRY_VERIFY_WITH_TIMEOUT(!ICamera::instance()->autoEdgeData().isEmpty(), kHangMs);
        }
        IConfigureService::instance()->set(&ISettings::watermarkEnable, watermark);
        IConfigureService::instance()->set(&ISettings::watermarkContent, "Pallarix test");
        for (int r = 0; r < rotation; r += 90)
            page->board->rotatex(90);
        QImage picture(frame, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        const VisualizerData data = page->captureData(picture);
        // The scale is frame pixels per shown pixel, taken from the unrotated fit. On a 960x600
        // board, 1920x1080 fits as 960x540 and 1600x1200 as 800x600, both giving 2.0.
        const QSize fitted = frame.scaled(page->board->size(), Qt::KeepAspectRatio);
        // Rotation is only recorded: the image keeps its frame size in the 90 degree row too.
        QCOMPARE(data.image.size(), frame);
        QVERIFY(qAbs(data.scaleX - double(frame.width()) / fitted.width()) < 1e-9);
        QVERIFY(qAbs(data.scaleY - double(frame.height()) / fitted.height()) < 1e-9);
        QCOMPARE(data.rotation, rotation);
        QVERIFY(data.saveFile);
        QVERIFY(data.previewRect.isNull());
        QCOMPARE(data.autoEdge.points.size(), edge ? 4 : 0);
        // An angle of -1.0 marks a record without a border.
        QCOMPARE(data.autoEdge.angle == -1.0, !edge);
        QCOMPARE(data.colorMode, colour);
        // The text is set in every row, so the enable flag alone decides whether the record
        // carries it.
        QCOMPARE(data.watermark.text.isEmpty(), !watermark);
        QVERIFY(!data.overlay.isNull());
        QVERIFY(page->captureData(QImage()).image.isNull());
        IConfigureService::instance()->set(&ISettings::watermarkEnable, false);
        page->board->resetRotatex();
        page->ResetBoard();
    }
};

PAGETEST_MAIN(TestVisualizerPageCaptureRecord)

#include "tst_visualizerpage_capturerecord.moc"
