// The comparison pane on the real Visualizer page: the strip's last selected picture, closing,
// zoom limits, drag beside and on the picture, double click, import through the chooser seam,
// a picture whose header claims 20000x20000, keys kept by the pane, resize.

#include "../visualizer/visualizertest.h"

#include "app/iappstate.h"
#include "customui/visualizer/icomparewidget.h"

#include <QBuffer>
#include <QCursor>
#include <QFile>
#include <QGestureEvent>
#include <QImageReader>
#include <QPainter>
#include <QPinchGesture>
#include <QScopeGuard>
#include <QWheelEvent>

#include <cmath>

namespace {

ICompareWidget *pane()
{
    return vtest::page()->compareWidget;
}

// A photo-like picture: a shaded desk with a page and a red marker, 2:1 unless told otherwise.
QString writePicture(const QString &folder, const QString &name, QSize size, QColor marker)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient desk(0, 0, size.width(), size.height());
    desk.setColorAt(0, QColor(70, 60, 50));
    desk.setColorAt(1, QColor(30, 25, 20));
    p.fillRect(image.rect(), desk);
    p.setBrush(QColor(235, 232, 225));
    p.drawPolygon(QPolygon({ QPoint(size.width() / 8, size.height() / 10),
                             QPoint(size.width() * 7 / 8, size.height() / 8),
                             QPoint(size.width() * 6 / 7, size.height() * 9 / 10),
                             QPoint(size.width() / 7, size.height() * 8 / 9) }));
    p.fillRect(QRect(size.width() / 2 - 20, size.height() / 2 - 20, 40, 40), marker);
    p.end();
    const QString path = folder + QLatin1Char('/') + name;
    if (!image.save(path, "JPG", 90))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A real 8x8 PNG whose header (with a valid checksum) claims width x height.
QString writeForgedPng(const QString &path, quint32 width, quint32 height)
{
    QImage small(8, 8, QImage::Format_RGB32);
    small.fill(Qt::gray);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "PNG");
    // Signature (8), IHDR length (4), "IHDR" (4), width (4), height (4), ..., CRC after 13 bytes.
    auto put = [&png](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = char((v >> (24 - 8 * i)) & 0xff);
    };
    put(16, width);
    put(20, height);
    put(29, crc32(png.mid(12, 17)));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QWidget *view()
{
    return pane()->viewport();
}

// The picture's rectangle on the pane, in viewport pixels.
QRectF shownRect()
{
    ICompareWidget *w = pane();
    return QRectF(QPointF(w->mapFromScene(QPointF(0, 0))),
                  w->item()->boundingRect().size() * w->zoom());
}

void sendMouse(QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    QCursor::setPos(view()->mapToGlobal(at));
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton
        : type == QEvent::MouseMove                                  ? Qt::LeftButton
                                                                     : button;
    QMouseEvent event(type, at, view()->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QApplication::sendEvent(view(), &event);
}

void dragBy(QPoint from, QPoint by)
{
    sendMouse(QEvent::MouseButtonPress, from);
    for (int i = 1; i <= 8; ++i)
        sendMouse(QEvent::MouseMove, from + by * i / 8);
    sendMouse(QEvent::MouseButtonRelease, from + by);
}

void wheel(QPoint at, QPoint angle)
{
    QCursor::setPos(view()->mapToGlobal(at));
    QWheelEvent event(at, view()->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view(), &event);
}

bool near(QPointF a, QPointF b, double tolerance = 1.5)
{
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

} // namespace

class TestCompareWidget : public QObject
{
    Q_OBJECT
    QString m_folder;
    QString m_wide; // 1600x800, red marker
    QString m_tall; // 600x900, blue marker
    QString m_chosen; // what the chooser seam answers
    int m_chooserCalls = 0;
    bool m_modalFlagSeen = false;

    void open(bool on)
    {
        IVisualizer *page = vtest::page();
        if (page->compareWidget->isVisible() != on)
            page->leftBar->button(IVisualizerLeftbar::Comparison)->click();
        QCOMPARE(page->compareWidget->isVisible(), on);
    }
    // Opens the pane on the wide picture, zoom 1, centred.
    void openOnWide()
    {
        open(false);
        IViewImglist *strip = vtest::page()->imgList;
        strip->clearItem(false);
        strip->insertItemx(QImage(m_wide).scaled(160, 80), m_wide, QImage(), QString());
        strip->setSelectAll(true);
        open(true);
        QVERIFY(!pane()->item()->image().isNull());
    }

private slots:
    void initTestCase()
    {
        pagetest::setCameras({ { pagetest::kDefaultGroup, pagetest::kSlowCamera } });
        QVERIFY(vtest::openPage());
        m_folder = pagetest::scenarioFolder("visualizer", "compare");
        m_wide = writePicture(m_folder, "wide.jpg", QSize(1600, 800), Qt::red);
        m_tall = writePicture(m_folder, "tall.jpg", QSize(600, 900), Qt::blue);
        ICompareWidget::chooseFile = [this] {
            ++m_chooserCalls;
            m_modalFlagSeen = appState().systemModalDialog;
            return m_chosen;
        };
    }
    void cleanup()
    {
        m_chosen.clear();
        m_chooserCalls = 0;
        open(false);
        vtest::page()->imgList->clearItem(false);
    }

    // The last selected picture in strip order; a video entry after it is skipped, an
    // unselected picture too. Closing empties the pane; opening with nothing selected keeps
    // it empty, the icon alone.
    void stripPicture()
    {
        IViewImglist *strip = vtest::page()->imgList;
        strip->insertItemx(QImage(m_tall).scaled(60, 90), m_tall, QImage(), QString());
        strip->insertItemx(QImage(m_wide).scaled(160, 80), m_wide, QImage(), QString());
        strip->insertItemx(4, m_folder + "/clip.mp4");
        strip->setSelectAll(true);
        open(true);
        const QImage shown = pane()->item()->image();
        QCOMPARE(shown.size(), QSize(1600, 800));
        QVERIFY(qRed(shown.pixel(800, 400)) > 200 && qBlue(shown.pixel(800, 400)) < 80);
        // Fitted to the pane with its aspect ratio, centred.
        const QSize fitted = QSize(1600, 800).scaled(pane()->size(), Qt::KeepAspectRatio);
        QCOMPARE(pane()->item()->boundingRect().size().toSize(), fitted);
        QVERIFY(near(shownRect().center(), QRectF(view()->rect()).center()));

        open(false);
        QVERIFY(pane()->item()->image().isNull());
        strip->setSelectAll(false);
        open(true);
        QVERIFY(pane()->item()->image().isNull());
        QCOMPARE(pane()->item()->boundingRect().size().toSize(), pane()->size());
        // A release on the empty pane asks for a file; cancelled, the pane stays empty.
        sendMouse(QEvent::MouseButtonPress, view()->rect().center());
        sendMouse(QEvent::MouseButtonRelease, view()->rect().center());
        QCOMPARE(m_chooserCalls, 1);
        QVERIFY(m_modalFlagSeen);
        QVERIFY(!appState().systemModalDialog);
        QVERIFY(pane()->item()->image().isNull());
    }

    // Wheel zoom stops at 30 and 0.05; a wheel without vertical delta zooms out; a pinch
    // zooms by its factor.
    void zoomLimits()
    {
        openOnWide();
        const QPoint centre = view()->rect().center();
        for (int i = 0; i < 60; ++i)
            wheel(centre, QPoint(0, 120));
        QCOMPARE(pane()->zoom(), 30.0);
        for (int i = 0; i < 120; ++i)
            wheel(centre, QPoint(0, -120));
        QCOMPARE(pane()->zoom(), 0.05);
        QTest::mouseDClick(view(), Qt::LeftButton, Qt::NoModifier, centre);
        QCOMPARE(pane()->zoom(), 1.0);
        wheel(centre, QPoint(120, 0));
        QVERIFY(std::abs(pane()->zoom() - 0.9) < 1e-9);
        // Zooming on the picture keeps the point under the cursor in place.
        const QPoint at = centre + QPoint(60, 20);
        const QPointF before = pane()->mapToScene(at);
        wheel(at, QPoint(0, 120));
        QVERIFY(near(pane()->mapToScene(at), before, 1.0 / pane()->zoom() + 0.01));

        QPinchGesture pinch;
        pinch.setLastScaleFactor(2.0);
        QGestureEvent gesture({ &pinch });
        const double zoom = pane()->zoom();
        QApplication::sendEvent(pane(), &gesture);
        QVERIFY(std::abs(pane()->zoom() - zoom * 2.0) < 1e-9);
    }

    // A drag that starts beside the picture leaves it; one that starts on it moves it with
    // the mouse; a double click puts it back at zoom 1, centred.
    void dragAndReset()
    {
        openOnWide();
        const QRectF start = shownRect();
        const QPoint beside(int(start.center().x()), int(start.top()) - 20);
        QVERIFY(beside.y() > 0);
        dragBy(beside, QPoint(60, 40));
        QCOMPARE(shownRect(), start);

        dragBy(start.center().toPoint(), QPoint(60, 40));
        QVERIFY(near(shownRect().topLeft(), start.topLeft() + QPointF(60, 40)));
        // Zoomed in, the picture still follows the mouse one to one.
        wheel(shownRect().center().toPoint(), QPoint(0, 120));
        const QRectF zoomed = shownRect();
        dragBy(zoomed.center().toPoint(), QPoint(-50, 30));
        QVERIFY(near(shownRect().topLeft(), zoomed.topLeft() + QPointF(-50, 30)));

        QTest::mouseDClick(view(), Qt::LeftButton, Qt::NoModifier, view()->rect().center());
        QCOMPARE(pane()->zoom(), 1.0);
        QVERIFY(near(shownRect().topLeft(), start.topLeft()));
        QCOMPARE(m_chooserCalls, 0);
    }

    // An empty pane neither zooms nor moves.
    void emptyPaneIgnoresZoomAndDrag()
    {
        open(true);
        QVERIFY(pane()->item()->image().isNull());
        const QTransform before = pane()->transform();
        const QPoint centre = view()->rect().center();
        wheel(centre, QPoint(0, 120));
        wheel(centre, QPoint(0, -120));
        pane()->scalex(2.0);
        dragBy(centre, QPoint(80, 50));
        QCOMPARE(pane()->transform(), before);
        QCOMPARE(m_chooserCalls, 1); // the release asked for a file
    }

    // The import goes through the seam; a file whose header claims 20000x20000 is refused
    // before decoding, like one that isn't a picture.
    void import_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("loaded"); // invalid: refused
        QTest::newRow("picture") << "tall.jpg" << QSize(600, 900);
        QTest::newRow("20000x20000 png") << "forged.png" << QSize();
        QTest::newRow("not a picture") << "note.png" << QSize();
        QTest::newRow("missing") << "gone.jpg" << QSize();
    }
    void import()
    {
        QFETCH(QString, file);
        QFETCH(QSize, loaded);
        writeForgedPng(m_folder + "/forged.png", 20000, 20000);
        QFile note(m_folder + "/note.png");
        QVERIFY(note.open(QIODevice::WriteOnly));
        note.write("just text\n");
        note.close();
        QCOMPARE(QImageReader(m_folder + "/forged.png").size(), QSize(20000, 20000));

        open(true);
        m_chosen = m_folder + QLatin1Char('/') + file;
        const QPoint centre = view()->rect().center();
        sendMouse(QEvent::MouseButtonPress, centre);
        sendMouse(QEvent::MouseButtonRelease, centre);
        QCOMPARE(m_chooserCalls, 1);
        if (!loaded.isValid()) {
            QVERIFY(pane()->item()->image().isNull());
            return;
        }
        QCOMPARE(pane()->item()->image().size(), loaded);
        QCOMPARE(pane()->zoom(), 1.0);
        QVERIFY(near(shownRect().center(), QRectF(view()->rect()).center()));
        // A picture: the next release asks nothing.
        sendMouse(QEvent::MouseButtonPress, centre);
        sendMouse(QEvent::MouseButtonRelease, centre);
        QCOMPARE(m_chooserCalls, 1);
    }

    // While the pane has the focus it keeps every key: Escape does not reset the page (which
    // would close the pane) and the arrows do not scroll it.
    void keysStayInThePane()
    {
        openOnWide();
        sendMouse(QEvent::MouseButtonPress, view()->rect().center());
        sendMouse(QEvent::MouseButtonRelease, view()->rect().center());
        pane()->setFocus();
        const QRectF before = shownRect();
        for (Qt::Key key : { Qt::Key_Escape, Qt::Key_Right, Qt::Key_Down, Qt::Key_Space }) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(pane(), &press);
            QVERIFY(press.isAccepted());
        }
        QVERIFY(pane()->isVisible());
        QVERIFY(!pane()->item()->image().isNull());
        QCOMPARE(shownRect(), before);
    }

    // A resized pane refits the picture; zoom and offset stay.
    void resizeRefits()
    {
        openOnWide();
        dragBy(shownRect().center().toPoint(), QPoint(30, 20));
        wheel(shownRect().center().toPoint(), QPoint(0, 120));
        const QTransform transform = pane()->transform();
        const QSize old = pane()->size();
        const auto restore = qScopeGuard([old] { pane()->resize(old); });
        const QSize smaller(old.width() / 2, old.height() - 100);
        pane()->resize(smaller);
        QCOMPARE(pane()->item()->boundingRect().size().toSize(),
                 QSize(1600, 800).scaled(smaller, Qt::KeepAspectRatio));
        QCOMPARE(pane()->scene()->sceneRect(), QRectF(0, 0, smaller.width(), smaller.height()));
        QCOMPARE(pane()->transform(), transform);
    }

    // build/gallery/visualizer-tools-compare.png (@2x at scale 2): the page with the pane open.
    void gallery()
    {
        openOnWide();
        const bool twice = pagetest::frame()->devicePixelRatioF() > 1.5;
        QVERIFY(pagetest::savePng(pagetest::frame()->grab().toImage(),
                                  pagetest::galleryFolder() + "/visualizer-tools-compare"
                                      + (twice ? "@2x.png" : ".png")));
    }
};

PAGETEST_MAIN(TestCompareWidget)
#include "tst_comparewidget.moc"
