#pragma once

// The screen scale factors, the application-data folder and small file helpers. The user's
// settings are ISettings (service/isettings.h), owned by IConfigureService; the run-time
// state is IAppState (app/iappstate.h). The interface helpers that fix the look of the program
// (fonts, colours, ready-styled widgets) are the kit's: kit/iglobals_ui.h.

#include "cameradata/icameradata.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPair>
#include <QSize>
#include <QString>
#include <QStringList>

// ---- screen scale factors ---------------------------------------------------------------
// Design sizes are for a 1920x1080 screen; every size is multiplied by IGSQUARERATE.
// 0.0 until computeScreenScaleFactors() ran; set once on the GUI thread, never changed after.
extern double IGWIDTHRATE;
extern double IGHEIGHTRATE;
extern double IGSQUARERATE;

// Computes the three factors for a screen of width x height device-independent pixels.
void computeScreenScaleFactors(int width, int height);
// Computes the three factors from the whole geometry of the primary screen.
void computeScreenScaleFactors();
// A design size in pixels on this screen.
inline int scaledPx(double n)
{
    return int(n * IGSQUARERATE);
}

// ---- start-up ------------------------------------------------------------------------------

// Writable application-data location + "/" + sub; the folder is created when missing.
QString appDataPath(const QString &sub);
// Operating-system product version; "" on Linux.
QString systemProductVersion();
// LCID text ("2052", "1033", ...) of the system locale's language.
QString getLocaleToLangID();
// A new UUID as text without its braces: the id of every slide and board element.
QString createUuidString();

// True when the interface language (the setting lang/langid) is Simplified Chinese ("2052"
// exactly). GUI thread.
bool isSimplifiedChinese();

// ---- file helpers ------------------------------------------------------------------------

// A picture file, format taken from the content; size 0x0 reads at full size, otherwise the
// reader scales into size keeping the aspect ratio. Null on failure. Any thread.
QImage loadLocalImage(const QString &path, const QSize &size = QSize(0, 0));
// Removes the batch cache folder that holds path. Only folders inside the application's
// "cache/" folder are removed; anything else is refused and logged.
bool deleteParentDirectory(const QString &path);
// prefix + number zero-padded to width digits.
QString numberedName(const QString &prefix, int number, int width);
// "*.jpg", "*.jpeg", "*.bmp", "*.png", "*.tiff", "*.tif".
QStringList imageNameFilters();
