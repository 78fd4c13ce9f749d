/*
 * Defines the log categories under the names that filter rules match.
 */
#include "app/ilogcategories.h"

Q_LOGGING_CATEGORY(lcShell, "pallarix.shell")
Q_LOGGING_CATEGORY(lcKit, "pallarix.kit")
Q_LOGGING_CATEGORY(lcFrame, "pallarix.frame")
Q_LOGGING_CATEGORY(lcBridge, "pallarix.bridge")
