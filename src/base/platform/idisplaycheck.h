#pragma once

#include <QString>

// Whether the window system Qt would start on can be reached, asked before the application
// object exists: Qt's X11 platform aborts the process when it finds no X server. Returns an
// empty text when the program can start (or when another platform is chosen, which Qt checks
// itself), else what is missing, in words for the user.
QString missingDisplay(int argc, char **argv);
