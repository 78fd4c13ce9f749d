// Board view: pointer, wheel, key and gesture input, and the view transform.
#include "board/iboard.h"

#include "board/iboardlog.h"
#include "board/islide.h"
#include "board/item/idoccameraitem.h"
#include "board/item/ielementframe.h"
#include "board/item/itextelementframe.h"
#include "board/model/imodemanage.h"
#include "board/model/itextpathmode.h"
#include "kit/itimemsgbox.h"

#include <QException>
#include <QGestureEvent>
#include <QMouseEvent>
#include <QPinchGesture>
#include <QWheelEvent>

namespace {

// Turns pointer, wheel, key and pinch input into device events for the current mode and into
// changes of the view transform. One gesture runs from press through moves to release and shares
// m_pressDispatched, m_panArmed, m_noPan and the last device point. In the scanner, doccamera and
// visualizer scenes a press reaches the mode manager only from inside the picture. Zooming goes
// through scalex(), which limits the factor, places the view and then shows the percentage. The
// rotation totals are kept beside the transform and have to change together with it.
constexpr int kMouseDevice = 175;

// Totals of the rotations stay in [0, 360).
int wrapDegrees(int total)
{
    // C++ remainders keep the sign of the dividend, hence the added 360: -450 % 360 is -90, plus
    // 360 gives 270. A positive total such as 450 becomes 90, then 450 again, then 90.
    return ((total % 360) + 360) % 360;
}

} // namespace

// In these modes the view itself pans, takes pinches and resets on a double click. In the others
// the mouse handlers accept the event and keep it from the base class.
bool IBoard::isNavigationMode() const
{
    const int t = modeType();
    return t == ZK_IBOARD_ENUM::MODE_SELECT || t == ZK_IBOARD_ENUM::MODE_SCANNER
        || t == ZK_IBOARD_ENUM::MODE_DOCCAMERA;
}

bool IBoard::insidePicture(const QPoint &viewPos) const
{
    // Both sides are in scene coordinates, so the test holds at any zoom or rotation. Without a
    // picture item the rectangle is empty and contains nothing.
    return videoEleBoundingRect().contains(mapToScene(viewPos));
}

void IBoard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton)
        return;
    const QPoint pos = event->localPos().toPoint();
    if (event->button() == Qt::LeftButton && isInteractive()) {
        emit sgClickOnBoard();
        // The signal has gone out by now, but without a slide there is nothing to draw on and no
        // pan is armed either.
        if (!m_currentSlide) {
            event->accept();
            return;
        }
        IDeviceEventArgs args(ISlidePoint(QPointF(pos)), event, kMouseDevice);
        // The flag is set last: if onDeviceDown() throws, the press does not count as dispatched
        // and the release will not try to finish it at the last point.
        auto dispatch = [&] {
            m_modeManage->onDeviceDown(&args);
            m_lastDevicePoint = args.point();
            m_lastDeviceId = args.deviceId();
            m_pressDispatched = true;
        };
        try {
            switch (m_sceneMode) {
            case ZK_IBOARD_ENUM::SCENE_SCANNER:
            case ZK_IBOARD_ENUM::SCENE_DOCCAMERA:
            case ZK_IBOARD_ENUM::SCENE_VISUALIZER:
                if (insidePicture(pos)) {
                    dispatch();
                } else if (m_sceneMode == ZK_IBOARD_ENUM::SCENE_VISUALIZER
                           && modeType() == ZK_IBOARD_ENUM::MODE_TEXT) {
                    // A press beside the picture is not passed to the text mode, so the open edit
                    // is ended from here.
                    if (auto *text = dynamic_cast<ITextPathMode *>(mode()))
                        text->endTextEdit();
                }
                break;
            default:
                dispatch();
                break;
            }
        } catch (const QException &) {
            qCCritical(lcBoard) << "[Exception]:" << __FILE__ << ";" << __LINE__;
        }
    }
    // Drawing modes stop here, so a stroke never arms a pan or reaches the items through the base
    // class.
    if (!isNavigationMode()) {
        event->accept();
        return;
    }
    // A press on an item may be meant for the item or its frame; m_noPan then blocks panning until
    // the release clears it. A press on empty board skips these tests.
    if (QGraphicsItem *item = at(QPointF(pos))) {
        ISceneElementFrame *text = m_currentSlide ? m_currentSlide->sceneElementFrame() : nullptr;
        if (item->type() == 65547 || (text && text->isFrameVisible()))
            m_noPan = true;
        if (item->type() == 65543 || elementFrame()->isVisible())
            m_noPan = true;
    }
    m_panArmed = true;
    // A finished pinch blocks panning until this next press.
    m_pinchFinished = false;
    m_lastPanPoint = pos;
    QGraphicsView::mousePressEvent(event);
}

void IBoard::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->localPos().toPoint();
    const int type = modeType();
    // Scanner and doccamera modes get moves even with no dispatched press; other modes get them
    // only between a dispatched press and its release.
    if (m_pressDispatched || type == ZK_IBOARD_ENUM::MODE_SCANNER
        || type == ZK_IBOARD_ENUM::MODE_DOCCAMERA) {
        const bool pictureOnly = m_sceneMode == ZK_IBOARD_ENUM::SCENE_SCANNER
            || m_sceneMode == ZK_IBOARD_ENUM::SCENE_VISUALIZER
            || m_sceneMode == ZK_IBOARD_ENUM::SCENE_DOCCAMERA;
        // In these three scenes moves outside the picture are dropped, so m_lastDevicePoint stays
        // at the last point inside, where the visualizer release ends the stroke.
        if (!pictureOnly || insidePicture(pos)) {
            IDeviceEventArgs args(ISlidePoint(QPointF(pos)), event, kMouseDevice);
            m_modeManage->onDeviceMove(&args);
            m_lastDevicePoint = args.point();
            m_lastDeviceId = args.deviceId();
        }
    }
    const auto *doc = dynamic_cast<IDoccameraItem *>(m_doccameraItem);
    // Scanner mode never pans, and neither does doccamera mode while its overlay reports mode 2.
    // With no overlay, doccamera mode pans.
    const bool pans = type == ZK_IBOARD_ENUM::MODE_SELECT
        || (type == ZK_IBOARD_ENUM::MODE_DOCCAMERA && (!doc || doc->doccameraMode() != 2));
    if (!pans) {
        event->accept();
        return;
    }
    if (m_panArmed && !m_noPan && !m_pinchFinished) {
        // translate() takes scene units, so both points are mapped first: at scale 2 a 10 pixel
        // drag is 5 units. The last point is stored in view coordinates because the translation
        // changes the mapping for the next move.
        const QPointF delta = mapToScene(pos) - mapToScene(m_lastPanPoint);
        translate(delta.x(), delta.y());
        m_lastPanPoint = pos;
    }
    QGraphicsView::mouseMoveEvent(event);
}

void IBoard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        QGraphicsView::mouseReleaseEvent(event);
        return;
    }
    const QPoint pos = event->localPos().toPoint();
    IDeviceEventArgs args(ISlidePoint(QPointF(pos)), event, kMouseDevice);
    switch (m_sceneMode) {
    case ZK_IBOARD_ENUM::SCENE_SCANNER:
    case ZK_IBOARD_ENUM::SCENE_DOCCAMERA:
        if (insidePicture(pos))
            m_modeManage->onDeviceUp(&args);
        break;
    case ZK_IBOARD_ENUM::SCENE_VISUALIZER:
        if (insidePicture(pos)) {
            m_modeManage->onDeviceUp(&args);
        } else if (m_pressDispatched) {
            // A stroke that left the picture ends at its last point inside.
            IDeviceEventArgs last(m_lastDevicePoint, event, m_lastDeviceId);
            m_modeManage->onDeviceUp(&last);
        }
        break;
    default:
        m_modeManage->onDeviceUp(&args);
        break;
    }
    // Cleared only after the switch, since the visualizer branch reads it to tell whether a stroke
    // is still open.
    m_pressDispatched = false;
    if (isNavigationMode()) {
        m_noPan = false;
        m_panArmed = false;
        QGraphicsView::mouseReleaseEvent(event);
        // Set after the base class call, which may accept the event; Qt offers an ignored mouse
        // event to the parent widget.
        event->ignore();
    } else {
        event->accept();
    }
}

void IBoard::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && isInteractive() && isNavigationMode())
        showFullScreenCamera();
    QGraphicsView::mouseDoubleClickEvent(event);
}

void IBoard::wheelEvent(QWheelEvent *event)
{
    // One step per event, whatever the size of the delta. The steps are not exact inverses: 1.1
    // then 0.9 leaves 0.99 of the scale.
    scalex(event->angleDelta().y() > 0 ? 1.1 : 0.9, false);
    event->accept();
}

void IBoard::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // The base class would scroll the view with these keys; ignored, they go on to the parent
        // widget.
        event->ignore();
        return;
    default:
        QGraphicsView::keyPressEvent(event);
    }
}

bool IBoard::event(QEvent *event)
{
    // The null test comes first because events can arrive before the mode manager exists. Outside
    // navigation modes gestures go to the base class.
    if (event->type() == QEvent::Gesture && m_modeManage && isNavigationMode()) {
        auto *gesture = static_cast<QGestureEvent *>(event);
        if (auto *pinch = static_cast<QPinchGesture *>(gesture->gesture(Qt::PinchGesture))) {
            scalex(pinch->lastScaleFactor(), true);
            if (pinch->state() == Qt::GestureFinished)
                m_pinchFinished = true;
        }
        // Every gesture event is consumed here, with or without a pinch in it.
        return true;
    }
    return QGraphicsView::event(event);
}

// ---- view transform -----------------------------------------------------------------------

double IBoard::scaleValue() const
{
    // Rotated by 90 or 270 degrees, the matrix has 0 in m11 and the scale in m12: scale 2 turned
    // by 90 gives m12 = 2. At 180 degrees m11 is -2, hence qAbs. The reading relies on quarter
    // turns; a plain or merely translated view gives 1.
    const QTransform t = transform();
    if (t.type() == QTransform::TxScale)
        return qAbs(t.m11());
    if (t.type() == QTransform::TxRotate)
        return qAbs(t.m12());
    return 1;
}

// Keeps the resulting scale within 0.05 to 10 by cutting the factor, not the scale: at scale 8 a
// factor of 1.5 would give 12, so 10 / 8 = 1.25 is returned.
double IBoard::limitScaleRange(double factor) const
{
    const double s = scaleValue();
    if (s * factor < 0.05)
        return 0.05 / s;
    if (s * factor > 10)
        return 10 / s;
    return factor;
}

void IBoard::scalex(double factor, bool aroundCenter)
{
    factor = limitScaleRange(factor);
    const QPoint cursor = QCursor::pos();
    if (!aroundCenter && videoEleGlobalBoundingRect().contains(cursor)) {
        const QPoint local = viewport()->mapFromGlobal(cursor);
        // Keeps the scene point under the cursor in place. If the cursor was over 110 and is over
        // 100 after scaling by 1.1, translating by -10 brings 110 back under it.
        const QPointF p0 = mapToScene(local);
        scale(factor, factor);
        const QPointF p1 = mapToScene(local);
        translate(p1.x() - p0.x(), p1.y() - p0.y());
    } else {
        scale(factor, factor);
        // Without a cursor on the picture to zoom at, the picture is centred again, which drops
        // any pan.
        hideFrame();
        centreOnVideo();
    }
    showReadout();
}

void IBoard::showReadout()
{
    // The readout is the picture's scale: without a picture (a camera opening, or failing to)
    // it waits for the first one.
    if (!hasPicture()) {
        m_readoutPending = true;
        return;
    }
    m_readoutPending = false;
    // The percentage is the mean of the width and height ratios of shown size to camera
    // resolution. At view scale 1, a 960x540 board and a 1920x1080 camera give (0.5 + 0.5) * 0.5 *
    // 100 = 50, shown as "50%".
    const double s = scaleValue();
    double percent = 0;
    // No resolution (never set in practice) reads as the plain view scale.
    if (m_cameraResolution.width() > 0 && m_cameraResolution.height() > 0)
        percent = (s * m_showSize.width() / m_cameraResolution.width()
                   + s * m_showSize.height() / m_cameraResolution.height())
            * 0.5 * 100;
    else
        percent = s * 100;
    m_zoomReadout = QStringLiteral("%1%").arg(percent, 0, 'f', 0);
    m_toast->showMessageBox(m_zoomReadout, 1000, QPoint(-1000, -1000), overlayTextRect());
}

QRect IBoard::overlayTextRect() const
{
    const auto *item = dynamic_cast<const IDoccameraItem *>(m_doccameraItem);
    if (!item || !item->isVisible())
        return QRect();
    const QRectF text = item->hintRect();
    if (text.isEmpty())
        return QRect();
    // Goes from item to scene to viewport; the bounding rectangle is needed because a rotated view
    // turns the text's rectangle. The viewport may sit inside the board's border, hence the last
    // mapping to the board.
    const QRect inView = mapFromScene(item->mapToScene(text)).boundingRect();
    return QRect(viewport()->mapTo(this, inView.topLeft()), inView.size());
}

void IBoard::clearOverlayText()
{
    // A readout shown before the text came goes rather than cover it.
    if (m_toast->isVisible() && m_toast->geometry().intersects(overlayTextRect()))
        m_toast->hide();
}

void IBoard::resetScalex()
{
    // The product is 1, inside the limits, so the factor is not cut; scalex() also centres the
    // picture and shows the readout.
    scalex(1 / scaleValue(), true);
}

void IBoard::rotatex(double angle)
{
    // Pass whole degrees: the total drops a fraction that rotate() still applies, and
    // resetRotatex() turns back by the total alone.
    m_viewRotation = wrapDegrees(int(m_viewRotation + angle));
    rotate(angle);
    hideFrame();
    centreOnVideo();
}

void IBoard::resetRotatex()
{
    // Turns back before the total is cleared, and keeps the zoom. A total of 270 reached by
    // turning -90 gets -270 more, a full turn.
    rotate(-m_viewRotation);
    hideFrame();
    centreOnVideo();
    m_viewRotation = 0;
}

void IBoard::rotateVideo(double angle)
{
    // Leaves the view alone; setVideoImage() turns the frames that come after this.
    m_videoRotation = wrapDegrees(int(m_videoRotation + angle));
}

void IBoard::translatex(double dx, double dy)
{
    translate(dx, dy);
}

void IBoard::resetTransformx()
{
    m_viewRotation = 0;
    m_videoRotation = 0;
    resetTransform();
    hideFrame();
    centreOnVideo();
    // A factor of 1 changes no scale; the call is there to show the readout, or to mark it pending
    // while there is no picture.
    scalex(1, true);
}

void IBoard::showFullScreenCamera()
{
    resetTransformx();
}
