// The OpenGL camera item and the full-screen camera label; runs under Xvfb (xcb platform).

#include "board/item/iopenglitem.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

#ifdef __SANITIZE_ADDRESS__
#include <dlfcn.h>
#include <link.h>

#include <cstring>

// Mesa unloads its driver when the display closes, before LeakSanitizer looks: what the
// driver's globals still hold then looks leaked, from no library a suppression could name.
// Kept loaded, the driver's globals still point at it.
static void keepGlDriverLoaded()
{
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "_dri.so"))
                dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
#else
static void keepGlDriverLoaded() { }
#endif

class TestOpenglItem : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void keepsPictureAndDetaches();
    void sizeChangesLeaveOneWidget();
    void fullScreenLabel();
};

void TestOpenglItem::initTestCase()
{
    QOpenGLContext context;
    if (!context.create())
        QSKIP("no OpenGL context on this platform");
    keepGlDriverLoaded();
}

void TestOpenglItem::keepsPictureAndDetaches()
{
    QGraphicsScene scene;
    QGraphicsView view(&scene);
    auto *item = new IOpenglItem(QSize(64, 48));
    scene.addItem(item);
    view.resize(200, 150);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(item->isOpengl());

    // A frame over a camera-owned buffer.
    std::vector<uchar> buffer(32 * 16 * 4, 0);
    for (size_t i = 0; i < buffer.size(); i += 4) {
        buffer[i + 2] = 255; // red, ARGB32 little-endian
        buffer[i + 3] = 255;
    }
    const QImage frame(buffer.data(), 32, 16, QImage::Format_ARGB32);
    item->setImage(frame);
    auto *widget = dynamic_cast<IOpenglWidget *>(item->widget());
    QVERIFY(widget);
    QCOMPARE(widget->image().constBits(), frame.constBits());

    item->setSize(QSize(80, 60));
    widget = dynamic_cast<IOpenglWidget *>(item->widget());
    QVERIFY(widget);
    QCOMPARE(widget->size(), QSize(80, 60));
    QCOMPARE(widget->image().pixel(3, 3), qRgb(255, 0, 0));

    item->runCopyImage();
    std::fill(buffer.begin(), buffer.end(), uchar(0));
    QCOMPARE(widget->image().pixel(3, 3), qRgb(255, 0, 0));

    // The widget shows the picture stretched over itself.
    const QImage shown = widget->grabFramebuffer();
    QCOMPARE(shown.size(), QSize(80, 60) * widget->devicePixelRatioF());
    const QRgb centre = shown.pixel(shown.width() / 2, shown.height() / 2);
    QVERIFY2(qRed(centre) > 200 && qGreen(centre) < 50, qPrintable(QString::number(centre, 16)));
}

// The widget a size change replaces is gone at once: it neither leaks nor paints a frame
// whose buffer the camera has freed.
void TestOpenglItem::sizeChangesLeaveOneWidget()
{
    const auto glWidgets = [] {
        int n = 0;
        for (QWidget *w : QApplication::allWidgets())
            n += dynamic_cast<IOpenglWidget *>(w) != nullptr;
        return n;
    };
    QGraphicsScene scene;
    QGraphicsView view(&scene);
    auto *item = new IOpenglItem(QSize(64, 48));
    scene.addItem(item);
    view.resize(200, 150);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto buffer = std::make_unique<std::vector<uchar>>(32 * 16 * 4, uchar(200));
    item->setImage(QImage(buffer->data(), 32, 16, QImage::Format_ARGB32));
    for (const QSize size : { QSize(80, 60), QSize(40, 30), QSize(120, 90) }) {
        QPointer<QWidget> old = item->widget();
        item->setSize(size);
        QVERIFY(old.isNull());
        QCOMPARE(glWidgets(), 1);
        QCOMPARE(item->widget()->size(), size);
    }
    item->runCopyImage();
    buffer.reset();
    // Painting after the camera's buffer went touches only the copy.
    view.viewport()->repaint();
    delete item;
    QCOMPARE(glWidgets(), 0);
}

void TestOpenglItem::fullScreenLabel()
{
    IFullScreenCamera label;
    QCOMPARE(
        int(label.windowFlags() & (Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)),
        int(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint));
    QImage overlay(10, 10, QImage::Format_ARGB32);
    overlay.fill(Qt::transparent);
    overlay.setPixel(1, 1, qRgba(0, 0, 255, 255));
    label.setBoardRenderImg(overlay);
    QImage frame(20, 10, QImage::Format_RGB32);
    frame.fill(Qt::green);
    label.setPixmapx(frame, 90);
    const QImage shown = label.pixmap(Qt::ReturnByValue).toImage();
    QCOMPARE(shown.size(), QSize(10, 20));
    QCOMPARE(shown.pixel(1, 1), qRgb(0, 0, 255));
    QCOMPARE(QColor(shown.pixel(5, 15)), QColor(Qt::green));

    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QSignalSpy shut(&label, &IFullScreenCamera::sgShutDown);
    QTest::mouseDClick(&label, Qt::RightButton);
    QVERIFY(label.isVisible());
    QCOMPARE(shut.count(), 0);
    QTest::mouseDClick(&label, Qt::LeftButton);
    QVERIFY(!label.isVisible());
    QCOMPARE(shut.count(), 1);
}

QTEST_MAIN(TestOpenglItem)
#include "tst_openglitem.moc"
