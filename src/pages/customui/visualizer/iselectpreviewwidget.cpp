/*
 * Lets the user drag a box over the live picture and cuts frames down to it. The mouse handlers
 * turn a drag into m_selection, held in overlay pixels, and set m_previewing once the box is large
 * enough. From then on doSelectPreview() returns the matching part of a frame, until the next
 * click clears both. setFrameVisible() starts from a cleared state and locks page controls while
 * the overlay is up.
 */
#include "customui/visualizer/iselectpreviewwidget.h"

#include "app/iappstate.h"
#include "board/iboard.h"
#include "customui/components/ipagehost.h"
#include "customui/components/iviewimglist.h"
#include "customui/hostpages.h"
#include "customui/visualizer/ivisualizer.h"
#include "customui/visualizer/ivisualizerleftbar.h"
#include "kit/framelesswidget.h"
#include "kit/iglobals_ui.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QTransform>

namespace {

QPoint rounded(const QPointF &p)
{
    return QPoint(qRound(p.x()), qRound(p.y()));
}

} // namespace

ISelectPreviewWidget::ISelectPreviewWidget(IKitApplication *app, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
{
}

void ISelectPreviewWidget::setFrameVisible(const bool &visible)
{
    m_previewing = false;
    m_selection = QRect();
    IPageHost *host = IPageHost::of(m_app);
    IVisualizer *page = visualizerOf(host);
    if (page && page->leftBar) {
        const QList<QToolButton *> tools = page->leftBar->findChildren<QToolButton *>();
        for (QToolButton *tool : tools) {
            if (tool->objectName() != QLatin1String("SelectPreview"))
                tool->setEnabled(!visible);
        }
    }
    // The selection is kept in overlay pixels, so resizing the window meanwhile would make it
    // cover another part of the picture.
    FramelessWidget::instance()->setResizeEnable(!visible);
    if (page) {
        page->setButtonEnable(0, !visible);
        // A running time-lapse keeps the settings and Rotate off.
        if (!visible && page->imgList && page->imgList->isTimelapse()) {
            page->setButtonEnable(0, false);
            if (page->leftBar)
                page->leftBar->setButtonEnable(IVisualizerLeftbar::Rotate, false);
        }
    }
    setVisible(visible);
}

QImage ISelectPreviewWidget::doSelectPreview(QImage frame)
{
    IPageHost *host = IPageHost::of(m_app);
    IVisualizer *page = visualizerOf(host);
    if (!m_previewing || !page || !page->board)
        return frame;
    IBoard *board = page->board;
    const QSize resolution = appState().camera.resolution.size;
    const QSize view(qRound(double(board->width())), qRound(double(board->height())));
    const QSize shown = resolution.scaled(view, Qt::KeepAspectRatio);
    if (resolution.isEmpty() || shown.isEmpty())
        return frame;
    // Camera pixels per shown pixel. A 1920 x 1080 picture shown at 960 x 540 gives 2 both ways,
    // so a box at (100, 50) of 200 x 100 crops 400 x 200 from (200, 100).
    const double vx = double(resolution.width()) / shown.width();
    const double vy = double(resolution.height()) / shown.height();
    m_selection = m_selection.normalized();
    const QRect crop(m_selection.left() < 0 ? 0 : int(m_selection.left() * vx),
                     m_selection.top() < 0 ? 0 : int(m_selection.top() * vy),
                     int(vx * m_selection.width()), int(vy * m_selection.height()));
    return cropRotated(frame, crop, board->rotateValue());
}

// rect lies in the picture as turned by rotation, while the result comes back in the frame's own
// orientation. The double modulo brings negative angles into 0 to 359: -90 becomes 270.
QImage ISelectPreviewWidget::cropRotated(const QImage &frame, const QRect &rect, int rotation)
{
    const int r = ((rotation % 360) + 360) % 360;
    if (r == 0)
        return frame.copy(rect);
    const int W = frame.width(), H = frame.height();
    // Quarter turns of QImage are exact pixel moves for these depths, so the crop can be taken
    // where it lies in the unturned frame.
    if (frame.depth() >= 8) {
        // For a 1920 x 1080 frame and a rect at (100, 200) of 300 x 400, a turn of 90 cuts 400 x
        // 300 at (200, 680), since 1080 - 100 - 300 = 680, and 270 cuts the same size at (1320,
        // 100).
        switch (r) {
        case 90:
            return frame.copy(
                QRect(rect.y(), H - rect.x() - rect.width(), rect.height(), rect.width()));
        case 180:
            return frame.copy(QRect(W - rect.x() - rect.width(), H - rect.y() - rect.height(),
                                    rect.width(), rect.height()));
        case 270:
            return frame.copy(
                QRect(W - rect.y() - rect.height(), rect.x(), rect.height(), rect.width()));
        default:
            break;
        }
    }
    // Reached for other angles and for depths below 8: turn the whole frame, crop, turn the piece
    // back.
    const QImage turned = frame.transformed(QTransform().rotate(rotation), Qt::FastTransformation);
    return turned.copy(rect).transformed(QTransform().rotate(-rotation), Qt::FastTransformation);
}

// A press during the preview leaves m_pressing false, and by that mouseReleaseEvent() tells a
// click that ends the preview from the end of a drag.
void ISelectPreviewWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && !m_previewing) {
        m_pressing = true;
        m_pressPoint = rounded(event->localPos());
    }
    QWidget::mousePressEvent(event);
}

void ISelectPreviewWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressing)
        return;
    const QPoint p = rounded(event->localPos());
    // Outside the overlay the selection stays where it last was.
    if (!rect().contains(p))
        return;
    // A drag to the left or upwards gives a rectangle that isn't normalized; that is done where
    // its size is tested or used.
    m_selection = QRect(m_pressPoint, p);
    update();
}

void ISelectPreviewWidget::mouseReleaseEvent(QMouseEvent *)
{
    if (m_pressing) {
        m_pressing = false;
        // A click, or a drag along one row or column, selects nothing.
        const QRect n = m_selection.normalized();
        // A QRect from a point to itself measures 1 x 1 and isn't null, so the null test alone
        // would let such a box through.
        m_previewing = !m_selection.isNull() && n.width() > 1 && n.height() > 1;
    } else {
        // The press came while previewing: one click ends the preview.
        m_previewing = false;
        m_selection = QRect();
    }
    update();
}

void ISelectPreviewWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(
        QPen(QColor(246, 170, 0), 2 * IGSQUARERATE, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setFont(uiFont(18, 75));
    // The box is drawn only while selecting; during the preview just the hint on how to leave it
    // is shown.
    if (m_previewing) {
        painter.drawText(rect(), Qt::AlignCenter,
                         tr("Click anywhere with the mouse to exit the preview"));
        return;
    }
    painter.drawText(rect(), Qt::AlignCenter, tr("Please manually box select the preview area"));
    if (!m_selection.isNull())
        painter.drawRect(m_selection);
}
