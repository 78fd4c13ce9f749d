#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

class QToolButton;

// Borderless tool button with the icon at round(size x IGSQUARERATE) and a rich-text tool
// tip; no parent (the caller's layout takes it). Used by the frames, the palette and the
// text tool bar.
QToolButton *createToolButton(const QString &tooltip, const QString &iconPath, const QSize &size);

// The picture at path; above scale 1 the same file rendered again at its size times the
// scale factor, so that SVG icons stay sharp. A missing file gives a null pixmap.
QPixmap loadPixmapInHighRes(const QString &path);
// As above with an explicit factor (the text frame's buttons use 1.5 for the padlock).
QPixmap loadPixmapScaled(const QString &path, double scale);
