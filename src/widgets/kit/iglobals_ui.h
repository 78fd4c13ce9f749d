#pragma once

// The interface helpers of the globals: the interface font and accent colour by language,
// rich-text tool tips, ready-styled combo boxes, labels, line edits, progress bars and
// separator lines, pixmaps and opening files with the system. Every size is a design size
// times IGSQUARERATE. GUI thread.

#include "app/iglobals.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QWidget;

// Backgrounds of the gradient tool buttons.
static const QString shadedGradient = QStringLiteral(
    "qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1, stop:0 rgba(80, 80, 80, 255), "
    "stop:1 rgb(40,40,40));");
static const QString flatGradient = QStringLiteral(
    "qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1, stop:0 rgba(40, 40, 40, 255), "
    "stop:0.5 rgb(40,40,40),stop:1 rgba(40,40,40,255));");

// Point size of a design size on a desktop of dpiX logical dots per inch.
int uiPointSize(int size, int dpiX);
QFont uiFont(int size, int weight);
QColor accentColor();
QString fontHtml(const QString &text, const QFont &font, const QColor &color);
// Body text of dialogs and panels.
inline const QColor kTextColor(0x33, 0x33, 0x33);
// A tool button's rich-text tool tip.
QString tooltipHtml(const QString &text);

// Style sheet of our scroll bars, both ways: a thin rounded half-dark handle on a clear
// groove, without arrows.
QString scrollBarStyle();

QComboBox *createComboBox(const QStringList &items, int height, const QFont &boxFont,
                          int itemHeight, const QFont &listFont, QWidget *parent);
// createComboBox whose items carry the icon of the same index (icons may be shorter).
QComboBox *createIconComboBox(const QStringList &items, const QStringList &icons, int height,
                              const QFont &boxFont, int itemHeight, const QFont &listFont,
                              QWidget *parent);
QLabel *createColorLabel(const QString &text, const QColor &color, QWidget *parent);
QLabel *createColorLabel(const QString &text, const QColor &color, const QFont &font,
                         QWidget *parent);
QLabel *createBlackLabel(const QString &text, QWidget *parent);
QLineEdit *createLineEdit(const QString &text, QWidget *parent);
QLineEdit *createLineEdit(const QString &text, const QColor &textColor, const QColor &borderColor,
                          const QColor &backgroundColor, QWidget *parent);
QProgressBar *createProgressBar(Qt::Orientation orientation, int thickness, const QColor &chunk,
                                const QColor &background, QWidget *parent);
QWidget *createSeparatorLine(int height, const QColor &color, QWidget *parent);

// A picture file as a pixmap (see loadLocalImage); null on failure.
QPixmap loadLocalPixmap(const QString &path, const QSize &size = QSize(0, 0));

// Opens a local file or folder with the system's default application.
bool openUrl(const QString &path);
