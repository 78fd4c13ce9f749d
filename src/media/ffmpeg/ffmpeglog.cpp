#include "ffmpeglog.h"

#include "avlibrary.h"

Q_LOGGING_CATEGORY(lcFFmpeg, "pallarix.ffmpeg")

QString avErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av::load())
        av::lib().av_strerror(code, text, sizeof text);
    return QStringLiteral("%1 (%2)").arg(QString::fromLocal8Bit(text)).arg(code);
}
