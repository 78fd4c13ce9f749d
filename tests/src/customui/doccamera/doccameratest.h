#pragma once

// Helpers of the Doccamera page tests: the page on a chosen synthetic camera, one capture
// waited for, and the folder scenes the tests draw (a desk with a page, a card or a QR code
// in perspective, shading, noise, JPEG). GUI thread.

#include "../../testtime.h"
#include "../pagetest.h"

#include "camera/icamera.h"
#include "customui/doccamera/idoccamera.h"
#include "kit/iitoolbutton.h"
#include "pipeline/iimagetansformthread.h"
#include "shell/iapplication.h"
#include "shell/mainframe.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>

namespace doccameratest {

inline IDoccamera *page()
{
    return pagetest::frame()->doccamera();
}

inline IImageTansformThread *pipeline()
{
    return pagetest::frame()->imageThread();
}

// The camera of these tests: one 1080p MJPEG mode, so the page opens it at 1920x1080; at
// 10 fps, as the tests only wait on its frames.
inline QString cameraKeys(const QString &extra = QString())
{
    return QStringLiteral("name=Doc\nmodes=MJPG 1920x1080@10\n") + extra;
}

// Shows the Doccamera page on a camera with keys and waits for its first frames.
inline bool openOn(const QString &keys)
{
    pagetest::switchPage(IBaseFrame::DOCUMENT);
    pagetest::setCameras({ { pagetest::kDefaultGroup, keys } });
    QSignalSpy opened(ICamera::instance(), &ICamera::sgResult);
    pagetest::switchPage(IBaseFrame::DOCCAMERA);
    if (opened.isEmpty() && !opened.wait(kHangMs))
        return false;
    return opened.first().first().value<IResult>().code == 0 && pagetest::waitForFrames(3, kHangMs);
}

struct Shot
{
    QString path; // the saved picture, empty when none
    int error = -1; // the pipeline's ErrorCode, -1 when none
    int notice = -1; // the pipeline's Notice, -1 when none
};

// Clicks "Take Pictures" and waits for the pipeline's answer.
inline Shot capture()
{
    QSignalSpy saved(pipeline(), &IImageTansformThread::sgDoccameraImage);
    QSignalSpy failed(pipeline(), &IImageTansformThread::sgError);
    QSignalSpy noticed(pipeline(), &IImageTansformThread::sgNotice);
    page()->button(4)->click();
    Shot shot;
    QElapsedTimer clock;
    clock.start();
    while (saved.isEmpty() && failed.isEmpty() && noticed.isEmpty() && clock.elapsed() < kHangMs)
        saved.wait(100);
    if (!saved.isEmpty())
        shot.path = saved.first().at(1).toString();
    else if (!failed.isEmpty())
        shot.error = failed.first().first().toInt();
    else if (!noticed.isEmpty())
        shot.notice = noticed.first().first().toInt();
    QCoreApplication::processEvents(); // the page's own slots
    return shot;
}

// Waits until the previews come from frames drawn after the folder picture was renamed: the
// camera checks its picture on every frame and handles one frame at a time, and the mailbox
// hands over a frame put after the last delivery; so the third preview from now shows a frame
// taken after the rename, and by the fourth the outlines were found on such a frame (several
// documents are looked for on every other frame).
inline bool waitForScene()
{
    return pagetest::waitForFrames(4, kHangMs);
}

// Waits until the camera reports a document border on its latest frame.
inline bool waitForBorder()
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kHangMs) {
        if (!ICamera::instance()->autoEdgeData().isEmpty())
            return true;
        pagetest::waitForFrames(1, 1000);
    }
    return false;
}

// ---- scenes ----------------------------------------------------------------------------------

// A dark desk with a lighting gradient, the picture warped onto quad (top left, top right,
// bottom left, bottom right) with a soft shadow, sensor noise; size pixels.
inline QImage deskScene(const QImage &picture, const QPolygonF &quad, quint32 seed,
                        QSize size = QSize(1920, 1080))
{
    QImage scene(size, QImage::Format_RGB32);
    QPainter p(&scene);
    QLinearGradient light(0, 0, size.width(), size.height());
    light.setColorAt(0, QColor(70, 62, 55));
    light.setColorAt(1, QColor(38, 34, 30));
    p.fillRect(scene.rect(), light);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPolygonF outline;
    outline << quad[0] << quad[1] << quad[3] << quad[2];
    p.setPen(Qt::NoPen);
    // A soft contact shadow all round.
    for (int i = 6; i >= 1; --i) {
        p.setPen(QPen(QColor(0, 0, 0, 18), 2.0 * i));
        p.drawPolygon(outline.translated(1, 2));
    }
    p.setPen(Qt::NoPen);
    QTransform t;
    const QPolygonF source(QRectF(picture.rect()));
    QTransform::quadToQuad(QPolygonF({ source[0], source[1], source[2], source[3] }), outline, t);
    p.setTransform(t);
    p.drawImage(0, 0, picture);
    p.end();
    QRandomGenerator rng(seed);
    for (int y = 0; y < scene.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(scene.scanLine(y));
        for (int x = 0; x < scene.width(); ++x) {
            const int n = int(rng.bounded(13)) - 6;
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255),
                           qBound(0, qBlue(c) + n, 255));
        }
    }
    return scene;
}

// Writes the scene as the camera's only folder picture (JPEG q85), renamed over the last.
inline bool showScene(const QString &folder, const QImage &scene)
{
    QDir().mkpath(folder);
    const QString target = folder + QStringLiteral("/scene.jpg");
    const QString next = folder + QStringLiteral("/.scene.jpg.new");
    if (!scene.save(next, "JPEG", 85))
        return false;
    return ::rename(QFile::encodeName(next).constData(), QFile::encodeName(target).constData())
        == 0;
}

// Corners (top left, top right, bottom left, bottom right) of a w x h picture turned by
// degrees about (cx, cy), with the far (top) edge foreshortened by keystone.
inline QPolygonF placed(double cx, double cy, double w, double h, double degrees,
                        double keystone = 0.0)
{
    const QPointF local[4] = { { -w / 2 * (1 - keystone), -h / 2 },
                               { w / 2 * (1 - keystone), -h / 2 },
                               { -w / 2, h / 2 },
                               { w / 2, h / 2 } };
    QTransform t;
    t.translate(cx, cy);
    t.rotate(degrees);
    QPolygonF quad;
    for (const QPointF &p : local)
        quad << t.map(p);
    return quad;
}

// An A4 page (700 x 990) with a title bar, text lines from x = 80 and a rule.
inline QImage a4Page()
{
    QImage page(700, 990, QImage::Format_RGB32);
    page.fill(QColor(238, 238, 236));
    QPainter p(&page);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 40));
    p.drawRect(80, 70, 420, 26);
    p.setBrush(QColor(60, 60, 60));
    QRandomGenerator rng(38);
    for (int y = 140; y < 860; y += 24)
        p.drawRect(80, y, 300 + int(rng.bounded(240)), 9);
    p.fillRect(80, 560, 540, 2, QColor(30, 30, 30));
    return page;
}

// An ID card, 85.6 x 54 mm at 7 px/mm: a photo box and text lines; back: a pale band and
// lines.
inline QImage card(bool front)
{
    QImage c(600, 378, QImage::Format_RGB32);
    c.fill(front ? QColor(232, 236, 240) : QColor(226, 232, 222));
    QPainter p(&c);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 70, 90));
    if (front) {
        p.drawRect(40, 60, 150, 190);
        for (int i = 0; i < 6; ++i)
            p.drawRect(230, 70 + i * 38, 300 - i * 25, 14);
    } else {
        p.setBrush(QColor(180, 186, 196));
        p.drawRect(40, 40, 520, 60);
        p.setBrush(QColor(60, 70, 90));
        for (int i = 0; i < 5; ++i)
            p.drawRect(50, 150 + i * 38, 480 - i * 40, 14);
    }
    return c;
}

// An A4 page (700 x 990) with text lines and the QR code of text (qrencode) at its top.
inline QImage qrPage(const QString &text)
{
    QImage page(700, 990, QImage::Format_RGB32);
    page.fill(QColor(238, 238, 236));
    QPainter p(&page);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 60, 60));
    for (int y = 420; y < 900; y += 26)
        p.drawRect(80, y, 540 - (y % 5) * 30, 10);
    if (!text.isEmpty()) {
        QProcess qr;
        qr.start(QStringLiteral("qrencode"),
                 { "-o", "-", "-t", "PNG", "-s", "8", "-m", "2", "--", text });
        qr.waitForFinished(kHangMs);
        const QImage code = QImage::fromData(qr.readAllStandardOutput(), "PNG");
        p.drawImage(QRect(200, 60, 300, 300), code);
    }
    return page;
}

} // namespace doccameratest
