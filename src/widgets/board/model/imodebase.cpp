/*
 * Holds the behaviour the board's modes share and the event record they are handed. IMode lists
 * the ids of pressed devices: deviceDown adds one, deviceUp removes it, switchOff clears them all,
 * and notifications go out through m_eventHandle only for listed ids while m_notify is set.
 * IDeviceEventArgs owns a private copy of the Qt event, so it can outlive the original. The ink
 * helpers build polygon elements and leave them to the caller.
 */
#include "board/model/imodebase.h"

#include "board/iboard.h"
#include "board/item/ipolygonink.h"

#include <QBitmap>
#include <QFileInfo>
#include <QMouseEvent>

#include <cmath>

namespace {

// The caller owns the result. Anything but a mouse event shrinks to its type, so its position has
// to travel in the ISlidePoint; event must not be null.
QEvent *copyEvent(const QEvent *event, bool *other)
{
    if (const auto *mouse = dynamic_cast<const QMouseEvent *>(event)) {
        *other = false;
        return new QMouseEvent(mouse->type(), QPointF(mouse->localPos().toPoint()), mouse->button(),
                               mouse->buttons(), mouse->modifiers());
    }
    *other = true;
    return new QEvent(event->type());
}

} // namespace

IDeviceEventArgs::IDeviceEventArgs(ISlidePoint point, QEvent *event, int deviceId)
    : m_point(point)
    , m_deviceId(deviceId)
{
    m_event = copyEvent(event, &m_otherEvent);
}

IDeviceEventArgs::IDeviceEventArgs(const IDeviceEventArgs &other)
    : m_point(other.m_point)
    , m_otherEvent(other.m_otherEvent)
    , m_deviceId(other.m_deviceId)
{
    // Only the type survives a copy: casting the copy's event to QMouseEvent gives null.
    if (other.m_event)
        m_event = new QEvent(other.m_event->type());
}

IDeviceEventArgs::~IDeviceEventArgs()
{
    delete m_event;
}

void IDeviceEventArgs::assignFrom(const IDeviceEventArgs &other)
{
    // Without this test the delete below would free the event that is read right after it.
    if (&other == this)
        return;
    delete m_event;
    m_event = other.m_event ? new QEvent(other.m_event->type()) : nullptr;
    m_point = other.m_point;
    m_otherEvent = other.m_otherEvent;
    m_deviceId = other.m_deviceId;
}

IModeBase::IModeBase()
    : m_eventHandle(new IModeEventHandle)
{
}

IModeBase::IModeBase(IBoard *board)
    : m_board(board)
    , m_eventHandle(new IModeEventHandle)
{
}

IModeBase::~IModeBase()
{
    delete m_eventHandle;
}

IBoardState *IModeBase::state()
{
    return m_board ? m_board->boardState() : nullptr;
}

void IModeBase::setAttachBoard(IBoard *board)
{
    m_board = board;
}

QCursor IModeBase::cursor()
{
    return m_cursor;
}

ISlide *IModeBase::currentSlide()
{
    return m_board ? m_board->currentSlide() : nullptr;
}

IMode::IMode(IBoard *board)
    : IModeBase(board)
{
}

void IMode::deviceDown(IDeviceEventArgs *args)
{
    // A second press with an id already down is neither listed nor announced again.
    if (m_activeDevices.contains(args->deviceId()))
        return;
    m_activeDevices.append(args->deviceId());
    if (m_notify) {
        // Lives on the stack for the emission, so a slot must not keep the pointer.
        IDeviceArgs dev(this, args);
        emit m_eventHandle->devicePress(&dev);
    }
}

void IMode::deviceMove(IDeviceEventArgs *args)
{
    if (!m_activeDevices.contains(args->deviceId()) || !m_notify)
        return;
    IDeviceArgs dev(this, args);
    emit m_eventHandle->deviceMove(&dev);
}

void IMode::deviceUp(IDeviceEventArgs *args)
{
    if (!m_activeDevices.contains(args->deviceId()))
        return;
    // Removed first, so a slot of deviceRelease no longer finds this device through isFirstPoint.
    m_activeDevices.removeAll(args->deviceId());
    if (m_notify) {
        IDeviceArgs dev(this, args);
        emit m_eventHandle->deviceRelease(&dev);
    }
}

void IMode::setCursor(const QCursor &cursor)
{
    m_cursor = cursor;
}

void IMode::setCursor(const QString &path, int width, int height)
{
    if (!QFileInfo::exists(path)) {
        m_cursor = QCursor(Qt::ArrowCursor);
        return;
    }
    const QPixmap pixmap
        = QPixmap(path).scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // The hot spot is the middle: a 32 by 32 picture points with pixel (16, 16).
    m_cursor = QCursor(pixmap, width / 2, height / 2);
}

void IMode::switchOn() { }

void IMode::switchOff()
{
    // A release that arrives after the switch then finds its id missing and is ignored.
    m_activeDevices.clear();
}

bool IMode::isFirstPoint(int id) const
{
    // Press order decides: with 3 and then 5 down, 3 is first; once 3 is released, 5 takes its
    // place.
    return !m_activeDevices.isEmpty() && m_activeDevices.first() == id;
}

INoneMode *INoneMode::instance()
{
    static INoneMode *mode = new INoneMode; // lives until the process ends
    return mode;
}

void IInkBaseMode::switchOn()
{
    IMode::switchOn();
}

void IInkBaseMode::switchOff()
{
    m_cursor = QCursor(Qt::ArrowCursor);
    IMode::switchOff();
}

void IInkBaseMode::initializePolygonElement(IPolygonInkElement *element, const QColor &color)
{
    element->setColor(color);
}

IPolygonInkElement *IInkBaseMode::lineToPolygonInkElement(const QLineF &line, double width,
                                                          const QColor &color)
{
    auto *element = new IPolygonInkElement(line, width);
    element->setZValue(5000);
    initializePolygonElement(element, color);
    return element;
}

IPolygonInkElement *IInkBaseMode::lineToImgPolygonInkElement(const QLineF &line, double width,
                                                             const QPixmap &pixmap)
{
    auto *element = new IPolygonInkElement(line, width);
    initializeImgPolygonElement(element, pixmap);
    element->setZValue(5000);
    return element;
}

void IInkBaseMode::initializeImgPolygonElement(IPolygonInkElement *element, const QPixmap &pixmap)
{
    QColor white(Qt::white);
    white.setAlphaF(0.0001);
    element->setColor(white);
    element->setBrush(QBrush(pixmap));
}

QPoint sceneDevicePoint(const IBoard *board, IDeviceEventArgs *args)
{
    const QPoint view = args->point().toPointF().toPoint();
    const QPointF scene = board ? board->mapToScene(view) : QPointF(view);
    // Rounds to the nearest whole number with halves upward, on either side of zero: 2.5 gives 3
    // and -2.5 gives -2.
    return QPoint(int(std::floor(scene.x() + 0.5)), int(std::floor(scene.y() + 0.5)));
}
