#include "board/path/ipathelement.h"

#include "app/iglobals.h"
#include "board/iboardlog.h"

#include <QGraphicsScene>
#include <QPaintEngine>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <cstring>

namespace {

// Bytes of every path element's kept picture together; an element whose picture would pass
// the budget draws its path instead. GUI thread only.
constexpr qint64 kCacheBudget = qint64(256) << 20;
qint64 g_cacheBytes = 0;

} // namespace

IPathElement::IPathElement(QGraphicsItem *parent)
    : IAbstractPathElement(parent)
{
    construct();
}

IPathElement::IPathElement(const QPainterPath &path, QGraphicsItem *parent)
    : IAbstractPathElement(path, parent)
{
    construct();
}

void IPathElement::construct()
{
    setLayer(-9000000.0);
    setFlag(ItemSendsGeometryChanges, true);
    setFlag(ItemIsSelectable, false);
    // Our own picture at item resolution stands for Qt's item coordinate cache (see the class).
    setCacheMode(NoCache);
    // The exposed rectangle lets long strokes stroke only the segments being repainted.
    setFlag(ItemUsesExtendedStyleOption, true);
}

void IPathElement::initialiseMade(int kind)
{
    setFlag(ItemIsSelectable, true);
    setFlag(ItemIsMovable, false);
    setId(createUuidString());
    setPathKind(kind);
}

IPathElement::~IPathElement()
{
    releaseCache();
}

QVariant IPathElement::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemSelectedChange)
        return QVariant(false);
    // Off every scene (erased, cleared), no picture is needed until it comes back.
    if (change == ItemSceneHasChanged && !value.value<QGraphicsScene *>())
        releaseCache();
    return IAbstractPathElement::itemChange(change, value);
}

void IPathElement::setPictureCacheEnabled(bool enabled)
{
    m_cacheEnabled = enabled;
    if (!enabled)
        releaseCache();
    update();
}

void IPathElement::releaseCache()
{
    g_cacheBytes -= m_cache.sizeInBytes();
    m_cache = QImage();
}

void IPathElement::setEraseRegion(const QRegion &region)
{
    m_eraseRegion = region;
    releaseCache();
    update();
}

void IPathElement::setSourceRegion(const QRegion &region)
{
    m_sourceRegion = region;
    releaseCache();
    update();
}

void IPathElement::setThickness(int thickness)
{
    if (thickness == m_thickness)
        return;
    prepareGeometryChange();
    m_thickness = thickness;
}

QRectF IPathElement::boundingRect() const
{
    const double t = m_thickness;
    return path().boundingRect().adjusted(-t, -t, t, t);
}

QPainterPath IPathElement::shape() const
{
    QPainterPath p;
    p.addRect(path().boundingRect());
    return p;
}

void IPathElement::ensureSourceRegion()
{
    if (m_sourceRegion.isEmpty())
        m_sourceRegion = QRegion(boundingRect().toRect());
}

QRegion IPathElement::sourceRegion()
{
    ensureSourceRegion();
    return m_sourceRegion;
}

bool IPathElement::addEraseRegion(const QRegion &region)
{
    // Falls back to the bounding rectangle as painting does, so an element whose maker left no
    // region is not removed by the first touch.
    ensureSourceRegion();
    if (m_sourceRegion.isEmpty()) {
        qCDebug(lcBoard) << "delete path item";
        return true;
    }
    // Only what lies on the element counts: the erase region stays small, and a band that
    // misses it repaints nothing.
    const QRegion hit = region.intersected(m_sourceRegion.boundingRect());
    if (hit.isEmpty())
        return false;
    m_eraseRegion += hit;
    if ((m_sourceRegion - m_eraseRegion).isEmpty()) {
        qCDebug(lcBoard) << "delete path item";
        return true;
    }
    if (!m_cache.isNull()) {
        // Erased pixels become transparent, as the clip would have left them.
        uchar *bits = m_cache.bits();
        const qsizetype stride = m_cache.bytesPerLine();
        for (const QRect &r : hit) {
            const QRect c = r.translated(-m_cacheRect.topLeft()).intersected(m_cache.rect());
            for (int y = c.top(); y <= c.bottom(); ++y)
                std::memset(bits + y * stride + c.left() * 4, 0, size_t(c.width()) * 4);
        }
    }
    update(hit.boundingRect());
    return false;
}

QColor IPathElement::paintColor() const
{
    QColor c = m_color;
    c.setAlpha(qBound(0, m_alpha, 255));
    return c;
}

void IPathElement::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    const QRectF exposed = option ? option->exposedRect : QRectF();
    if (!drawFromCache(painter, exposed))
        drawClipped(painter, path(), exposed);
}

QRegion IPathElement::visibleRegion(const QRectF &exposed)
{
    ensureSourceRegion();
    if (exposed.isEmpty())
        return m_sourceRegion - m_eraseRegion;
    const QRect area = exposed.toAlignedRect().adjusted(-1, -1, 1, 1);
    return m_sourceRegion.intersected(area) - m_eraseRegion.intersected(area);
}

void IPathElement::drawClipped(QPainter *painter, const QPainterPath &path, const QRectF &exposed)
{
    // Limited to the exposed part: a small repaint costs a small clip, and none when all of
    // it is erased.
    const QRegion visible = visibleRegion(exposed);
    if (visible.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing, true);
    // Intersected with the clip the view set.
    painter->setClipRegion(visible, Qt::IntersectClip);
    painter->drawPath(path);
}

bool IPathElement::drawFromCache(QPainter *painter, const QRectF &exposed)
{
    if (!m_cacheEnabled || !painter->paintEngine())
        return false;
    // Vector outputs (pictures, PDF, printers) get the path itself.
    const QPaintEngine::Type engine = painter->paintEngine()->type();
    if (engine != QPaintEngine::Raster && engine != QPaintEngine::OpenGL2)
        return false;
    ensureSourceRegion();
    const QRect rect = boundingRect().toAlignedRect().adjusted(-2, -2, 2, 2);
    const bool antialiased = painter->testRenderHint(QPainter::Antialiasing);
    if (m_cache.isNull() || rect != m_cacheRect || painter->pen() != m_cachePen
        || painter->brush() != m_cacheBrush || path() != m_cachePath
        || m_sourceRegion != m_cacheSource || antialiased != m_cacheAntialiased) {
        releaseCache();
        const qint64 bytes = qint64(rect.width()) * rect.height() * 4;
        if (rect.isEmpty() || g_cacheBytes + bytes > kCacheBudget)
            return false;
        m_cache = QImage(rect.size(), QImage::Format_ARGB32_Premultiplied);
        if (m_cache.isNull())
            return false;
        g_cacheBytes += m_cache.sizeInBytes();
        m_cache.fill(Qt::transparent);
        m_cacheRect = rect;
        m_cachePen = painter->pen();
        m_cacheBrush = painter->brush();
        m_cachePath = path();
        m_cacheSource = m_sourceRegion;
        m_cacheAntialiased = antialiased;
        QPainter p(&m_cache);
        p.setRenderHints(painter->renderHints());
        p.setRenderHint(QPainter::Antialiasing, true);
        p.translate(-rect.topLeft());
        p.setPen(m_cachePen);
        p.setBrush(m_cacheBrush);
        p.setClipRegion(m_sourceRegion - m_eraseRegion);
        p.drawPath(m_cachePath);
    }
    QRect part = m_cacheRect;
    if (!exposed.isEmpty())
        part &= exposed.toAlignedRect().adjusted(-1, -1, 1, 1);
    if (!part.isEmpty())
        painter->drawImage(part, m_cache, part.translated(-m_cacheRect.topLeft()));
    return true;
}

void IPathElement::copyItemParameters(IElement *other) const
{
    auto *target = dynamic_cast<IPathElement *>(other);
    if (!target)
        return;
    IAbstractPathElement::copyItemParameters(other);
    target->setColor(m_color);
    target->setBackgroundColor(m_backgroundColor);
    target->setOpacity(opacity());
    target->setThickness(m_thickness);
    target->setAlpha(m_alpha);
    target->setLineStyle(m_lineStyle);
    target->setPathKind(m_pathKind);
    target->addErasePoints(m_erasePoints);
    target->setEraseRegion(m_eraseRegion);
}

IElement *IPathElement::deepCopy() const
{
    auto *copy = new IPathElement(path());
    copyItemParameters(copy);
    return copy;
}
