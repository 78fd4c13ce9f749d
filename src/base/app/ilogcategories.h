#pragma once

// Log categories of the shell (start-up, settings, single instance), the widget kit, the
// main window and the bridge to the image library. The picture operations use
// lcImageOps (opencv/imageopslog.h); every other area declares its own category beside its
// code. Our own failures go out at critical level, which the message handler writes.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcShell) // "pallarix.shell"
Q_DECLARE_LOGGING_CATEGORY(lcKit) // "pallarix.kit"
Q_DECLARE_LOGGING_CATEGORY(lcFrame) // "pallarix.frame"
Q_DECLARE_LOGGING_CATEGORY(lcBridge) // "pallarix.bridge"
