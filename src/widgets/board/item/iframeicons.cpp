/*
 * Makes icon buttons and pixmaps sized by the display factor IGSQUARERATE or by a given scale.
 */
#include "board/item/iframeicons.h"

#include "kit/iglobals_ui.h"

#include <QIcon>
#include <QToolButton>

QToolButton *createToolButton(const QString &tooltip, const QString &iconPath, const QSize &size)
{
    auto *button = new QToolButton;
    button->setIcon(QIcon(iconPath));
    button->setIconSize(
        QSize(qRound(size.width() * IGSQUARERATE), qRound(size.height() * IGSQUARERATE)));
    button->setStyleSheet(QStringLiteral("QToolButton{border:none;}"));
    button->setToolTip(fontHtml(tooltip, uiFont(15, 50), QColor(87, 118, 118)));
    return button;
}

QPixmap loadPixmapScaled(const QString &path, double scale)
{
    const QPixmap pixmap(path);
    // A null pixmap has no size to scale, and a factor of 1 needs no second rendering.
    if (pixmap.isNull() || scale == 1.0)
        return pixmap;
    const QSize size(int(pixmap.width() * scale), int(pixmap.height() * scale));
    // QIcon may return less than the size asked for, as it does not enlarge raster pictures.
    return QIcon(path).pixmap(size, QIcon::Normal, QIcon::Off);
}

QPixmap loadPixmapInHighRes(const QString &path)
{
    return loadPixmapScaled(path, float(IGSQUARERATE));
}
