#pragma once

// The secondary camera: the small picture-in-picture camera of the Visualizer and Doccamera
// pages. A thread of its own over the video device layer, with no stills, captures, edging
// or controls: it opens a device by id, streams the first offered size at least 400 pixels
// wide (else the device's largest), and emits paced RGB888 previews.
//
// Threads: the GUI thread calls openCamera, closeCamera, setPreviewFlag and the destructor;
// the thread's own run() opens the device, streams it and releases it. Previews reach the GUI
// thread through a one-frame mailbox (a newer frame replaces an undelivered one).

#include "camera/framedecoder.h"
#include "camera/framemailbox.h"
#include "platform/ivideodevice.h"

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QSize>
#include <QThread>
#include <QVariant>

#include <atomic>
#include <memory>

class IMacSmallCameraThread : public QThread
{
    Q_OBJECT
public:
    explicit IMacSmallCameraThread(QObject *parent = nullptr);
    ~IMacSmallCameraThread() override;

    void openCamera(const QVariant &id);
    // Stops the thread, waiting for a set-up in progress; the device is released there.
    void closeCamera();
    void setPreviewFlag(const bool &on);
    // The size asked for; the first frame's set-up replaces one the device lacks.
    void setResolution(QSize size);

    // The size streamed for the offered sizes and a request (see above).
    static QSize chooseSize(const QList<QSize> &supported, const QSize &requested);
    // The size streamed by the open session, empty before.
    QSize streamingSize() const;

signals:
    void sgResult(int code);
    void sgPreviewImage(const QImage &image);

protected:
    void run() override;

private:
    bool initSession();
    void destroySession();
    void onReadable();
    void receiveFrame(const QImage &picture);
    void stopLost(const QString &why);

    QVariant m_deviceId;
    mutable QMutex m_lock; // guards the sizes and the requested size
    QList<QSize> m_supported;
    QSize m_requested { -1, -1 };
    QSize m_streaming;

    // Run thread only.
    std::unique_ptr<IVideoDevice> m_device;
    MjpegDecoder m_mjpeg;
    QImage m_lastFrame;
    QElapsedTimer m_lastPreview;
    bool m_lost = false;

    std::atomic_bool m_stop { false };
    std::atomic_bool m_preview { true };
    const bool m_everyFrame; // pacing rule, from the system version read at construction
    FrameMailbox m_mailbox;
};
