// The reading aid on the real Visualizer page: its mode and height cycles, the top clamp,
// the magnifier's place and picture (rotation 0 and 90, frozen preview) and its sizes at
// scale 1 and 2.

#include "toolstest.h"

#include "app/iappstate.h"
#include "customui/visualizer/ipresentationtools.h"
#include "shell/iapplication.h"

#include <QLabel>
#include <QPainter>

namespace {

IReadAssistFrame *aid()
{
    return vtest::page()->readAssistFrame;
}

void clickAid()
{
    vtest::page()->leftBar->button(IVisualizerLeftbar::ReadingAid)->click();
}

// Grey frame with a 60 x 40 marker centred on at: red top half, blue bottom half.
QImage markerFrame(QPoint at)
{
    QImage frame(1920, 1080, QImage::Format_RGB32);
    frame.fill(QColor(128, 128, 128));
    QPainter p(&frame);
    p.fillRect(QRect(at.x() - 30, at.y() - 20, 60, 20), Qt::red);
    p.fillRect(QRect(at.x() - 30, at.y(), 60, 20), Qt::blue);
    return frame;
}

// The frame painted alone over a transparent picture.
QImage paintedAlone(QWidget *w)
{
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

bool isRed(QRgb c)
{
    return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60;
}

bool isBlue(QRgb c)
{
    return qBlue(c) > 200 && qGreen(c) < 60 && qRed(c) < 60;
}

} // namespace

class TestReadAssist : public QObject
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
        vtest::page()->board->resetRotatex();
        vtest::page()->ResetBoard();
        if (aid()->magnifier())
            aid()->magnifier()->hide();
        QVERIFY(!aid()->isVisible());
        QCOMPARE(aid()->mode(), 0);
    }
    void cleanupTestCase() { vtest::leavePage(); }

    // Ruler, window, hidden, ruler; the button stays checked through both stages; the line
    // starts in the middle; right clicks cycle the band and the strip.
    void cycles()
    {
        IVisualizerLeftbar *bar = vtest::page()->leftBar;
        const QList<int> modes = { 1, 2, 0, 1 };
        for (int mode : modes) {
            clickAid();
            QCOMPARE(aid()->mode(), mode);
            QCOMPARE(aid()->isVisible(), mode != 0);
            QCOMPARE(bar->isChecked(IVisualizerLeftbar::ReadingAid), mode != 0);
            QCOMPARE(bar->isEnable(IVisualizerLeftbar::Spotlight), mode == 0);
            if (mode != 0) {
                QCOMPARE(aid()->lineY(), aid()->height() / 2);
                QCOMPARE(aid()->bandHeight(), mode == 1 ? 0 : 50);
            }
        }
        const QPoint middle(aid()->width() / 2, aid()->height() / 2);
        QList<int> bands;
        for (int i = 0; i < 5; ++i) {
            ttest::click(aid(), middle, Qt::RightButton);
            bands << aid()->bandHeight();
        }
        QCOMPARE(bands, QList<int>({ 90, 120, 150, 0, 90 }));
        clickAid();
        bands.clear();
        for (int i = 0; i < 4; ++i) {
            ttest::click(aid(), middle, Qt::RightButton);
            bands << aid()->bandHeight();
        }
        QCOMPARE(bands, QList<int>({ 65, 95, 50, 65 }));
    }

    // Moving above the strip's height keeps the strip at the top of the page.
    void topClamp()
    {
        clickAid();
        clickAid();
        QCOMPARE(aid()->mode(), 2);
        ttest::move(aid(), QPoint(aid()->width() / 2, 10));
        const QImage shot = paintedAlone(aid());
        QCOMPARE(aid()->lineY(), 50);
        const int x = aid()->width() / 2;
        QCOMPARE(qAlpha(shot.pixel(x, 25)), 0); // the strip shows the picture
        QCOMPARE(shot.pixel(x, 60), qRgb(0, 0, 0));
        QCOMPARE(shot.pixel(x, aid()->height() - 5), qRgb(0, 0, 0));
        ttest::move(aid(), QPoint(x, 400));
        QCOMPARE(paintedAlone(aid()).pixel(x, 25), qRgb(0, 0, 0));
        QCOMPARE(qAlpha(paintedAlone(aid()).pixel(x, 375)), 0);
        QVERIFY(ttest::saveGallery("readingwindow"));
    }

    // A left click in the ruler toggles the magnifier, placed below the pointer, above it
    // near the bottom, kept inside the page at the sides; the window stage hides it.
    void magnifierPlace()
    {
        clickAid();
        const int W = aid()->width(), H = aid()->height(), t = int(10 * IGSQUARERATE);
        const QPoint middle(W / 2, H / 2);
        ttest::click(aid(), middle);
        QLabel *label = aid()->magnifier();
        QVERIFY(label && label->isVisible());
        QVERIFY(aid()->isNeedZoom());
        const int lw = label->width(), lh = label->height();
        QCOMPARE(label->size(), QSize(int(200 * IGSQUARERATE), int(100 * IGSQUARERATE)) * 2);
        QCOMPARE(label->pos(), QPoint(W / 2 - lw / 2, H / 2 + t));
        ttest::move(aid(), QPoint(W / 3, H - 20));
        QCOMPARE(label->pos(), QPoint(W / 3 - lw / 2, H - 20 - t - lh));
        ttest::move(aid(), QPoint(100, 300));
        QCOMPARE(label->pos(), QPoint(0, 300 + t));
        ttest::move(aid(), QPoint(W - 50, 150));
        QCOMPARE(label->pos(), QPoint(W - lw, 150 + t));
        ttest::click(aid(), QPoint(W - 50, 150));
        QVERIFY(!label->isVisible());
        ttest::click(aid(), middle);
        QVERIFY(label->isVisible());
        clickAid();
        QCOMPARE(aid()->mode(), 2);
        QVERIFY(!label->isVisible());
        // A left click in the window stage shows no magnifier.
        ttest::click(aid(), middle);
        QVERIFY(!label->isVisible());
    }

    // The magnifier shows the picture under the pointer twice as large, 2:1 and the right way
    // up also on a board turned by 90 degrees; outside the picture it keeps what it showed.
    void zoomPicture_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::newRow("0") << 0;
        QTest::newRow("90") << 90;
    }
    void zoomPicture()
    {
        QFETCH(int, rotation);
        IVisualizer *page = vtest::page();
        IBoard *board = page->board;
        board->rotatex(rotation);
        clickAid();
        const QPoint marker(600, 400);
        // Where the marker's frame point lies on the page.
        const QSize shown = QSize(1920, 1080).scaled(board->size(), Qt::KeepAspectRatio);
        const QPointF scene(marker.x() * shown.width() / 1920.0,
                            marker.y() * shown.height() / 1080.0);
        const QPoint onPage = board->mapTo(page, board->mapFromScene(scene));
        ttest::click(aid(), onPage);
        QLabel *label = aid()->magnifier();
        QVERIFY(label && label->isVisible());
        aid()->setZoomPicture(markerFrame(marker));
        // Read before any event runs: a live frame that arrives meanwhile replaces the marker.
        const QImage shot = label->pixmap(Qt::ReturnByValue).toImage();
        if (rotation == 0)
            QVERIFY(ttest::saveGallery("ruler-magnifier"));
        QCOMPARE(shot.size(), label->size());
        QVERIFY(qAbs(shot.width() - 2 * shot.height()) <= 2); // 2:1 up to the scale's rounding
        const QPoint c(shot.width() / 2, shot.height() / 2);
        // The marker, 60 x 40 frame pixels, at the label's enlargement.
        const double k = shot.width() / (200.0 * IGSQUARERATE);
        if (rotation == 0) {
            QVERIFY(isRed(shot.pixel(c + QPoint(0, int(-10 * k)))));
            QVERIFY(isBlue(shot.pixel(c + QPoint(0, int(10 * k)))));
            QVERIFY(isRed(shot.pixel(c + QPoint(int(25 * k), int(-10 * k))))); // 60 wide
        } else {
            // Turned clockwise with the board: the frame's top is on the right.
            QVERIFY(isRed(shot.pixel(c + QPoint(int(10 * k), 0))));
            QVERIFY(isBlue(shot.pixel(c + QPoint(int(-10 * k), 0))));
            QVERIFY(isRed(shot.pixel(c + QPoint(int(10 * k), int(25 * k))))); // 60 high
        }
        // Outside the camera picture (left of the upright one) nothing changes.
        if (rotation == 90) {
            const qint64 key = label->pixmap(Qt::ReturnByValue).cacheKey();
            const QPoint outside(100, 300);
            QVERIFY(!board->videoEleGlobalBoundingRect().contains(aid()->mapToGlobal(outside)));
            ttest::move(aid(), outside);
            aid()->setZoomPicture(markerFrame(QPoint(0, 0)));
            QCOMPARE(label->pixmap(Qt::ReturnByValue).cacheKey(), key);
        }
    }

    // With the preview frozen, a move fills the magnifier from the camera's last frame.
    void frozen()
    {
        IVisualizerLeftbar *bar = vtest::page()->leftBar;
        clickAid();
        const QPoint middle(aid()->width() / 2, aid()->height() / 2);
        ttest::click(aid(), middle);
        bar->button(IVisualizerLeftbar::Freeze)->click();
        QVERIFY(bar->isChecked(IVisualizerLeftbar::Freeze));
        QImage black(1920, 1080, QImage::Format_RGB32);
        black.fill(Qt::black);
        aid()->setZoomPicture(black);
        QCOMPARE(aid()->magnifier()->pixmap(Qt::ReturnByValue).toImage().pixel(10, 10),
                 qRgb(0, 0, 0));
        ttest::move(aid(), middle + QPoint(40, 0));
        const QImage shot = aid()->magnifier()->pixmap(Qt::ReturnByValue).toImage();
        const QImage last = ICamera::instance()->captureImage(false);
        QVERIFY(!last.isNull());
        // The synthetic scene, not the black frame.
        int lit = 0;
        for (int y = 0; y < shot.height(); y += 10)
            for (int x = 0; x < shot.width(); x += 10)
                lit += qGray(shot.pixel(x, y)) > 40;
        QVERIFY2(lit > 50, qPrintable(QString::number(lit)));
    }

    // Label size and distance to the pointer follow the scale.
    void scaled_data()
    {
        QTest::addColumn<double>("scale");
        QTest::newRow("1") << 1.0;
        QTest::newRow("2") << 2.0;
    }
    void scaled()
    {
        QFETCH(double, scale);
        const double saved = IGSQUARERATE;
        IGSQUARERATE = scale;
        QWidget host;
        host.resize(1920, 1080);
        auto *frame = new IReadAssistFrame(pagetest::app(), &host);
        host.show();
        frame->setFrameVisible(true);
        QCOMPARE(frame->geometry(), host.rect());
        QTest::mouseMove(frame, QPoint(900, 300));
        QTest::mousePress(frame, Qt::LeftButton, {}, QPoint(900, 300));
        QTest::mouseRelease(frame, Qt::LeftButton, {}, QPoint(900, 300));
        IGSQUARERATE = saved;
        QVERIFY(frame->magnifier());
        QCOMPARE(frame->magnifier()->size(), QSize(400, 200) * scale);
        QCOMPARE(frame->magnifier()->pos(), QPoint(900 - int(200 * scale), 300 + int(10 * scale)));
    }
};

PAGETEST_MAIN(TestReadAssist)

#include "tst_readassist.moc"
