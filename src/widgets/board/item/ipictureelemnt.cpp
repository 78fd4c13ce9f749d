/*
 * Holds a picture twice: m_pixmap is the kept copy, and the base pixmap item has the displayed
 * one. Files come in through loadSource, which checks and decodes before it touches either copy.
 * resize and setColor work from the kept copy and store the result in both through setPixmap,
 * while fill points are drawn into m_workImage, which then becomes the kept copy. To free the
 * memory of a picture, call ensureImageSource, then cachePixmp, and later reloadFromCache.
 */
#include "board/item/ipictureelemnt.h"

#include "app/iglobals.h"
#include "board/iboardlog.h"
#include "opencv/ipicturefile.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStyleOptionGraphicsItem>

namespace {

QString resourceNameFor(const QString &path)
{
    // suffix() takes what follows the last dot and keeps its case, so /a/photo.JPG gives a new
    // identifier ending in .JPG.
    return QStringLiteral("%1.%2").arg(createUuidString(), QFileInfo(path).suffix());
}

} // namespace

IPictureElemnt::IPictureElemnt(QGraphicsItem *parent)
    : IOwnKeysElement<IAbstractGraphicsPixmapElemnt>(parent)
{
    initializeProperty();
}

IPictureElemnt::IPictureElemnt(const QString &path, QGraphicsItem *parent)
    : IOwnKeysElement<IAbstractGraphicsPixmapElemnt>(parent)
{
    initializeProperty();
    m_imageSource = path;
    m_imageSourceName = resourceNameFor(path);
    loadSource(path);
}

void IPictureElemnt::initializeProperty()
{
    setFlag(ItemSendsGeometryChanges, true);
    setFlag(ItemIsSelectable, true);
    setFlag(ItemIsMovable, false);
    setId(createUuidString());
    setLocked(false);
    m_isFill = false;
}

bool IPictureElemnt::loadSource(const QString &path)
{
    // The check comes first, so a file it rejects never reaches the decoder below.
    const IPictureFile::Problem problem = IPictureFile::check(path);
    if (problem != IPictureFile::Problem::None) {
        qCWarning(lcBoard) << "picture not shown:" << path << IPictureFile::reason(problem);
        return false;
    }
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull()) {
        qCWarning(lcBoard) << "cannot load picture" << path << reader.errorString();
        return false;
    }
    m_pixmap = QPixmap::fromImage(image);
    if (m_pixmap.width() != 0 && m_pixmap.height() != 0)
        QGraphicsPixmapItem::setPixmap(m_pixmap);
    return true;
}

void IPictureElemnt::paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
                           QWidget *widget)
{
    QStyleOptionGraphicsItem plain(*option);
    // QGraphicsPixmapItem draws a dashed frame around a selected item; clearing the state in a
    // copy of the option suppresses it.
    plain.state &= ~QStyle::State_Selected;
    QGraphicsPixmapItem::paint(painter, &plain, widget);
}

void IPictureElemnt::setPixmap(const QPixmap &pixmap)
{
    // The base setPixmap is not virtual: a call through a QGraphicsPixmapItem pointer would change
    // the displayed picture and leave m_pixmap behind.
    QGraphicsPixmapItem::setPixmap(pixmap);
    m_pixmap = pixmap;
}

IElement *IPictureElemnt::deepCopy() const
{
    auto *copy = new IPictureElemnt;
    copyItemParameters(copy);
    return copy;
}

void IPictureElemnt::copyItemParameters(IElement *target) const
{
    auto *other = dynamic_cast<IPictureElemnt *>(target);
    if (!other)
        return;
    other->m_imageSource = m_imageSource;
    other->m_imageSourceName = m_imageSourceName;
    // Pixmaps are implicitly shared, so the copy takes no pixel memory of its own until one side
    // changes.
    other->setPixmap(m_pixmap);
    IOwnKeysElement<IAbstractGraphicsPixmapElemnt>::copyItemParameters(target);
}

void IPictureElemnt::setElementProperty(ZK_IBOARD_ENUM::ElementStype key, QVariant value)
{
    // A written picture name is dropped here, without reaching the base class; setImageSource
    // makes a new name with each new path.
    if (key == ZK_IBOARD_ENUM::ELEMENT_PICTURE_FILE)
        setImageSource(value.toString());
    else if (key != ZK_IBOARD_ENUM::ELEMENT_PICTURE_NAME)
        IOwnKeysElement<IAbstractGraphicsPixmapElemnt>::setElementProperty(key, value);
}

QVariant IPictureElemnt::getElementProperty(ZK_IBOARD_ENUM::ElementStype key)
{
    if (key == ZK_IBOARD_ENUM::ELEMENT_PICTURE_FILE)
        return m_imageSource;
    if (key == ZK_IBOARD_ENUM::ELEMENT_PICTURE_NAME)
        return m_imageSourceName;
    return IOwnKeysElement<IAbstractGraphicsPixmapElemnt>::getElementProperty(key);
}

IPictureElemnt *IPictureElemnt::fromPixmap(QPixmap &pixmap, int width, int height)
{
    // Each scaling keeps the aspect ratio, so the height decides when both are given: 400x300 with
    // width 200 becomes 200x150, and height 300 then brings it back to 400x300 with the detail of
    // the smaller one.
    if (width != -1 && !pixmap.isNull())
        pixmap = pixmap.scaledToWidth(width);
    if (height != -1 && !pixmap.isNull())
        pixmap = pixmap.scaledToHeight(height);
    auto *element = new IPictureElemnt;
    element->setPixmap(pixmap);
    return element;
}

IPictureElemnt *IPictureElemnt::fromSource(const QString &path, int width, int height)
{
    // A file that fails to load still yields an element, with an empty picture and the path
    // stored.
    auto *element = new IPictureElemnt(path);
    QPixmap shown = element->pixmap();
    if (width != -1 && !shown.isNull())
        shown = shown.scaledToWidth(width);
    if (height != -1 && !shown.isNull())
        shown = shown.scaledToHeight(height);
    // The scaled picture becomes the kept one too; reloadFromCache would bring back the file's
    // full size.
    element->setPixmap(shown);
    return element;
}

void IPictureElemnt::setImageSource(const QString &path)
{
    // The same path is not read again, even if the file has changed; reloadFromCache does reread
    // it.
    if (path == m_imageSource)
        return;
    m_imageSource = path;
    m_imageSourceName = resourceNameFor(path);
    loadSource(path);
}

void IPictureElemnt::resize(int width, int height, bool stretch)
{
    if (m_pixmap.isNull())
        return;
    // The result replaces the kept copy, so detail lost by shrinking does not return on enlarging.
    // Without stretch, 400x300 resized to 200x200 gives 200x150.
    setPixmap(
        m_pixmap.scaled(width, height, stretch ? Qt::IgnoreAspectRatio : Qt::KeepAspectRatio));
}

void IPictureElemnt::setColor(const QColor &color)
{
    if (m_pixmap.isNull())
        return;
    QImage image = m_pixmap.toImage();
    // Every pixel is overwritten, so only the size of the old picture survives.
    image.fill(color);
    setPixmap(QPixmap::fromImage(image));
}

void IPictureElemnt::createFromFillColor(const QColor &color, const QList<QPointF> &points,
                                         const QRectF &rect)
{
    m_fillPoints = points;
    m_fillColor = color;
    m_isFill = true;
    m_fillRect = rect;
    // The points and the rectangle must be set by now, since paintImage reads both, and the work
    // image has to exist before it is painted on.
    resizeImage(&m_workImage, rect.toRect(), color);
    paintImage(m_fillColor);
    m_pixmap = QPixmap::fromImage(m_workImage);
}

void IPictureElemnt::resizeImage(QImage *image, const QRect &rect, QColor)
{
    *image = QImage(rect.size(), QImage::Format_ARGB32);
    image->fill(Qt::transparent);
}

void IPictureElemnt::paintImage(QColor color)
{
    // An empty rectangle gives a null image, on which a painter cannot begin.
    if (m_workImage.isNull())
        return;
    QPainter painter(&m_workImage);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(color, Qt::SolidPattern));
    // Squares of 3.5 overlap for points one unit apart, which leaves no gaps. With the rectangle
    // at (10,20), the point (12,25) covers (1.5,4.5) to (5,8).
    for (const QPointF &p : qAsConst(m_fillPoints))
        painter.drawRect(QRectF(p - m_fillRect.topLeft() - QPointF(0.5, 0.5), QSizeF(3.5, 3.5)));
}

bool IPictureElemnt::ensureImageSource()
{
    if (!m_imageSource.isEmpty() && QFileInfo(m_imageSource).isFile())
        return true;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
        + QStringLiteral("/cache");
    if (!QDir().mkpath(folder)) {
        qCWarning(lcBoard) << "cannot create the picture cache folder" << folder;
        return false;
    }
    // The suffix also selects the format to save in: photo.JPG is saved as jpg, and an empty or
    // unlisted suffix becomes png.
    QString suffix = QFileInfo(m_imageSource).suffix().toLower();
    if (suffix.isEmpty() || !QImageReader::supportedImageFormats().contains(suffix.toLatin1()))
        suffix = QStringLiteral("png");
    const QString target
        = folder + QLatin1Char('/') + createUuidString() + QLatin1Char('.') + suffix;
    // QSaveFile writes to a temporary file and puts the target in place on commit, so a failed
    // save leaves no partial picture there.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || !pixmap().save(&file, suffix.toLatin1().constData())
        || !file.commit()) {
        qCWarning(lcBoard) << "cannot cache the picture to" << target << file.errorString();
        file.cancelWriting();
        return false;
    }
    m_imageSource = target;
    return true;
}

void IPictureElemnt::cachePixmp()
{
    // Both copies must go, as either one alone would keep the pixels alive. Make sure
    // ensureImageSource returned true before this, or there may be no file to reload from.
    m_pixmap = QPixmap();
    QGraphicsPixmapItem::setPixmap(m_pixmap);
}

void IPictureElemnt::reloadFromCache()
{
    loadSource(m_imageSource);
}
