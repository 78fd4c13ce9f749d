// The Visualizer page on the real window: the capture record's preview rectangle.

#include "visualizerpagetest.h"

// Turns the view, selects all of it or its top-left quarter in partial-capture mode, and checks
// that captureData() maps the selection back to unrotated frame pixels. The selection is made in
// the capture frame's own coordinates, so the rotation has to be undone on the way to the record.
class TestVisualizerPagePreviewRect : public QObject
{
    Q_OBJECT
private slots:
    void init() { vpagetest::init(); }
    void cleanup() { vpagetest::cleanup(); }

    // The partial-capture selection in frame pixels, whatever the view rotation.
    void previewRect_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<bool>("quarter"); // the top-left quarter as the view shows it
        QTest::addColumn<QRect>("expected");
        const QSize f(1920, 1080);
        // With the view turned 90 degrees clockwise, its top-left corner shows the frame's
        // bottom-left, so the quarter starts at (0, 540). At 180 it is the bottom-right, (960,
        // 540), and at 270 the top-right, (960, 0). The size stays 960x540 in frame pixels.
        for (int r : { 0, 90, 180, 270 }) {
            QTest::addRow("full %d", r) << r << false << QRect(QPoint(0, 0), f);
            const QPoint corner = r == 0 ? QPoint(0, 0)
                : r == 90                ? QPoint(0, 540)
                : r == 180               ? QPoint(960, 540)
                                         : QPoint(960, 0);
            QTest::addRow("quarter %d", r) << r << true << QRect(corner, f / 2);
        }
    }
    void previewRect()
    {
        QFETCH(int, rotation);
        QFETCH(bool, quarter);
        QFETCH(QRect, expected);
        QVERIFY(vtest::openPage());
        IVisualizer *page = vtest::page();
        for (int r = 0; r < rotation; r += 90)
            page->board->rotatex(90);
        page->button(2)->click();
        // The mode has to be chosen before button 1 is clicked: in this mode that click brings up
        // the selection frame.
        page->popupBar->setCaptureMode(IVisualizerPopupbar::PartialCapture);
        page->button(2)->click();
        page->button(1)->click();
        ICaptureFrame *frame = page->captureFrame;
        QVERIFY(frame && frame->isVisible());
        QRect sel = frame->rect();
        if (quarter)
            sel = QRect(0, 0, frame->width() / 2, frame->height() / 2);
        frame->setSelectRect(sel);
        // Left unfilled, as only the picture's size matters to the rectangle.
        QImage picture(QSize(1920, 1080), QImage::Format_RGB32);
        const VisualizerData data = page->captureData(picture);
        // Taking the record also ends the selection: the frame is hidden and the title bar usable
        // again.
        QVERIFY(!frame->isVisible());
        QVERIFY(pagetest::frame()->title()->isEnabled());
        const QRect got = data.previewRect;
        // Frame pixels allowed per edge. The selection is in whole view pixels, and in a view 960
        // wide each one covers 2 frame pixels.
        const int tol = 6;
        QVERIFY2(qAbs(got.left() - expected.left()) <= tol
                     && qAbs(got.top() - expected.top()) <= tol
                     && qAbs(got.right() - expected.right()) <= tol
                     && qAbs(got.bottom() - expected.bottom()) <= tol,
                 qPrintable(QString("%1,%2 %3x%4")
                                .arg(got.x())
                                .arg(got.y())
                                .arg(got.width())
                                .arg(got.height())));
        page->popupBar->setCaptureMode(IVisualizerPopupbar::Default);
        page->board->resetRotatex();
    }
};

PAGETEST_MAIN(TestVisualizerPagePreviewRect)

#include "tst_visualizerpage_previewrect.moc"
