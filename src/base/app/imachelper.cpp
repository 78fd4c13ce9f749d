/*
 * Provides the window, permission and camera-plug calls on a platform without a permission model.
 * Window calls go to QWidget, permission checks answer true, and permission requests log one line.
 * IMacUsbDevice turns each event of its source into a bracketed text, which
 * deviceConnectedNotification() parses and emits as connectionChanged.
 */
#include "app/imachelper.h"

#include "platform/ideviceevents.h"

#include <QDebug>
#include <QWidget>

#include <atomic>

namespace {
// Logs a call that has nothing to do on this platform, once per process and name.
void logOnce(std::atomic_bool &done, const char *what)
{
    // exchange() sets the flag and returns its old value in one step, so only one of several
    // threads logs. Each caller owns its own flag.
    if (!done.exchange(true))
        qDebug() << what << "does nothing on this platform";
}
} // namespace

void setFramelessWindowHintForMac(QWidget *widget)
{
    if (!widget || widget->windowFlags().testFlag(Qt::FramelessWindowHint))
        return;
    // Has to be read before the flags change, since that hides the window.
    const bool visible = widget->isVisible();
    widget->setWindowFlags(widget->windowFlags() | Qt::FramelessWindowHint);
    if (visible)
        widget->show(); // changing the flags hides a shown window
}

void showMinimizedForMac(QWidget *widget)
{
    widget->showMinimized();
}

void showMaximizedForMac(QWidget *widget)
{
    widget->showMaximized();
}

void showFullScreenForMac(QWidget *widget)
{
    // Works as a toggle: a second call returns the window to normal.
    if (widget->isFullScreen())
        widget->showNormal();
    else
        widget->showFullScreen();
}

bool isValidCameraPermission()
{
    return true;
}

bool isValidMicrophonePermission()
{
    return true;
}

bool isValidRecordscreenPermission()
{
    return true;
}

void applyRecordscreenPermission()
{
    static std::atomic_bool done { false };
    logOnce(done, "applyRecordscreenPermission");
}

void openSettingMicrophonePermission()
{
    static std::atomic_bool done { false };
    logOnce(done, "openSettingMicrophonePermission");
}

void openSettingRecordscreenPermission()
{
    static std::atomic_bool done { false };
    logOnce(done, "openSettingRecordscreenPermission");
}

IMacUsbDevice::IMacUsbDevice(QObject *parent)
    : QObject(parent)
{
    m_source = IDeviceEventSource::create(this);
    connect(m_source, &IDeviceEventSource::sgDeviceEvent, this,
            [this](bool connected, const QString &vid, const QString &pid) {
                // Puts both ids without a separator into brackets, the form the parser expects.
                deviceConnectedNotification(connected,
                                            QStringLiteral("video device [%1%2]").arg(vid, pid));
            });
    qDebug() << "watching video devices";
}

void IMacUsbDevice::setUseAVFoundation(const bool &use)
{
    m_useAVFoundation = use;
    // The libuvc back end detaches video nodes: watch USB devices instead.
    m_source->setUsbMode(!use);
}

void IMacUsbDevice::deviceConnectedNotification(bool connected, QString text)
{
    if (text.contains(QLatin1String("AppleUSBAudioEngine"), Qt::CaseInsensitive))
        return;
    // Without a "[" lastIndexOf() gives -1, so the text is taken from its start.
    QString id = text.mid(text.lastIndexOf(QLatin1Char('[')) + 1);
    id = id.left(id.indexOf(QLatin1Char(']')) < 0 ? id.size() : id.indexOf(QLatin1Char(']')));
    // Both back ends on Linux name devices "pid:vid", so the flag does not change the form.
    const QString ids = id.right(8).toLower();
    // "video device [1A2B3C4D]" gives ids "1a2b3c4d" and the name "3c4d:1a2b", product id first.
    const QString name = QStringLiteral("%1:%2").arg(ids.right(4), ids.left(4));
    emit connectionChanged(connected, name);
    qDebug() << "connect: " << (connected ? "true" : "false") << name << id << "avfoundation"
             << m_useAVFoundation;
}
