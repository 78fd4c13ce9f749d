/*
 * Keeps a transparent image the size of the board as a layer on the current slide and draws live
 * ink into it. Showing the layer prepares the image, the slide and the opacity; press, move and
 * release then add one capsule per segment from the last point, and paint copies out the exposed
 * part. Hiding wipes the ink. The layer sits at the scene's origin, so scene points serve directly
 * as image pixels.
 */
#include "board/path/ipathrenderwidget.h"

#include "board/iboard.h"
#include "board/iboardstate.h"
#include "board/islide.h"
#include "board/item/ipolygonink.h"
#include "board/model/imodebase.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>

IPathRenderWidget::IPathRenderWidget(IBoard *board, QGraphicsItem *parent)
    : QGraphicsRectItem(parent)
    , m_board(board)
{
    setCacheMode(ItemCoordinateCache);
    // Without this flag Qt passes the whole bounding rectangle as exposed, and paint would copy
    // the full image each time.
    setFlag(ItemUsesExtendedStyleOption, true);
    // A pen would widen the item's bounds beyond the image by half its width.
    setPen(Qt::NoPen);
    setZValue(0);
}

IPathRenderWidget::~IPathRenderWidget()
{
    // The scene may destroy this item, so the owner's pointer is reset here rather than left
    // dangling.
    if (m_ownerSlot)
        *m_ownerSlot = nullptr;
}

void IPathRenderWidget::setFrameVisible(const bool &visible)
{
    if (visible) {
        // The board's size now, not at the first show: a grown window keeps its live ink.
        const QSize size = m_board ? m_board->size() : QSize();
        // At an unchanged size the image is reused, as hiding has already cleared it.
        if (m_firstShow || m_image.size() != size) {
            m_image = QImage(size, QImage::Format_ARGB32);
            m_image.fill(Qt::transparent);
            setRect(0, 0, m_image.width(), m_image.height());
        }
        if (m_firstShow) {
            m_firstShow = false;
            if (m_board && m_board->currentSlide())
                m_board->currentSlide()->addItem(this);
            setPos(0, 0);
        } else if (m_board && m_board->currentSlide() && scene() != m_board->currentSlide()) {
            // The board has moved to another slide since the last show, so the layer follows it.
            if (scene())
                scene()->removeItem(this);
            m_board->currentSlide()->addItem(this);
        }
        m_drawnRegion = QRegion();
        const int opacity = m_board ? m_board->boardState()->inkOpacity() : 255;
        // Set on the whole layer, not per segment, so overlapping segments of opaque ink do not
        // grow denser. An opacity of 128 gives about 0.5, and values above 255 count as 255.
        setOpacity(qMin(opacity, 255) / 255.0);
    } else {
        m_image.fill(Qt::transparent);
    }
    update();
    setVisible(visible);
}

QPointF IPathRenderWidget::scenePoint(const IDeviceEventArgs *args) const
{
    return m_board->convertToScenePointFromSlidePoint(args->point());
}

void IPathRenderWidget::addMousePressed(const IDeviceEventArgs *args)
{
    const QPointF p = scenePoint(args);
    m_lastPoint = p;
    drawPolygon(p, p);
}

void IPathRenderWidget::addMouseMove(const IDeviceEventArgs *args)
{
    const QPointF p = scenePoint(args);
    // Draws before the last point moves on; the other way round each segment would have no length.
    drawPolygon(m_lastPoint, p);
    m_lastPoint = p;
}

void IPathRenderWidget::addMouseRelease(const IDeviceEventArgs *args)
{
    // The release point may differ from the last move, so it gets a segment too.
    addMouseMove(args);
}

void IPathRenderWidget::drawPolygon(QPointF from, QPointF to)
{
    // There is no image before the first show or when the board has no size, so nothing is drawn.
    if (m_image.isNull())
        return;
    const IBoardState *state = m_board->boardState();
    const double w = state->inkThickness();
    const QLineF line(from, to);
    const QPolygonF capsule = Q_LINE_TO_POLYGON(line, w);
    {
        QPainter painter(&m_image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QBrush(state->inkColor(), Qt::SolidPattern));
        painter.drawPolygon(capsule, Qt::OddEvenFill);
    }
    update(capsule.boundingRect());
    // Recorded 10 wider than the ink, so 4 wide ink counts as 14; this takes in soft edges and the
    // rounding to whole points.
    m_drawnRegion += QRegion(Q_LINE_TO_POLYGON(line, w + 10).toPolygon(), Qt::OddEvenFill);
}

void IPathRenderWidget::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    // Only the exposed part: a segment repaints its own rectangle, not the whole layer.
    const QRect exposed = option->exposedRect.toAlignedRect().intersected(m_image.rect());
    if (!exposed.isEmpty())
        painter->drawImage(exposed.topLeft(), m_image, exposed);
}
