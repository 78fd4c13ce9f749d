#pragma once

#include <QLoggingCategory>

// Logging category of the whiteboard ("pallarix.board").
Q_DECLARE_LOGGING_CATEGORY(lcBoard)
