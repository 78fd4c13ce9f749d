/*
 * Draws the current list entry on a single scene item and turns mouse, wheel and pinch input into
 * changes of the view's transform. The paths come from the page's file list, always as a first and
 * a last one, and a preview worker reports back by signal. The item's mode decides what a left
 * drag does: in modes 0 and 1 it pans the view, in mode 2 it goes to the item. Capture values
 * travel both ways, from the page into the item and back to the batch panel and a signal.
 */
#include "customui/document/idocumentboard.h"

#include "customui/components/iimglist.h"
#include "customui/components/ipagehost.h"
#include "customui/components/iviewzoom.h"
#include "customui/document/ibatchframe.h"
#include "customui/document/icapturewidget.h"
#include "customui/document/idocument.h"
#include "customui/document/idocumentitem.h"
#include "customui/hostpages.h"
#include "opencv/ipreviewworker.h"

#include <QCursor>
#include <QGestureEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPinchGesture>
#include <QWheelEvent>

IDocumentBoard::IDocumentBoard(IKitApplication *app, QWidget *parent)
    : QGraphicsView(parent)
    , m_app(app)
{
    setAttribute(Qt::WA_MouseTracking);
    // Without tracking, moves would arrive only while a button is held, but mouseMoveEvent passes
    // them on to the item at other times too.
    setMouseTracking(true);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setObjectName(QStringLiteral("documentboard"));
    setStyleSheet(
        QStringLiteral("QWidget#documentboard{background-color:rgb(221,221,221);border:none;}"));
    setInteractive(true);
    setCacheMode(QGraphicsView::CacheBackground);
    // The view must not shift on its own when the transform changes, as scalex and the panning
    // work out their own translations.
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    for (Qt::GestureType g : { Qt::PanGesture, Qt::PinchGesture, Qt::SwipeGesture, Qt::TapGesture,
                               Qt::TapAndHoldGesture })
        grabGesture(g);
    // From -2^30 with an extent of 2^31 - 1, so the view can be moved far past the picture's
    // edges. Being set on the view, it takes precedence over the scene's smaller rectangle.
    setSceneRect(QRectF(-1073741824.0, -1073741824.0, 2147483647.0, 2147483647.0));
    // The scene outlives nothing but the canvas: deleted in the destructor.
    m_scene = new QGraphicsScene(0, 0, width(), height());
    setScene(m_scene);
    m_item = new IDocumentItem(this, size());
    m_scene->addItem(m_item);
    m_preview = new IPreviewWorker(this);
    connect(m_preview, &IPreviewWorker::sgPreviewReady, this, &IDocumentBoard::slPreviewReady);
}

IDocumentBoard::~IDocumentBoard()
{
    setScene(nullptr);
    // This also deletes m_item, which the scene owns since addItem.
    delete m_scene;
}

// A page set directly comes before the one found through the host. The result may be null, and the
// callers here test it.
IDocument *IDocumentBoard::document() const
{
    if (m_document)
        return m_document;
    IPageHost *host = IPageHost::of(m_app);
    return documentOf(host);
}

void IDocumentBoard::resetTransformx()
{
    m_rotation = 0.0;
    resetTransform();
    // The item gets its size before the centring, which depends on its bounds.
    m_item->setSize(size());
    centerOn(m_item);
}

void IDocumentBoard::clear()
{
    // Cancelled first, so that a preview still being made doesn't land on the emptied canvas.
    m_preview->cancel();
    m_item->setImage(QString(), QString());
    m_shownPaths.clear();
}

QStringList IDocumentBoard::currentEntryPaths() const
{
    IDocument *page = document();
    QStringList paths
        = page && page->imgList() ? page->imgList()->currentThumbnailPath() : QStringList();
    // Callers take first() and last(), which would be the same picture for a single path.
    // {"a.jpg"} becomes {"a.jpg", ""}; an empty list stays empty and means there is nothing to
    // show.
    if (paths.size() == 1)
        paths << QString();
    return paths;
}

void IDocumentBoard::showCurrentFile()
{
    m_preview->cancel();
    const QStringList paths = currentEntryPaths();
    if (paths.isEmpty()) {
        clear();
        return;
    }
    // The view first: the pictures are loaded at the size it gives the item.
    resetTransformx();
    showPlain(paths.first(), paths.last());
}

void IDocumentBoard::resetImage()
{
    const QStringList paths = currentEntryPaths();
    if (paths.isEmpty()) {
        clear();
        return;
    }
    setImage(paths.first(), paths.last());
}

double IDocumentBoard::currentZoom() const
{
    return viewZoom(transform());
}

void IDocumentBoard::scalex(double factor)
{
    const double s = currentZoom();
    // Trims the factor so that the zoom stays between 0.05 and 10: at zoom 8 a factor of 1.5 would
    // give 12, so it becomes 10 / 8 = 1.25.
    if (s * factor < 0.05)
        factor = 0.05 / s;
    else if (s * factor > 10)
        factor = 10 / s;
    if (itemContains(QCursor::pos())) {
        zoomViewAbout(this, mapFromGlobal(QCursor::pos()), factor);
        return;
    }
    // With the cursor off the picture, the picture's centre stays put: its view position is taken
    // before and after scaling, and the difference is undone.
    const QPointF c = m_item->sceneBoundingRect().center();
    const QPoint before = mapFromScene(c);
    setTransform(transform().scale(factor, factor));
    const QPoint after = mapFromScene(c);
    const int dx = after.x() - before.x(), dy = after.y() - before.y();
    QPointF move;
    // The drift is measured in view pixels, but translate() works along the rotated axes. At 90
    // degrees a drift of 10 to the right gives (0, 10), which the rotation turns into 10 to the
    // left. The default case serves 180 degrees, where both signs flip.
    switch (int(m_rotation)) {
    case 0:
        move = QPointF(-dx, -dy);
        break;
    case 90:
        move = QPointF(-dy, dx);
        break;
    case 270:
        move = QPointF(dy, -dx);
        break;
    default:
        move = QPointF(dx, dy);
        break;
    }
    // Translation counts in scene units: 10 pixels at zoom 2 are 5 units.
    const double s2 = currentZoom();
    setTransform(transform().translate(move.x() / s2, move.y() / s2));
}

bool IDocumentBoard::itemContains(QPoint globalPos) const
{
    const QRect shown = mapFromScene(m_item->sceneBoundingRect()).boundingRect();
    return QRectF(shown).contains(QPointF(mapFromGlobal(globalPos)));
}

void IDocumentBoard::doRotate(double delta)
{
    setTransform(transform().rotate(delta, Qt::ZAxis));
    // On its side the picture has the view's height as its width, so the sides are swapped. The
    // choice follows m_rotation, not delta.
    if (m_rotation == 90.0 || m_rotation == 270.0)
        m_item->setSize(QSize(height(), width()));
    else
        m_item->setSize(size());
    centerOn(m_item);
}

void IDocumentBoard::setImageCapture(QList<QRect> margins, QRect base, QRect base2, QString path,
                                     QString path2)
{
    // Already capturing: only the frame values are updated, and the picture and the view position
    // stay. Otherwise the pictures are set first and the values applied to them.
    if (m_item->mode == 2) {
        m_item->syncCaptureValue(margins, base, base2);
        return;
    }
    m_item->setImageCapture(path, path2);
    m_item->syncCaptureValue(margins, base, base2);
    centerOn(m_item);
}

void IDocumentBoard::syncCaptureValue(int type, double value, bool first, bool base)
{
    IDocument *page = document();
    if (IBatchFrame *frame = page ? page->batchFrame() : nullptr)
        frame->captureWidget()->syncCaptureValue(type, value, first, base);
    emit sgCaptureValue(type, value, first, base);
}

bool IDocumentBoard::event(QEvent *event)
{
    if (event->type() == QEvent::Gesture) {
        auto *gesture = static_cast<QGestureEvent *>(event);
        // The factor is the step since the last pinch event, so it multiplies the current zoom.
        // Other gestures give a null pointer here and are consumed without effect.
        if (auto *pinch = static_cast<QPinchGesture *>(gesture->gesture(Qt::PinchGesture)))
            scalex(pinch->lastScaleFactor());
        return true;
    }
    return QGraphicsView::event(event);
}

void IDocumentBoard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        emit sgClickOnBoard();
        // A drag pans only if it starts on the picture; in mode 2 the same drag belongs to the
        // item.
        panning = itemContains(QCursor::pos()) && (m_item->mode == 0 || m_item->mode == 1);
        lastMousePos = event->pos();
        if (m_item->mode == 2)
            m_item->addMousePressEvent(mapToScene(event->pos()).toPoint());
    }
    QGraphicsView::mousePressEvent(event);
}

void IDocumentBoard::mouseMoveEvent(QMouseEvent *event)
{
    if (panning) {
        // Both points are mapped to the scene, so the picture follows the cursor at any zoom or
        // rotation. The last position must then be renewed, as the next step is measured from it.
        const QPointF d = mapToScene(event->pos()) - mapToScene(lastMousePos);
        setTransform(transform().translate(d.x(), d.y()));
        lastMousePos = event->pos();
    }
    m_item->addMouseMoveEvent(mapToScene(event->pos()).toPoint());
    QGraphicsView::mouseMoveEvent(event);
}

void IDocumentBoard::mouseReleaseEvent(QMouseEvent *event)
{
    panning = false;
    lastMousePos = QPoint();
    if (m_item->mode == 2)
        m_item->addMouseReleaseEvent(mapToScene(event->pos()).toPoint());
    QGraphicsView::mouseReleaseEvent(event);
    // Set after the base class has run, so the release also travels on to the parent widget.
    event->ignore();
}

void IDocumentBoard::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Returns to zoom 1: from zoom 4 the factor is 0.25.
    scalex(1.0 / currentZoom());
    centerOn(m_item);
    QGraphicsView::mouseDoubleClickEvent(event);
}

void IDocumentBoard::wheelEvent(QWheelEvent *event)
{
    // A zero delta zooms out, like a turn towards the user.
    scalex(event->angleDelta().y() > 0 ? 1.1 : 0.9);
}

void IDocumentBoard::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        // The base view would scroll on arrow keys; ignoring them passes them to the parent
        // instead.
        event->ignore();
        return;
    default:
        QGraphicsView::keyPressEvent(event);
    }
}

void IDocumentBoard::resizeEvent(QResizeEvent *event)
{
    m_scene->setSceneRect(0, 0, width(), height());
    m_item->setSize(size());
    QGraphicsView::resizeEvent(event);
}
