#pragma once

#include <QLoggingCategory>

// Log category of the picture conversions, filters and the image library bridge.
Q_DECLARE_LOGGING_CATEGORY(lcImageOps)
