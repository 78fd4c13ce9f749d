#pragma once

// application.ini: the file every settings read and write opens anew.

#include <QString>

class QSettings;

// appDataPath("ini/") + "application.ini".
QString iniFilePath();
// Writes pending changes and checks that they reached the file; logs a failure.
bool syncAndCheck(QSettings &settings);
