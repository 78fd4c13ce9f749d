// The frame handler, the descriptor steps and the descriptor dump of the libuvc back end.

#include "camera/uvc/iuvcthread.h"

#include "cameradata/cameralog.h"
#include "opencv/iopencvapi.h"

#include <QFile>
#include <QStandardPaths>

// libuvc accepts only a plain function with a user pointer, so user must be the IUvcThread that
// started the stream. The call is virtual: an override of uvccallbackfun2 receives the frames
// instead.
void IUvcThread::uvccallbackfun1(uvc_frame *frame, void *user)
{
    static_cast<IUvcThread *>(user)->uvccallbackfun2(frame);
}

// Takes the mutex only for short reads and stores, and releases it before decoding, drawing and
// emitting, so other threads aren't held up for a whole frame.
void IUvcThread::uvccallbackfun2(uvc_frame *frame)
{
    if (!frame || !frame->data)
        return;
    // Counted before decoding, so a camera that sends undecodable frames still counts as alive for
    // the watchdog.
    ++m_frames;
    uvc_frame_format format;
    {
        QMutexLocker locker(&mutex);
        format = frameFormat;
    }
    const QSize size(int(frame->width), int(frame->height));
    QImage picture;
    if (format == UVC_FRAME_FORMAT_MJPEG) {
        picture = m_mjpeg.decode(static_cast<const unsigned char *>(frame->data), frame->data_bytes,
                                 size.isEmpty() ? QSize(16384, 16384) : size);
    } else {
        // At the frame's own size and step, only when its bytes cover them.
        const int step = frame->step ? int(frame->step) : size.width() * 2;
        // A step of 0 falls back to two bytes per pixel: a 640-wide YUYV frame gets 1280 bytes per
        // row.
        picture = FrameDecoder::decodeYuyv(static_cast<const unsigned char *>(frame->data),
                                           frame->data_bytes, size, step);
    }
    if (picture.isNull()) {
        // Logs the 1st, 31st, 61st drop and so on, so a bad stream can't flood the log. A dropped
        // frame leaves a pending still and the capture count alone; the next good frame serves
        // them.
        if (m_dropped++ % 30 == 0)
            qCCritical(lcCamera) << "camera" << deviceId << "dropped frame" << frame->sequence
                                 << "bytes" << frame->data_bytes << size;
        return;
    }
    picture = a3ConvertA4(picture);

    bool still = false, edging = false;
    FlipType mirror = FlipNone;
    {
        // The still flag is read and cleared under one lock, so one request takes exactly one
        // frame. The other settings are copied here, and a change made later applies from the next
        // frame.
        QMutexLocker locker(&mutex);
        if (m_lost)
            return; // frames after the loss was reported: the camera opens again first
        still = m_stillPending;
        m_stillPending = false;
        edging = autoEdgeFlag;
        mirror = flipMode;
        if (still)
            keepFrame(picture);
    }
    if (still) {
        // The still is neither mirrored, previewed nor counted.
        emit sgStillImage(picture);
        return;
    }
    if (mirror != FlipNone)
        picture = picture.mirrored(mirror == FlipHorizontal || mirror == FlipBoth,
                                   mirror == FlipVertical || mirror == FlipBoth);
    {
        // The lock was released after the first check, so a loss may have been reported meanwhile;
        // a lost camera must not get a new kept picture.
        QMutexLocker locker(&mutex);
        if (!m_lost)
            keepFrame(picture);
    }
    // Outlines go on a copy for the preview only.
    QImage preview = picture;
    if (edging) {
        // A deep copy is needed because the Mat writes straight into the pixels; otherwise the
        // outlines would also show in the lamp frame and the captured picture. The borders are
        // found once, before the first outline is drawn.
        preview = picture.copy();
        cv::Mat mat = IOpencvApi::cvImage2Mat(preview); // shares preview's pixels
        for (const AutoEdgeData &r : liveBorders(mat))
            drawOutline(mat, r);
    }
    offerLampFrame(picture);
    postPreview(preview);

    bool lightsOn = false, lightsOff = false;
    {
        // Counting from 0, the first frame switches the lights on, the next four only advance the
        // count, and the sixth (count 5) ends the capture and becomes its picture. Only the
        // decision is made under the lock; the actions follow after it.
        QMutexLocker locker(&mutex);
        if (captureFlag) {
            if (captureCount == 0)
                lightsOn = true;
            if (captureCount == 5) {
                lightsOff = true;
                captureFlag = false;
            }
            ++captureCount;
            // Restarted on each counted frame, so captureDue measures the silence since the last
            // one. At 1 fps the six frames take longer than kStillTimeoutMs, yet no single gap
            // does.
            m_captureFrameClock.start();
        }
    }
    if (lightsOn) {
        queueRegister(kRegisterLineLaser, 1);
        queueRegister(kRegisterBridgeLight, 1);
    }
    // The writes are queued because this thread may make no uvc call. The picture is already
    // decoded, so switching off can't darken it.
    if (lightsOff) {
        queueRegister(kRegisterLineLaser, 0);
        queueRegister(kRegisterBridgeLight, 0);
        emit sgCaptureImage(picture);
    }
}

// Format, list and mode change under one lock, so a reader holding the mutex never sees a mix of
// two streams.
void IUvcThread::setStreamState(uvc_frame_format format, const QList<CameraResolution> &list,
                                const CameraResolution &current)
{
    QMutexLocker locker(&mutex);
    frameFormat = format;
    resolutionList = list;
    resolution = current;
}

// A null list gives YUYV and a null descriptor, which resolutionsOf turns into an empty list.
const uvc_format_desc_t *IUvcThread::chooseFormat(const uvc_format_desc_t *formats,
                                                  uvc_frame_format *format)
{
    *format = UVC_FRAME_FORMAT_YUYV;
    for (const uvc_format_desc_t *f = formats; f; f = f->next) {
        if (f->bDescriptorSubtype == UVC_VS_FORMAT_MJPEG) {
            *format = UVC_FRAME_FORMAT_MJPEG;
            return f;
        }
    }
    return formats;
}

QList<CameraResolution> IUvcThread::resolutionsOf(const uvc_format_desc_t *format)
{
    QList<CameraResolution> list;
    if (!format)
        return list;
    for (const uvc_frame_desc_t *d = format->frame_descs; d; d = d->next) {
        const QSize size(d->wWidth, d->wHeight);
        const uint32_t interval = d->dwDefaultFrameInterval; // 100 ns units
        // The fraction is cut off, not rounded: 333333 gives 30, while 333334 gives 29. The test
        // for 0 avoids a division by zero.
        const int fps = interval ? int(1.0 / (interval / 10000000.0)) : 10;
        list.append({ size, size, fps });
    }
    sortByWidth(list);
    return list;
}

// Ascending order matters to chooseResolution, which takes the last entry as the widest. 1280x720,
// 640x480, 640x360 becomes 640x480, 640x360, 1280x720.
void IUvcThread::sortByWidth(QList<CameraResolution> &list)
{
    // Bubble sort swapping only strictly greater widths: equal widths keep their order.
    for (int end = list.size() - 1; end > 0; --end)
        for (int i = 0; i < end; ++i)
            if (list[i].size.width() > list[i + 1].size.width())
                list.swapItemsAt(i, i + 1);
}

CameraResolution IUvcThread::chooseResolution(const QList<CameraResolution> &list,
                                              const CameraResolution &current)
{
    if (list.isEmpty())
        return current;
    if (current.size == QSize(0, 0))
        return list.last();
    for (const CameraResolution &e : list) {
        if (e.size == current.size) {
            // Starts from current so that its remaining fields survive; only the size and rate
            // come from the entry.
            CameraResolution out = current;
            out.size = e.realSize;
            out.fps = e.fps;
            return out;
        }
    }
    return list.first();
}

double IUvcThread::exposureDefault(uint32_t minimum, uint32_t maximum)
{
    // For 100 and 10100 this gives 4200. The subtraction is unsigned, so maximum must not be below
    // minimum.
    return double(uint32_t(maximum - minimum)) * 0.42;
}

CameraResolution IUvcThread::analysisFile()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
        + QStringLiteral("/other/zkcamerainfo");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A missing dump changes nothing.
        qCInfo(lcCamera) << "no descriptor dump" << path;
        QMutexLocker locker(&mutex);
        return resolution;
    }
    // analysisText locks the mutex itself, so it is called with no lock held.
    return analysisText(file.readAll());
}

CameraResolution IUvcThread::analysisText(const QByteArray &dump)
{
    const int zero = dump.indexOf('\0');
    QString text = QString::fromLatin1(zero >= 0 ? dump.left(zero) : dump);
    const int mjpg = text.indexOf(QLatin1String("(MJPG)"));
    if (mjpg >= 0)
        text = text.mid(mjpg);
    // With the text now starting at "(MJPG)", the next "Format(" opens another format, whose sizes
    // must not join the list.
    const int next = text.indexOf(QLatin1String("Format("));
    if (next > 0)
        text = text.left(next);
    const int first = text.indexOf(QLatin1String("FrameDescriptor"));
    if (first >= 0)
        text = text.mid(first);

    QList<CameraResolution> list;
    const QStringList parts = text.split(QLatin1String("FrameDescriptor"), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        CameraResolution pending;
        bool haveSize = false;
        const QStringList lines = part.split(QLatin1String("\n\t\t\t"), Qt::SkipEmptyParts);
        for (const QString &raw : lines) {
            const QString line = raw.trimmed();
            if (line.startsWith(QLatin1String("size"))) {
                const QString word = line.split(QLatin1Char(' '), Qt::SkipEmptyParts).last();
                const QStringList wh = word.split(QLatin1Char('x'));
                bool okW = false, okH = false;
                const int w = wh.first().toInt(&okW);
                const int h = wh.last().toInt(&okH);
                // The count check matters: a lone "640" is both first and last, and would
                // otherwise pass as 640x640.
                haveSize
                    = wh.size() >= 2 && okW && okH && w >= 1 && w <= 16384 && h >= 1 && h <= 16384;
                if (haveSize)
                    pending = { QSize(w, h), QSize(w, h), 0 };
            } else if (line.startsWith(QLatin1String("interval")) && haveSize) {
                // The split needs three tabs after a newline, so a piece may still hold further
                // lines; only the first carries the rate. "interval[0]: 1/30" yields 30.
                const QString firstLine = line.split(QLatin1Char('\n')).first();
                const QString word = firstLine.split(QLatin1Char(' '), Qt::SkipEmptyParts).last();
                const int slash = word.lastIndexOf(QLatin1Char('/'));
                bool ok = false;
                const int fps = slash >= 0 ? word.mid(slash + 1).toInt(&ok) : 0;
                // Skips just this interval; the size stays valid for the descriptor's next one.
                // Each accepted interval adds its own entry, so 1/30 and 1/15 list the same size
                // twice.
                if (!ok || fps < 1 || fps > 240)
                    continue;
                pending.fps = fps;
                list.append(pending);
            }
        }
    }
    sortByWidth(list);
    QString pid, vid;
    {
        QMutexLocker locker(&mutex);
        const QStringList id = deviceId.split(QLatin1Char(':'));
        pid = id.first();
        vid = id.last();
    }
    list = getVirtualResolution(list, pid, vid);

    QMutexLocker locker(&mutex);
    // The old list stays too, so a dump without usable sizes changes nothing.
    if (list.isEmpty())
        return resolution; // nothing parsed: keep what was there
    resolutionList = list;
    // Unlike chooseResolution, an unset size takes the first entry here, not the last.
    if (resolution.size == QSize(0, 0)) {
        resolution = list.first();
    } else {
        // The first match wins, so a size listed at several rates gets the earliest one. A size
        // that isn't listed stays as it was.
        for (const CameraResolution &e : list) {
            if (e.size == resolution.size) {
                resolution.size = e.realSize;
                resolution.fps = e.fps;
                break;
            }
        }
    }
    for (const CameraResolution &e : list)
        qCInfo(lcCamera) << e.fps << e.size << e.realSize;
    return resolution;
}
