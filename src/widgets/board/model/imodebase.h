#pragma once

#include "board/iboardutils.h"

#include <QCursor>
#include <QLineF>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QVector>

class IBoard;
class IBoardState;
class IPolygonInkElement;
class ISlide;
class QEvent;

// One input event for a mode: a copy of the Qt event, the pointer in board view coordinates
// and the device id (175 for the mouse). Owns its event copy.
class IDeviceEventArgs
{
public:
    IDeviceEventArgs() = default;
    // A QMouseEvent is copied with its position rounded to integers; any other event as a
    // plain QEvent of its type. event must not be null.
    IDeviceEventArgs(ISlidePoint point, QEvent *event, int deviceId);
    // The copy holds a plain QEvent, also when the source holds a mouse event.
    IDeviceEventArgs(const IDeviceEventArgs &other);
    IDeviceEventArgs &operator=(const IDeviceEventArgs &other) = delete;
    ~IDeviceEventArgs();

    // Takes point, kind, device id and a plain copy of the event of other.
    void assignFrom(const IDeviceEventArgs &other);

    QEvent *event() const { return m_event; }
    ISlidePoint point() const { return m_point; }
    bool isOtherEvent() const { return m_otherEvent; }
    int deviceId() const { return m_deviceId; }

private:
    QEvent *m_event = nullptr;
    ISlidePoint m_point;
    bool m_otherEvent = false;
    int m_deviceId = 0;
};

// The event's view point mapped to the board's scene, each coordinate rounded half up; the
// view point itself without a board. The overlays' handlers work in these points.
QPoint sceneDevicePoint(const IBoard *board, IDeviceEventArgs *args);

// A mode and one of its device events; owns neither.
class IModeBase;
class IDeviceArgs
{
public:
    IDeviceArgs(IModeBase *mode, IDeviceEventArgs *args)
        : m_mode(mode)
        , m_args(args)
    {
    }
    IDeviceEventArgs *getDeviceEventArgs() const { return m_args; }
    IModeBase *getMode() const { return m_mode; }

private:
    IModeBase *m_mode;
    IDeviceEventArgs *m_args;
};

// Notifications of a mode. The IDeviceArgs passed lives only for the duration of the
// (direct) emission; receivers must not keep it.
class IModeEventHandle : public QObject
{
    Q_OBJECT
signals:
    void devicePress(IDeviceArgs *dev);
    void deviceMove(IDeviceArgs *dev);
    void deviceRelease(IDeviceArgs *dev);
};

// Base of every input mode. Modes are owned by the mode manager; GUI thread.
class IModeBase
{
public:
    IModeBase();
    explicit IModeBase(IBoard *board);
    virtual ~IModeBase();
    IModeBase(const IModeBase &) = delete;
    IModeBase &operator=(const IModeBase &) = delete;

    virtual IBoardState *state();
    virtual void setAttachBoard(IBoard *board);
    virtual void deviceDown(IDeviceEventArgs *args) = 0;
    virtual void deviceMove(IDeviceEventArgs *args) = 0;
    virtual void deviceUp(IDeviceEventArgs *args) = 0;
    virtual QCursor cursor();
    virtual void setCursor(const QCursor &cursor) = 0;
    virtual void setCursor(const QString &path, int width, int height) = 0;
    virtual void switchOn() { }
    virtual void switchOff() { }

    IBoard *board() const { return m_board; }
    ISlide *currentSlide();
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    IModeEventHandle *eventHandle() const { return m_eventHandle; }
    // Switches the notifications of the event handle off and on.
    void setDeviceEventNotify(bool on) { m_notify = on; }
    bool deviceEventNotify() const { return m_notify; }

protected:
    IBoard *m_board = nullptr;
    bool m_enabled = true;
    QCursor m_cursor = QCursor(Qt::ArrowCursor);
    QString m_name = QStringLiteral("_unknonw_");
    IModeEventHandle *m_eventHandle;
    bool m_notify = true;
};

// Mode base that keeps the devices that are down, in the order they went down.
class IMode : public IModeBase
{
public:
    explicit IMode(IBoard *board);
    IMode() = default;

    void deviceDown(IDeviceEventArgs *args) override;
    void deviceMove(IDeviceEventArgs *args) override;
    void deviceUp(IDeviceEventArgs *args) override;
    void setCursor(const QCursor &cursor) override;
    // Loads path scaled to width x height, hot spot at the centre; arrow when missing.
    void setCursor(const QString &path, int width, int height) override;
    void switchOn() override;
    void switchOff() override;

    bool isFirstPoint(int id) const;
    const QList<int> &activeDevices() const { return m_activeDevices; }

protected:
    QList<int> m_activeDevices;
};

// The mode that does nothing.
class INoneMode : public IMode
{
public:
    INoneMode() = default;
    static INoneMode *instance();
    virtual void noneDown() { }
    virtual void noneMove() { }
    virtual void noneUp() { }
};

// Base of the ink-drawing modes: their point list and the making of polygon ink segments.
class IInkBaseMode : public IMode
{
public:
    IInkBaseMode() = default;
    explicit IInkBaseMode(IBoard *board)
        : IMode(board)
    {
    }

    void switchOn() override;
    void switchOff() override;
    virtual void initializePolygonElement(IPolygonInkElement *element, const QColor &color);

    void clearInkPoints() { m_inkPoints.clear(); }
    QPointF at(int i) const { return m_inkPoints.at(i); }
    // A new segment at z 5000, in no scene; the caller owns it.
    IPolygonInkElement *lineToPolygonInkElement(const QLineF &line, double width,
                                                const QColor &color);
    IPolygonInkElement *lineToImgPolygonInkElement(const QLineF &line, double width,
                                                   const QPixmap &pixmap);
    void initializeImgPolygonElement(IPolygonInkElement *element, const QPixmap &pixmap);

protected:
    QVector<QPointF> m_inkPoints;
};
