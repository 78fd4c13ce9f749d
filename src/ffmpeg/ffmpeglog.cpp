/*
 * Turns FFmpeg error codes into readable text and limits FFmpeg's own logging to errors.
 */
#include "ffmpeglog.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <mutex>

Q_LOGGING_CATEGORY(lcFFmpeg, "pallarix.ffmpeg")

QString avErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QStringLiteral("%1 (%2)").arg(QString::fromLocal8Bit(text)).arg(code);
}

void quietFFmpegLog()
{
    // Repeated calls, from different threads too, set the level a single time.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}
