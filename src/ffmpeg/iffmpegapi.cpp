/*
 * Creates the recorder facade on first use and shares it.
 */
#include "ffmpeg/iffmpegapi.h"

#include <QDebug>

IFFmpegApi *IFFmpegApi::instance()
{
    static IFFmpegApi api;
    return &api;
}

void IFFmpegApi::destoryRecord()
{
    qDebug() << "IFFmpegApi::destoryRecord";
}
