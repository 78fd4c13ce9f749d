#pragma once

#include <QLoggingCategory>
#include <QString>

// Log category of recording, the time-lapse writer and the network camera.
Q_DECLARE_LOGGING_CATEGORY(lcFFmpeg)

// FFmpeg's text for an error code, with the code.
QString avErrorText(int code);
