#pragma once

#include <QLoggingCategory>

// Log category of the camera (manager, back ends, device layer in platform/, synthetic camera).
Q_DECLARE_LOGGING_CATEGORY(lcCamera)
