// The magnifier on the real Visualizer page under an X server (Xvfb, xcb): a painted pattern
// shown twice as large, and no more grabbing once it is hidden by the left-bar button, its
// close button or an unplug (whose accept() hides it behind the page's back).

#include "../../testtime.h"
#include "../visualizer/visualizertest.h"

#include "customui/visualizer/imagnifierframe.h"
#include "shell/iapplication.h"

#include <QLabel>
#include <QPainter>
#include <QScreen>

namespace {

constexpr int kCell = 10;

QColor cellColour(int cx, int cy)
{
    return QColor((cx * 47 + 20) % 256, (cy * 71 + 40) % 256, ((cx + 2 * cy) * 29 + 60) % 256);
}

// A window of kCell-pixel squares, each of its own colour.
class Pattern : public QWidget
{
public:
    Pattern()
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        for (int cy = 0; cy * kCell < height(); ++cy)
            for (int cx = 0; cx * kCell < width(); ++cx)
                p.fillRect(cx * kCell, cy * kCell, kCell, kCell, cellColour(cx, cy));
    }
};

IMagnifierFrame *magnifier()
{
    return vtest::page()->magnifierFrame;
}

void moveTo(QPoint global)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(0, 0), QPointF(global), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    emit pagetest::app()->sgGMouseMoveEvent(&move);
}

qint64 shownKey()
{
    return magnifier()->pictureLabel()->pixmap(Qt::ReturnByValue).cacheKey();
}

// After hiding: a move leaves the picture as it was, and no connection is left to remove.
bool followsNothing()
{
    const qint64 before = shownKey();
    moveTo(QPoint(500, 500));
    moveTo(QPoint(1500, 300));
    return shownKey() == before
        && !QObject::disconnect(pagetest::app(), &IApplication::sgGMouseMoveEvent, magnifier(),
                                &IMagnifierFrame::slGMouseMoveEvent);
}

} // namespace

class TestMagnifier : public QObject
{
    Q_OBJECT
    Pattern m_pattern;

    void toggle() { vtest::page()->leftBar->button(IVisualizerLeftbar::Magnifier)->click(); }
    void show()
    {
        if (!magnifier()->isVisible())
            toggle();
        QVERIFY(magnifier()->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(magnifier()));
    }

    // Whether the label shows the pattern around global twice as large, sampled at the
    // centre of every whole cell in the grab.
    bool showsPatternAt(QPoint global, QString *why)
    {
        moveTo(global);
        const QPixmap pixmap = magnifier()->pictureLabel()->pixmap(Qt::ReturnByValue);
        const QImage shown = pixmap.toImage();
        const QSize label = magnifier()->pictureLabel()->size();
        // At scale 2 the picture has twice the pixels, drawn at the label's size.
        const int dpr = int(pagetest::frame()->devicePixelRatioF());
        if (shown.size() != label * dpr || pixmap.devicePixelRatio() != dpr) {
            *why = QString("picture %1x%2").arg(shown.width()).arg(shown.height());
            return false;
        }
        const int w = qRound(label.width() * 0.5), h = qRound(label.height() * 0.5);
        const QPoint grabOrigin = global - QPoint(w / 2, h / 2);
        const QPoint patternOrigin = m_pattern.geometry().topLeft();
        int checked = 0;
        for (int sy = grabOrigin.y() + 2; sy < grabOrigin.y() + h - 2; ++sy) {
            for (int sx = grabOrigin.x() + 2; sx < grabOrigin.x() + w - 2; ++sx) {
                const QPoint in = QPoint(sx, sy) - patternOrigin;
                if (in.x() % kCell != kCell / 2 || in.y() % kCell != kCell / 2)
                    continue;
                const QColor want = cellColour(in.x() / kCell, in.y() / kCell);
                const QPoint at = (QPoint(sx, sy) - grabOrigin) * 2 * dpr;
                const QColor got = shown.pixelColor(at);
                if (qAbs(got.red() - want.red()) > 3 || qAbs(got.green() - want.green()) > 3
                    || qAbs(got.blue() - want.blue()) > 3) {
                    *why = QString("at %1,%2: %3, want %4")
                               .arg(at.x())
                               .arg(at.y())
                               .arg(got.name(), want.name());
                    return false;
                }
                ++checked;
            }
        }
        *why = QString("%1 cells").arg(checked);
        return checked > 200;
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
        // Scale 2 runs on a 3840x2160 screen: 1920x1080 device independent pixels.
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1920, 1080));
        pagetest::setCameras({ { pagetest::kDefaultGroup, pagetest::kSlowCamera } });
        QVERIFY(vtest::openPage());
        m_pattern.setGeometry(300, 560, 400, 300);
        m_pattern.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_pattern));
    }

    // Shown at the right of an area as wide as the page, below the top of the screen; the
    // pattern under the pointer twice as large, also over the magnifier itself.
    void enlargesTwice()
    {
        show();
        const QRect available = magnifier()->screen()->availableGeometry();
        QCOMPARE(magnifier()->pos(),
                 QPoint(available.left() + vtest::page()->width() - magnifier()->width(),
                        int(available.top() + 40 * IGSQUARERATE)));
        QString why;
        const QPoint centre = m_pattern.geometry().center();
        QTRY_VERIFY2_WITH_TIMEOUT(showsPatternAt(centre, &why), qPrintable(why), kHangMs);
        QVERIFY2(showsPatternAt(centre + QPoint(37, -21), &why), qPrintable(why));
        magnifier()->repaint();
        QVERIFY(pagetest::saveScreen(
            pagetest::galleryFolder() + "/visualizer-tools-magnifier"
            + (pagetest::frame()->devicePixelRatioF() > 1.5 ? "@2x.png" : ".png")));
        // Over the magnifier: it keeps refreshing.
        const qint64 before = shownKey();
        moveTo(magnifier()->geometry().center());
        QVERIFY(shownKey() != before);
    }

    // Two clicks of the left-bar button: shown, then hidden, and moves grab nothing. Showing
    // twice still connects once.
    void toggledTwice()
    {
        show();
        toggle();
        QVERIFY(!magnifier()->isVisible());
        QVERIFY(followsNothing());
        magnifier()->setFrameVisible(true);
        magnifier()->setFrameVisible(true);
        magnifier()->setFrameVisible(false);
        QVERIFY(followsNothing());
    }

    void closeButton()
    {
        show();
        const double s = IGSQUARERATE;
        const int c = int(20 * s);
        const QPoint button(int(magnifier()->width() - 16 * s - c / 2.0), int(20 * s));
        QTest::mouseClick(magnifier()->windowHandle(), Qt::LeftButton, Qt::NoModifier, button);
        QTRY_VERIFY_WITH_TIMEOUT(!magnifier()->isVisible(), kHangMs);
        QVERIFY(followsNothing());
        // The left-bar button shows it again, following.
        show();
        QString why;
        QTRY_VERIFY2_WITH_TIMEOUT(showsPatternAt(m_pattern.geometry().center(), &why),
                                  qPrintable(why), kHangMs);
    }

    // The unplug closes the page's dialogs with accept(): hidden, and following nothing.
    void unplug()
    {
        show();
        pagetest::unplug(pagetest::kDefaultGroup);
        QVERIFY(!magnifier()->isVisible());
        QVERIFY(followsNothing());
        pagetest::plug(pagetest::kDefaultGroup, pagetest::kSlowCamera);
    }
};

PAGETEST_MAIN(TestMagnifier)
#include "tst_magnifier.moc"
