#pragma once

#include <QLoggingCategory>

// Log category of the camera layer (manager, back ends, device layer, synthetic camera).
Q_DECLARE_LOGGING_CATEGORY(lcCamera)
