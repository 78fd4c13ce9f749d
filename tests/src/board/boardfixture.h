#pragma once

// Shared pieces of the board tests: camera-like frames, a mode that records what reaches it,
// and a page-like host for a board of a given size.

#include "board/iboard.h"
#include "board/model/imodebase.h"
#include "board/model/imodemanage.h"

#include <QApplication>
#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QStringList>
#include <QWidget>

// A page on a desk as a document camera sees it: perspective, shading, text lines, sensor
// noise and JPEG compression, decoded to RGB888.
inline QImage deskFrame(const QSize &size, bool darkDesk = true, quint32 seed = 7)
{
    QImage img(size, QImage::Format_RGB888);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor desk = darkDesk ? QColor(52, 44, 38) : QColor(200, 196, 188);
    QLinearGradient light(0, 0, size.width(), size.height());
    light.setColorAt(0, desk.lighter(130));
    light.setColorAt(1, desk.darker(120));
    p.fillRect(img.rect(), light);
    const double w = size.width(), h = size.height();
    const QPolygonF page({ QPointF(w * 0.22, h * 0.12), QPointF(w * 0.78, h * 0.09),
                           QPointF(w * 0.84, h * 0.92), QPointF(w * 0.16, h * 0.88) });
    QLinearGradient shade(page[0], page[2]);
    shade.setColorAt(0, QColor(250, 248, 240));
    shade.setColorAt(1, QColor(212, 208, 198));
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawPolygon(page);
    p.setPen(QPen(QColor(40, 40, 48), qMax(1.0, h / 400)));
    for (int i = 1; i < 18; ++i) {
        const double t = i / 19.0;
        const QPointF a = page[0] + (page[3] - page[0]) * t;
        const QPointF b = page[1] + (page[2] - page[1]) * t;
        p.drawLine(a + (b - a) * 0.08, a + (b - a) * (0.6 + 0.3 * ((i * 37) % 10) / 10.0));
    }
    p.end();
    QRandomGenerator rng(seed);
    for (int y = 0; y < img.height(); y += 3) {
        uchar *line = img.scanLine(y);
        for (int x = 0; x < img.width() * 3; x += 7)
            line[x] = uchar(qBound(0, int(line[x]) + int(rng.bounded(17)) - 8, 255));
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(85);
    writer.write(img);
    return QImage::fromData(jpeg, "jpeg").convertToFormat(QImage::Format_RGB888);
}

// A mode that writes every call into a shared log: "on:name", "off:name", "down:name x,y".
class RecordingMode : public IMode
{
public:
    RecordingMode(IBoard *board, const QString &name, QStringList *log)
        : IMode(board)
        , m_log(log)
    {
        setName(name);
    }
    void deviceDown(IDeviceEventArgs *a) override
    {
        note("down", a);
        IMode::deviceDown(a);
    }
    void deviceMove(IDeviceEventArgs *a) override
    {
        note("move", a);
        IMode::deviceMove(a);
    }
    void deviceUp(IDeviceEventArgs *a) override
    {
        note("up", a);
        IMode::deviceUp(a);
    }
    void switchOn() override { *m_log << "on:" + name(); }
    void switchOff() override
    {
        *m_log << "off:" + name();
        IMode::switchOff();
    }

private:
    void note(const char *what, IDeviceEventArgs *a)
    {
        *m_log << QStringLiteral("%1:%2 %3,%4")
                      .arg(QLatin1String(what), name())
                      .arg(a->point().x())
                      .arg(a->point().y());
    }
    QStringList *m_log;
};

// Puts a recorder in the place of the mode object of type; returns it.
inline RecordingMode *installRecorder(IBoard *board, ZK_IBOARD_ENUM::ModeType type,
                                      const QString &name, QStringList *log)
{
    auto *recorder = new RecordingMode(board, name, log);
    IModeBase *old = board->modeManage()->replaceMode(board->modeManage()->modeOf(type), recorder);
    delete old;
    return recorder;
}

// A capture page's board alone in a top-level host of the given size, shown.
struct BoardHost
{
    QWidget host;
    IBoard *board;
    BoardHost(ZK_IBOARD_ENUM::SceneDisplayMode kind, const QSize &size)
    {
        host.resize(size);
        board = IBoard::createPageBoard(kind, &host);
        board->setGeometry(0, 0, size.width(), size.height());
        host.show();
    }
};

// A left-button mouse event of the given type sent straight to a widget (moves carry the
// pressed button, as during a drag).
inline void sendMouse(QWidget *w, QEvent::Type type, const QPoint &p)
{
    const Qt::MouseButton b = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons bs = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, p, w->mapToGlobal(p), b, bs, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Press, one move by `by`, release.
inline void dragWidget(QWidget *w, const QPoint &from, const QPoint &by)
{
    sendMouse(w, QEvent::MouseButtonPress, from);
    sendMouse(w, QEvent::MouseMove, from + by);
    sendMouse(w, QEvent::MouseButtonRelease, from + by);
}

// One mouse event at a view point handed to the board's current mode as a device event.
inline void feedMode(IBoard *board, QEvent::Type type, const QPoint &view)
{
    const Qt::MouseButton b = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons bs = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, view, board->viewport()->mapToGlobal(view), b, bs, Qt::NoModifier);
    IDeviceEventArgs args(ISlidePoint(view), &e, 175);
    if (type == QEvent::MouseButtonPress)
        board->mode()->deviceDown(&args);
    else if (type == QEvent::MouseMove)
        board->mode()->deviceMove(&args);
    else
        board->mode()->deviceUp(&args);
}
