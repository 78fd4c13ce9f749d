// Board view: the camera picture, the overlays, the picture in picture and resizing.
#include "board/iboard.h"

#include "board/islide.h"
#include "board/item/idoccameraitem.h"
#include "board/item/ipictureelemnt.h"
#include "board/item/ipixmapitem.h"
#include "board/item/iscanneritem.h"

#include <QDropEvent>
#include <QPainter>
#include <QResizeEvent>

namespace {

// Keeps the camera picture, the overlays and the picture in picture in step with incoming frames
// and board size. Each frame goes through setVideoImage(), which turns it, hands it to the picture
// item and lays the view out again only when the frame's size changes. A resize changes the
// picture item first, then moves the slide's elements by the same ratio and resizes the overlays.
// Overlay setters and getters find their item by dynamic_cast, so without a matching overlay they
// do nothing or return an empty value.
IAbstractVideoElement *videoOf(QGraphicsItem *item)
{
    return dynamic_cast<IAbstractVideoElement *>(item);
}

// A closed polygon of the rectangle, right and bottom edges included.
QPolygonF closedPolygon(const QRect &r)
{
    // QRect::right() is left + width - 1, so the 1 is added back: left 10 and width 100 give right
    // 109, and 109 - 10 + 1 = 100. A polygon built from a QRectF repeats its first point at the
    // end, which closes it.
    return QPolygonF(QRectF(r.left(), r.top(), r.right() - r.left() + 1, r.bottom() - r.top() + 1));
}

QSize roundedSize(const QSizeF &s)
{
    return QSize(qRound(s.width()), qRound(s.height()));
}

} // namespace

// The slot is the caller's member, passed by reference. The old item is taken off but not deleted
// here. With no current slide the new item is only remembered and joins no scene.
void IBoard::replaceSlideItem(QGraphicsItem *&slot, QGraphicsItem *item)
{
    if (slot && m_currentSlide && slot->scene() == m_currentSlide)
        m_currentSlide->removeItem(slot);
    slot = item;
    if (item && m_currentSlide)
        m_currentSlide->addItem(item);
}

void IBoard::setVideoElement(QGraphicsItem *item)
{
    replaceSlideItem(m_videoElement, item);
}

void IBoard::centreOnVideo()
{
    if (!m_videoElement)
        return;
    centerOn(m_videoElement);
    // The scroll bars of an unbounded scene lose precision at high zoom; the view transform
    // takes up what they missed.
    const QPointF target = m_videoElement->sceneBoundingRect().center();
    // Computed in floating point from the inverse transform, so that the correction is not rounded
    // to whole pixels.
    const QPointF centre = viewportTransform().inverted().map(QRectF(viewport()->rect()).center());
    // Half a pixel or less is left alone. Otherwise the gap is closed in scene units: target at
    // 100 with 98 in the middle of the view gives a translation of -2.
    if (QLineF(mapFromScene(target), QRectF(viewport()->rect()).center()).length() > 0.5)
        translate(centre.x() - target.x(), centre.y() - target.y());
}

void IBoard::resizeOverlays()
{
    const QSize size = roundedSize(videoEleBoundingRect().size());
    // Sizes only the overlay that belongs to the scene mode; a visualizer board has none to size.
    if (m_sceneMode == ZK_IBOARD_ENUM::SCENE_DOCCAMERA)
        setDoccameraSize(size);
    else if (m_sceneMode == ZK_IBOARD_ENUM::SCENE_SCANNER)
        setScannerSize(size);
}

void IBoard::setVideoImage(QImage frame)
{
    IAbstractVideoElement *video = videoOf(m_videoElement);
    if (!video || frame.isNull())
        return;
    // Turned before the sizes are compared, so a 1920x1080 frame at 90 degrees counts as 1080x1920
    // and a new rotation leads to a new layout.
    if (m_videoRotation != 0)
        frame = frame.transformed(QTransform().rotate(m_videoRotation), Qt::FastTransformation);
    video->setImage(frame);
    const double w = frame.width();
    const double h = frame.height();
    // The usual path for a running camera: same size, new pixels. Returning here also keeps the
    // user's pan, which centring on every frame would undo.
    if (qFuzzyCompare(w, m_lastFrameWidth) && qFuzzyCompare(h, m_lastFrameHeight))
        return;
    // Stored before showReadout() below, which asks hasPicture() and would otherwise put the
    // readout off again.
    m_lastFrameWidth = w;
    m_lastFrameHeight = h;
    hideFrame();
    centreOnVideo();
    resizeOverlays();
    if (m_readoutPending)
        showReadout();
}

void IBoard::runCopyImage()
{
    // A zero size makes hasPicture() false and makes the next frame count as a new size, so the
    // view is centred and the overlays are sized again. A readout still waiting is dropped.
    m_lastFrameWidth = 0;
    m_lastFrameHeight = 0;
    m_readoutPending = false;
    if (IAbstractVideoElement *video = videoOf(m_videoElement))
        video->runCopyImage();
}

// Changes the picture alone; unlike resizeEvent() it neither moves the slide's elements nor sizes
// the overlays.
void IBoard::setVideoSize(const QSize &size)
{
    if (IAbstractVideoElement *video = videoOf(m_videoElement))
        video->setSize(size);
    hideFrame();
    centreOnVideo();
}

void IBoard::setCenterOn()
{
    hideFrame();
    centreOnVideo();
}

QRectF IBoard::videoEleBoundingRect() const
{
    if (!m_videoElement)
        return QRectF(0, 0, 0, 0);
    // In scene coordinates. Only the size of the item's bounding rectangle is used, so the item
    // must draw from its own (0, 0) and carry no scale of its own.
    return QRectF(m_videoElement->pos(), m_videoElement->boundingRect().size());
}

QRectF IBoard::videoEleGlobalBoundingRect() const
{
    if (!m_videoElement)
        return QRectF(0, 0, 0, 0);
    // In screen coordinates, for comparing with QCursor::pos(). In a turned view this is the
    // upright box around the turned picture.
    const QRect inView = mapFromScene(m_videoElement->boundingRect()).boundingRect();
    const QPoint topLeft = viewport()->mapToGlobal(inView.topLeft());
    return QRectF(QRect(topLeft, inView.size()));
}

bool IBoard::itemContains(QPoint globalPos) const
{
    return videoEleGlobalBoundingRect().contains(globalPos);
}

QImage IBoard::getVideoRectRender(double sx, double sy)
{
    const QRectF r = videoEleBoundingRect();
    // A 960x540 picture with factors of 2 gives a 1920x1080 image. Without a picture item the size
    // is 0x0, the image is null and the return below comes before m_videoElement is used.
    const QSize size(qRound(r.width() * sx), qRound(r.height() * sy));
    QImage image(size, QImage::Format_ARGB32);
    if (image.isNull())
        return image;
    image.fill(Qt::transparent);
    if (!m_currentSlide)
        return image;
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform
                           | QPainter::TextAntialiasing);
    // Hidden during rendering so that only what lies over the picture is drawn, on a transparent
    // ground. The matching show() has to follow on every path from here.
    m_videoElement->hide();
    // The aspect ratio is kept, so with unequal factors the content is drawn at the smaller one.
    m_currentSlide->render(&painter, QRectF(0, 0, r.width() * sx, r.height() * sy), r,
                           Qt::KeepAspectRatio);
    m_videoElement->show();
    return image;
}

// ---- overlays -----------------------------------------------------------------------------

void IBoard::setScannerItem(QGraphicsItem *item)
{
    replaceSlideItem(m_scannerItem, item);
}

void IBoard::setDoccameraItem(QGraphicsItem *item)
{
    replaceSlideItem(m_doccameraItem, item);
}

void IBoard::setScannerSize(const QSize &size)
{
    if (auto *s = dynamic_cast<IScannerItem *>(m_scannerItem))
        s->setSize(size);
}

void IBoard::setDoccameraSize(const QSize &size)
{
    if (auto *d = dynamic_cast<IDoccameraItem *>(m_doccameraItem))
        d->setSize(size);
}

void IBoard::setScannerMode(int mode)
{
    if (auto *s = dynamic_cast<IScannerItem *>(m_scannerItem))
        s->setScannerMode(mode);
}

void IBoard::setCertificateType(int step)
{
    // The scanner overlay comes first; the doccamera overlay gets the step only on a board without
    // one.
    if (auto *s = dynamic_cast<IScannerItem *>(m_scannerItem))
        s->setCertificateType(step);
    else if (auto *d = dynamic_cast<IDoccameraItem *>(m_doccameraItem))
        d->setCertificateType(step);
    // Has to follow the change, because it tests the toast against the rectangle of the new text.
    clearOverlayText();
}

QPolygonF IBoard::scannerArea() const
{
    if (auto *s = dynamic_cast<IScannerItem *>(m_scannerItem))
        return closedPolygon(s->currentArea());
    return QPolygonF();
}

QList<QRect> IBoard::scannerAreas() const
{
    if (auto *s = dynamic_cast<IScannerItem *>(m_scannerItem))
        return s->areas();
    return {};
}

void IBoard::setDoccameraMode(int mode)
{
    if (auto *d = dynamic_cast<IDoccameraItem *>(m_doccameraItem))
        d->setDoccameraMode(mode);
    // The mode can bring up a text of its own, so the toast is tested after the switch.
    clearOverlayText();
}

int IBoard::doccameraMode() const
{
    if (auto *d = dynamic_cast<IDoccameraItem *>(m_doccameraItem))
        return d->doccameraMode();
    // Stands for no doccamera overlay.
    return -1;
}

void IBoard::setDoccameraArea(const QRect &area)
{
    if (auto *d = dynamic_cast<IDoccameraItem *>(m_doccameraItem))
        d->setDoccameraArea(area);
}

QPolygonF IBoard::doccameraArea() const
{
    if (auto *d = dynamic_cast<IDoccameraItem *>(m_doccameraItem))
        return closedPolygon(d->doccameraArea());
    return QPolygonF();
}

// ---- picture in picture -------------------------------------------------------------------

void IBoard::setSmallCamera(const bool &on, QImage frame)
{
    if (!on) {
        if (m_smallCamera) {
            // The local pointer is needed because removing the item from the slide clears the
            // member while the item is still in use here.
            IPictureElemnt *pip = m_smallCamera;
            pip->hide();
            if (m_currentSlide && m_currentSlide->contains(pip))
                m_currentSlide->remove(pip, false); // forgets m_smallCamera
            // Also covers the paths where the slide did not contain the item or kept it, so that
            // the next switch-on builds a new one.
            m_smallCamera = nullptr;
            // Nothing reuses it; a locked one stays on the slide, which then owns it.
            if (!pip->scene())
                delete pip;
        }
        return;
    }
    // Only the first call with a slide builds and places the item; later calls just change its
    // pixmap and leave it where the user put it.
    if (!m_smallCamera && m_currentSlide) {
        m_smallCamera = new IPictureElemnt;
        m_currentSlide->add(m_smallCamera, false);
        // Brings the view back to scale 1 and centres the picture before the item is placed.
        scalex(1 / scaleValue(), true);
        QPointF centre(0, 0);
        if (m_videoElement)
            centre = m_videoElement->pos()
                + QPointF(m_videoElement->boundingRect().width() / 2,
                          m_videoElement->boundingRect().height() / 2);
        // Puts the middle of the frame on the middle of the picture: centre (480, 270) and a
        // 320x180 frame give position (320, 180).
        m_smallCamera->setPos(centre - QPointF(frame.width() / 2, frame.height() / 2));
        if (m_viewRotation != 0) {
            // Turns the item against the view so that it appears upright: a view at 90 degrees
            // gives it -90. The origin is the frame's middle, so the item stays centred while it
            // turns.
            m_smallCamera->setTransformOriginPoint(frame.width() / 2, frame.height() / 2);
            m_smallCamera->setRotation(m_smallCamera->rotation() - m_viewRotation);
        }
        m_smallCamera->setVisible(true);
    }
    // Runs for the call that created the item too. With no slide there is no item, and the frame
    // is dropped.
    if (m_smallCamera)
        m_smallCamera->setPixmap(QPixmap::fromImage(frame));
}

// ---- resize, drag and drop ----------------------------------------------------------------

void IBoard::followVideo(const QRectF &from, const QRectF &to)
{
    // An empty old rectangle would divide by zero below, and an empty new one would flatten the
    // elements beyond recovery.
    if (!m_currentSlide || from.width() <= 0 || from.height() <= 0 || to.width() <= 0
        || to.height() <= 0 || from == to)
        return;
    const double kx = to.width() / from.width();
    const double ky = to.height() / from.height();
    for (IElement *element : m_currentSlide->elements()) {
        auto *item = dynamic_cast<QGraphicsItem *>(element);
        // Children follow their parent's position and transform, so scaling them as well would
        // apply the ratio twice.
        if (!item || item == m_videoElement || item->parentItem())
            continue;
        // From an 800x600 picture at (0, 0) to a 1600x1200 one, an element at (100, 50) goes to
        // (200, 100).
        const QPointF offset = item->pos() - from.topLeft();
        item->setPos(to.topLeft() + QPointF(offset.x() * kx, offset.y() * ky));
        // The item's own transform comes first, so this scales it about the scene origin.
        item->setTransform(item->transform() * QTransform::fromScale(kx, ky));
    }
}

void IBoard::resizeEvent(QResizeEvent *event)
{
    const QSize size = event->size();
    if (scene())
        scene()->setSceneRect(0, 0, size.width(), size.height());
    // showReadout() divides this by the camera resolution, so it must follow each resize.
    m_showSize = QSizeF(size);
    if (IAbstractVideoElement *video = videoOf(m_videoElement)) {
        // Taken before setSize(), since followVideo() needs the old rectangle to work out the
        // ratio.
        const QRectF before = videoEleBoundingRect();
        video->setSize(size);
        hideFrame();
        followVideo(before, videoEleBoundingRect());
        centreOnVideo();
    }
    // Both overlays are sized whatever the scene mode, and a missing one is skipped. Read after
    // the picture has its new size; without a picture item the size is 0x0.
    const QSize overlay = roundedSize(videoEleBoundingRect().size());
    setScannerSize(overlay);
    setDoccameraSize(overlay);
    QGraphicsView::resizeEvent(event);
}

void IBoard::dragEnterEvent(QDragEnterEvent *event)
{
    // Qt sends the later move and drop events only if the enter event is accepted. The content is
    // not looked at here.
    event->acceptProposedAction();
}

void IBoard::dragMoveEvent(QDragMoveEvent *event)
{
    event->acceptProposedAction();
}

void IBoard::dropEvent(QDropEvent *event)
{
    // The event lives only as long as this call, so listeners must be connected directly; a queued
    // slot would get a dangling pointer.
    emit sgDropEvent(event);
    event->acceptProposedAction();
}
