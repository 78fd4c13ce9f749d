/*
 * Formats FFmpeg error codes as text and does FFmpeg's process-wide setup once, however often
 * av::setUp() is called.
 */
#include "ffmpeglog.h"

#include "avhandles.h"

Q_LOGGING_CATEGORY(lcFFmpeg, "pallarix.ffmpeg")

QString avErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QStringLiteral("%1 (%2)").arg(QString::fromLocal8Bit(text)).arg(code);
}

void av::setUp()
{
    static const bool done = [] { // thread-safe: other callers wait for the first
        av_log_set_level(AV_LOG_ERROR);
        avdevice_register_all();
        return true;
    }();
    Q_UNUSED(done);
}
