#pragma once

#include <QLoggingCategory>

// Capture strip, its timer panel and dialogs, the Document file list and the scan preview.
Q_DECLARE_LOGGING_CATEGORY(lcLists) // "pallarix.lists"
