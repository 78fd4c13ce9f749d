// Select preview on the real Visualizer page: crops at every quarter turn equal turning the
// frame, copying and turning back; reversed drags, drags past the edge, clicks; the page's
// other controls while it is shown, also during a time-lapse.

#include "../../testtime.h"
#include "app/iappstate.h"
#include "toolstest.h"

#include "customui/visualizer/ipresentationtools.h"
#include "customui/visualizer/itimelapseframe.h"
#include "kit/framelesswidget.h"

#include <QDialog>
#include <QRandomGenerator>
#include <QToolButton>

namespace {

ISelectPreviewWidget *overlay()
{
    return vtest::page()->selectPreviewWidget;
}

void toggleOverlay()
{
    vtest::page()->leftBar->button(IVisualizerLeftbar::SelectPreview)->click();
}

QImage noiseFrame()
{
    QImage frame(1920, 1080, QImage::Format_RGB32);
    QRandomGenerator random(36);
    for (int y = 0; y < frame.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(frame.scanLine(y));
        for (int x = 0; x < frame.width(); ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    return frame;
}

// The crop as the steps go: the selection in camera pixels, the frame turned by the board's
// rotation, copied, and turned back.
QImage threeSteps(const QImage &frame, QRect selection)
{
    IBoard *board = vtest::page()->board;
    const QSize resolution = appState().camera.resolution.size;
    const QSize shown
        = resolution.scaled(QSize(board->width(), board->height()), Qt::KeepAspectRatio);
    const double vx = double(resolution.width()) / shown.width();
    const double vy = double(resolution.height()) / shown.height();
    selection = selection.normalized();
    const QRect crop(selection.left() < 0 ? 0 : int(selection.left() * vx),
                     selection.top() < 0 ? 0 : int(selection.top() * vy),
                     int(vx * selection.width()), int(vy * selection.height()));
    const int r = board->rotateValue();
    if (r == 0)
        return frame.copy(crop);
    return frame.transformed(QTransform().rotate(r), Qt::FastTransformation)
        .copy(crop)
        .transformed(QTransform().rotate(-r), Qt::FastTransformation);
}

// The overlay's visible part on the page, less a margin.
QRect visibleArea()
{
    const QRect onPage = overlay()->geometry().intersected(vtest::page()->rect());
    return QRect(overlay()->mapFromParent(onPage.topLeft()), onPage.size())
        .adjusted(80, 80, -80, -80);
}

} // namespace

class TestSelectPreview : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A third of the default rates: the tools only wait for frames.
        pagetest::setCameras({ { pagetest::kDefaultGroup, pagetest::kSlowCamera } });
        appState().camera.resolution.size = QSize(1920, 1080);
        QVERIFY(vtest::openPage());
    }
    void cleanup()
    {
        IVisualizer *page = vtest::page();
        if (overlay()->isVisible())
            toggleOverlay();
        page->board->resetRotatex();
        QVERIFY(!overlay()->isVisible());
        // The overlay takes the picture's place when shown: wait until the board holds a
        // whole frame again, not the last crop.
        QTRY_COMPARE_WITH_TIMEOUT(page->board->videoImageSize().toSize(), QSize(1920, 1080),
                                  kHangMs);
    }
    void cleanupTestCase() { vtest::leavePage(); }

    // At each quarter turn, dragged forwards and reversed: the crop is pixel for pixel the
    // three steps, the same either way.
    void crops_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QRectF>("drag"); // fractions of the visible overlay
        for (int r : { 0, 90, 180, 270 }) {
            const QByteArray n = QByteArray::number(r);
            QTest::newRow(n + " middle") << r << QRectF(0.2, 0.25, 0.5, 0.4);
            QTest::newRow(n + " corner") << r << QRectF(0.0, 0.0, 0.3, 0.7);
            QTest::newRow(n + " thin") << r << QRectF(0.6, 0.1, 0.02, 0.8);
        }
    }
    void crops()
    {
        QFETCH(int, rotation);
        QFETCH(QRectF, drag);
        vtest::page()->board->rotatex(rotation);
        toggleOverlay();
        QVERIFY(overlay()->isVisible());
        const QRect area = visibleArea();
        const QPoint a(area.left() + int(drag.left() * area.width()),
                       area.top() + int(drag.top() * area.height()));
        const QPoint b(area.left() + int(drag.right() * area.width()),
                       area.top() + int(drag.bottom() * area.height()));
        const QImage frame = noiseFrame();
        QImage forwards;
        for (bool reversed : { false, true }) {
            ttest::drag(overlay(), reversed ? b : a, reversed ? a : b);
            QVERIFY2(overlay()->isPreviewing(),
                     qPrintable(QString("%1 %2,%3 %4x%5 overlay %6,%7 %8x%9")
                                    .arg(reversed)
                                    .arg(overlay()->selection().x())
                                    .arg(overlay()->selection().y())
                                    .arg(overlay()->selection().width())
                                    .arg(overlay()->selection().height())
                                    .arg(overlay()->x())
                                    .arg(overlay()->y())
                                    .arg(overlay()->width())
                                    .arg(overlay()->height())));
            const QRect selection = overlay()->selection();
            const QImage crop = overlay()->doSelectPreview(frame);
            QVERIFY(!crop.isNull());
            QCOMPARE(crop, threeSteps(frame, selection));
            if (reversed)
                QCOMPARE(crop, forwards);
            forwards = crop;
            ttest::click(overlay(), a); // ends the preview
            QVERIFY(!overlay()->isPreviewing());
        }
    }

    // Crops that reach past the frame fill alike in both ways, at every quarter turn.
    void cropPastFrame_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QRect>("rect");
        for (int r : { 0, 90, 180, 270 }) {
            const QByteArray n = QByteArray::number(r);
            QTest::newRow(n + " right") << r << QRect(1500, 200, 700, 300);
            QTest::newRow(n + " below") << r << QRect(100, 900, 300, 500);
            QTest::newRow(n + " outside") << r << QRect(2500, 1500, 40, 30);
        }
    }
    void cropPastFrame()
    {
        QFETCH(int, rotation);
        QFETCH(QRect, rect);
        const QImage frame = noiseFrame();
        const QImage turned
            = frame.transformed(QTransform().rotate(rotation), Qt::FastTransformation);
        const QImage expected
            = turned.copy(rect).transformed(QTransform().rotate(-rotation), Qt::FastTransformation);
        QCOMPARE(ISelectPreviewWidget::cropRotated(frame, rect, rotation), expected);
    }

    // Past the overlay's edge the selection keeps its last point inside.
    void dragPastEdge()
    {
        toggleOverlay();
        const QRect area = visibleArea();
        const QPoint a = area.center();
        const QPoint inside(area.right() + 40, area.top() - 40);
        ttest::press(overlay(), a);
        ttest::move(overlay(), inside);
        ttest::move(overlay(), QPoint(overlay()->width() + 300, -400));
        ttest::release(overlay(), QPoint(overlay()->width() + 300, -400));
        QVERIFY(overlay()->isPreviewing());
        // Frames that arrive while previewing store the selection normalised.
        QCOMPARE(overlay()->selection().normalized(), QRect(a, inside).normalized());
    }

    // A click, or a drag along one row or column, starts no preview; while previewing a
    // click ends it and the next drag selects anew.
    void clicks()
    {
        toggleOverlay();
        const QRect area = visibleArea();
        const QImage frame = noiseFrame();
        ttest::click(overlay(), area.center());
        QVERIFY(!overlay()->isPreviewing());
        QCOMPARE(overlay()->doSelectPreview(frame).cacheKey(), frame.cacheKey());
        ttest::drag(overlay(), area.center(), area.center() + QPoint(200, 0));
        QVERIFY(!overlay()->isPreviewing());
        ttest::drag(overlay(), area.center(), area.center() + QPoint(0, 150));
        QVERIFY(!overlay()->isPreviewing());
        ttest::drag(overlay(), area.center(), area.center() + QPoint(200, 150));
        QVERIFY(overlay()->isPreviewing());
        ttest::click(overlay(), area.topLeft());
        QVERIFY(!overlay()->isPreviewing());
        QVERIFY(overlay()->selection().isNull());
        ttest::drag(overlay(), area.topLeft(), area.topLeft() + QPoint(100, 80));
        QVERIFY(overlay()->isPreviewing());
        QCOMPARE(overlay()->selection(), QRect(area.topLeft(), area.topLeft() + QPoint(100, 80)));
    }

    // The board shows the crop of each camera frame while previewing.
    void boardShowsCrop()
    {
        toggleOverlay();
        const QRect area = visibleArea();
        ttest::drag(overlay(), area.topLeft(), area.topLeft() + QPoint(400, 300));
        QVERIFY(overlay()->isPreviewing());
        const QSize crop = overlay()->doSelectPreview(noiseFrame()).size();
        QTRY_COMPARE_WITH_TIMEOUT(vtest::page()->board->videoImageSize().toSize(), crop, kHangMs);
        QVERIFY(ttest::saveGallery("selectpreview"));
        toggleOverlay();
        QTRY_COMPARE_WITH_TIMEOUT(vtest::page()->board->videoImageSize().toSize(),
                                  QSize(1920, 1080), kHangMs);
    }

    // Shown: the left bar off but its own button, settings off, no border resizing. Hidden:
    // all back, except what a running time-lapse keeps off.
    void controls_data()
    {
        QTest::addColumn<bool>("timelapse");
        QTest::newRow("plain") << false;
        QTest::newRow("time-lapse") << true;
    }
    void controls()
    {
        QFETCH(bool, timelapse);
        IVisualizer *page = vtest::page();
        if (timelapse) {
            pagetest::answerModal([](QWidget *dialog) {
                static_cast<ITimelapseFrame *>(dialog)->timeButton(10)->click();
            });
            page->button(3)->click();
            QVERIFY(page->imgList->isTimelapse());
        }
        toggleOverlay();
        const QList<QToolButton *> tools = page->leftBar->findChildren<QToolButton *>();
        for (QToolButton *tool : tools)
            QCOMPARE(tool->isEnabled(), tool->objectName() == "SelectPreview");
        QVERIFY(!page->isEnable(0));
        QVERIFY(!FramelessWidget::instance()->hasResizeEnable());
        toggleOverlay();
        QVERIFY(FramelessWidget::instance()->hasResizeEnable());
        QCOMPARE(page->isEnable(0), !timelapse);
        QCOMPARE(page->leftBar->isEnable(IVisualizerLeftbar::Rotate), !timelapse);
        QVERIFY(page->leftBar->isEnable(IVisualizerLeftbar::Magnifier));
        if (timelapse) {
            pagetest::answerModal(
                [](QWidget *dialog) { static_cast<QDialog *>(dialog)->reject(); });
            page->button(7)->click();
            QTRY_VERIFY_WITH_TIMEOUT(!page->imgList->isTimelapse(), kHangMs);
        }
    }
};

PAGETEST_MAIN(TestSelectPreview)

#include "tst_selectpreview.moc"
