/*
 * Runs the reading aid as a small state machine: m_mode picks the drawing, m_step the place in the
 * current height table, and m_lineY the lower edge of the band or strip. Mouse events change this
 * state and call update(), and paintEvent() draws from it. In the ruler a left click also toggles
 * a child label, which placeMagnifier() keeps near the pointer and setZoomPicture() fills from a
 * camera frame.
 */
#include "customui/visualizer/ireadassistframe.h"

#include "app/iappstate.h"
#include "app/iglobals.h"
#include "board/iboard.h"
#include "camera/icamera.h"
#include "customui/components/ipagehost.h"
#include "customui/hostpages.h"
#include "customui/visualizer/ivisualizer.h"
#include "customui/visualizer/ivisualizerleftbar.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTransform>

IReadAssistFrame::IReadAssistFrame(IKitApplication *app, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
{
    // Without tracking, moves arrive only while a button is held, and the line would not follow a
    // free pointer.
    setMouseTracking(true);
    m_rulerHeights = { 0, 90, 120, 150 };
    m_windowHeights = { 50, 65, 95 };
}

void IReadAssistFrame::setFrameVisible(const bool &visible)
{
    if (!visible) {
        m_mode = 0;
        update();
        setVisible(false);
        return;
    }
    m_step = 0;
    switch (m_mode) {
    case 0:
        m_mode = 1;
        m_band = m_rulerHeights.first();
        break;
    case 1:
        m_mode = 2;
        m_band = m_windowHeights.first();
        if (m_label && m_label->isVisible())
            m_label->hide();
        break;
    // The call with false also sets m_mode back to 0, so the next showing starts with the ruler
    // again.
    default:
        setFrameVisible(false);
        return;
    }
    // A hidden child keeps a stale size in the page's grid: take the page's before placing the
    // line in its middle.
    if (parentWidget())
        resize(parentWidget()->size());
    m_lineY = height() / 2;
    update();
    setVisible(true);
}

bool IReadAssistFrame::isNeedZoom() const
{
    return m_label && m_label->isVisible();
}

void IReadAssistFrame::mousePressEvent(QMouseEvent *event)
{
    m_pointer = QPoint(qRound(event->localPos().x()), qRound(event->localPos().y()));
    const Qt::MouseButtons held = event->buttons();
    if (held == Qt::LeftButton && m_mode == 1) {
        toggleMagnifier();
    } else if (held == Qt::RightButton && m_mode == 2) {
        // m_step is the index of the height in use, with -1 standing for the last one so that
        // m_step + 1 wraps to 0. The strip goes 50, 65, 95, 50 and the ruler's band 0, 90, 120,
        // 150, 0. The 2 and 3 compared against must stay the last indexes of the two tables.
        m_band = m_windowHeights.value(m_step + 1);
        if (++m_step == 2)
            m_step = -1;
    } else if (held == Qt::RightButton && m_mode == 1) {
        m_band = m_rulerHeights.value(m_step + 1);
        if (++m_step == 3)
            m_step = -1;
    }
    update();
    QWidget::mousePressEvent(event);
}

void IReadAssistFrame::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
}

void IReadAssistFrame::mouseMoveEvent(QMouseEvent *event)
{
    m_pointer = QPoint(qRound(event->localPos().x()), qRound(event->localPos().y()));
    m_lineY = m_pointer.y();
    update();
    if (m_mode == 1)
        placeMagnifier();
}

void IReadAssistFrame::toggleMagnifier()
{
    if (!m_label) {
        m_label = new QLabel(this);
        // Clicks and moves over the label go on to the frame, so the line keeps following and a
        // second click can hide the label.
        m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Twice the region cut in setZoomPicture(): at a rate of 1, 200 x 100 camera pixels fill
        // 400 x 200.
        m_label->setFixedSize(QSize(int(200 * IGSQUARERATE), int(100 * IGSQUARERATE)) * 2);
        m_label->setScaledContents(true);
        m_label->setStyleSheet(
            QStringLiteral("QLabel{border:%1px solid gray;}").arg(2 * IGSQUARERATE));
    }
    // Visibility changes first, because placeMagnifier() does nothing for a hidden label.
    m_label->setVisible(!m_label->isVisible());
    placeMagnifier();
}

void IReadAssistFrame::placeMagnifier()
{
    if (!m_label || !m_label->isVisible())
        return;
    IPageHost *host = IPageHost::of(m_app);
    IVisualizer *page = visualizerOf(host);
    if (page && page->leftBar && page->leftBar->isChecked(IVisualizerLeftbar::Freeze))
        setZoomPicture(ICamera::instance()->captureImage(false));
    const int px = m_pointer.x(), py = m_pointer.y();
    const int lw = m_label->width(), lh = m_label->height();
    const int W = width(), H = height(), t = int(10 * IGSQUARERATE);
    // Centred on the pointer but held inside the frame: with a width of 1920 and a label of 400,
    // pointer x 100 gives 0 and 1800 gives 1520.
    int x = px - lw / 2;
    if (px < lw / 2)
        x = 0;
    else if (W < lw / 2 + px)
        x = W - lw;
    // Below the pointer, or above it near the lower edge.
    const int y = H < lh + py + t ? py - t - lh : py + t;
    m_label->move(x, y);
}

void IReadAssistFrame::setZoomPicture(const QImage &frame)
{
    IPageHost *host = IPageHost::of(m_app);
    IVisualizer *page = visualizerOf(host);
    IBoard *board = page ? page->board : nullptr;
    if (!board || !m_label || frame.isNull())
        return;
    const QPoint global = mapToGlobal(m_pointer);
    if (!board->videoEleGlobalBoundingRect().contains(global))
        return;
    const QSize resolution = appState().camera.resolution.size;
    const QSize view(qRound(double(board->width())), qRound(double(board->height())));
    const QSize shown = resolution.scaled(view, Qt::KeepAspectRatio);
    if (resolution.isEmpty() || shown.isEmpty())
        return;
    // Shown pixels per camera pixel. A 1920 x 1080 picture in a 960 x 600 board shows as 960 x
    // 540, so both ratios are 0.5 and scene x 480 is camera x 960. The empty test above keeps zero
    // out of the divisions.
    const double rx = double(shown.width()) / resolution.width();
    const double ry = double(shown.height()) / resolution.height();
    const QPointF scene = board->mapToScene(board->viewport()->mapFromGlobal(global));
    const double fx = scene.x() / rx, fy = scene.y() / ry;

    const int rotation = board->rotateValue();
    // The frame comes unturned, so for a quarter turn a 100 x 200 piece is cut, which becomes 200
    // x 100 once rotated. Near the frame's edge copy() fills the part outside with zero pixels, so
    // the piece keeps its size.
    const bool upright = rotation == 90 || rotation == 270;
    const int w = int((upright ? 100 : 200) * IGSQUARERATE);
    const int h = int((upright ? 200 : 100) * IGSQUARERATE);
    QImage region = frame.copy(QRect(int(fx - w / 2), int(fy - h / 2), w, h));
    if (rotation != 0)
        region = region.transformed(QTransform().rotate(rotation), Qt::FastTransformation);
    m_label->setPixmap(QPixmap::fromImage(
        region.scaled(m_label->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)));
}

void IReadAssistFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The band or strip never leaves the top.
    if (m_lineY < m_band)
        m_lineY = m_band;
    const int W = width();
    if (m_mode == 1) {
        QPainterPath bar;
        bar.addRoundedRect(QRectF(0, m_lineY, W, int(4 * IGSQUARERATE)), 2, 2);
        painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.setBrush(Qt::black);
        painter.drawPath(bar);
        // Both corners of this QRect are inclusive, hence the - 1. With a band of 0 it is empty
        // and no yellow is drawn.
        painter.fillRect(QRect(QPoint(0, m_lineY - m_band), QPoint(W - 1, m_lineY - 1)),
                         QColor(255, 255, 0, 100));
    } else if (m_mode == 2) {
        QRegion dark(rect());
        dark -= QRegion(0, m_lineY - m_band, W, m_band);
        painter.setClipRegion(dark);
        painter.fillRect(rect(), Qt::black);
    }
}
