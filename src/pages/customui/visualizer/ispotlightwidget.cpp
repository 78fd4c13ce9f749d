// Spotlight: construction, defaults, geometry, tool bar and painting. Input is in
// ispotlightwidget_input.cpp. GUI thread.

#include "customui/visualizer/ispotlightwidget.h"

#include "app/iglobals.h"

#include <QBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

// Indexed by MASK_TYPE, so the order has to follow the enum: Ellipse 0, Rectangle 1, LeftRight 2,
// TopBottom 3. A new shape needs its icon at the matching place.
const char *const kShapeIcons[] = {
    ":/visualizer/visaulizer/spotlightEllipse.svg",
    ":/visualizer/visaulizer/spotlightRect.svg",
    ":/visualizer/visaulizer/spotlightLR.svg",
    ":/visualizer/visaulizer/spotlightTM.svg",
};

int defaultHole()
{
    return int(std::lround(400 * IGSQUARERATE));
}

} // namespace

ISpotlightWidget::ISpotlightWidget(QWidget *parent)
    : QWidget(parent)
{
    m_size = QSize(defaultHole(), defaultHole());
    m_stepSize = m_size;

    m_toolBar = new QWidget(this);
    m_toolBar->setStyleSheet(QStringLiteral("QWidget{background-color:transparent}"));
    const int icon = int(std::lround(30 * IGSQUARERATE));
    auto makeButton = [&](const char *path) {
        auto *b = new QToolButton(m_toolBar);
        b->setStyleSheet(QStringLiteral("QToolButton{background-color:transparent}"));
        b->setIconSize(QSize(icon, icon));
        b->setIcon(QIcon(QString::fromLatin1(path)));
        return b;
    };
    m_shapeButton = makeButton(kShapeIcons[Ellipse]);
    m_shapeButton->setObjectName(QStringLiteral("spotlightShape"));
    m_closeButton = makeButton(":/visualizer/visaulizer/spotlightClose.svg");
    m_closeButton->setObjectName(QStringLiteral("spotlightClose"));
    // Needs both buttons to exist already, because it puts them into the new layout and sizes the
    // bar around them.
    relayoutToolBar(Ellipse);
    m_toolBar->show();

    connect(m_shapeButton, &QToolButton::clicked, this, &ISpotlightWidget::onChangeShape);
    connect(m_closeButton, &QToolButton::clicked, this, &ISpotlightWidget::onClose);
    // Without tracking, Qt sends move events only while a button is held, and updateCursor would
    // not run on a plain hover.
    setMouseTracking(true);
    grabGesture(Qt::PanGesture);
    grabGesture(Qt::PinchGesture);
}

// The order matters: the overlay takes its parent's size before refresh(), because centring the
// hole, the tool bar position and the mask all read width() and height(). With a scale of 1 the
// curtains start at 80 from the top and 130 from the left.
void ISpotlightWidget::InitData()
{
    m_pressing = m_moving = m_resizing = false;
    m_tbEdge = int(80 * IGSQUARERATE);
    m_lrEdge = int(50 * IGSQUARERATE + 80 * IGSQUARERATE);
    // The marker in both coordinates makes the next updateGeometryx() centre the hole. A real
    // position may be negative, as the hole can hang over the page edge, so -1 would not do as a
    // marker.
    m_pos = QPoint(kNotPlaced, kNotPlaced);
    m_size = QSize(defaultHole(), defaultHole());
    m_stepSize = m_size;
    m_shape = Ellipse;
    // The hole may grow up to the shorter side of the page: 800 on a page of 1000 by 800.
    m_maxSize = std::min(pageWidth(), pageHeight());
    m_shapeButton->setIcon(QIcon(QString::fromLatin1(kShapeIcons[Ellipse])));
    relayoutToolBar(Ellipse);
    if (parentWidget())
        resize(parentWidget()->size());
    refresh();
}

void ISpotlightWidget::setFrameVisible(const bool &visible)
{
    setVisible(visible);
}

void ISpotlightWidget::adjustSizex()
{
    m_maxSize = std::min(pageWidth(), pageHeight());
    m_pos = QPoint(kNotPlaced, kNotPlaced);
    refresh();
}

int ISpotlightWidget::minimumHole() const
{
    return int(80 * IGSQUARERATE);
}

int ISpotlightWidget::frameWidth() const
{
    return int(15 * IGSQUARERATE);
}

int ISpotlightWidget::pageWidth() const
{
    return parentWidget() ? parentWidget()->width() : width();
}

int ISpotlightWidget::pageHeight() const
{
    return parentWidget() ? parentWidget()->height() : height();
}

// Derives the hole, its frame and the eight handle zones from m_pos and m_size, so a change to
// either needs this call before painting or hit testing. At scale 1, on an overlay of 1000 by 800,
// a 400 hole is placed at (300, 200), and its frame starts at (285, 185) and is 430 wide and high.
void ISpotlightWidget::updateGeometryx()
{
    const int w = m_size.width(), h = m_size.height();
    if (m_pos == QPoint(kNotPlaced, kNotPlaced))
        m_pos = QPoint((width() - w) / 2, (height() - h) / 2);
    const int x = m_pos.x(), y = m_pos.y(), m = frameWidth();
    m_holeRect = QRect(x, y, w, h);
    m_frameRect = m_holeRect.adjusted(-m, -m, m, m);
    // clang-format off
    m_zones[0] = QRect(x - m,     y,         m, h);  // 1 left
    m_zones[1] = QRect(x,         y - m,     w, m);  // 2 top
    // The right and bottom zones begin on the hole's last column or row, not after it: for x 300
    // and w 400 that is 699, which is also holeRect().right().
    m_zones[2] = QRect(x + w - 1, y,         m, h);  // 3 right
    m_zones[3] = QRect(x,         y + h - 1, w, m);  // 4 bottom
    m_zones[4] = QRect(x - m,     y - m,     m, m);  // 5 top-left
    m_zones[5] = QRect(x + w - 1, y - m,     m, m);  // 6 top-right
    m_zones[6] = QRect(x - m,     y + h - 1, m, m);  // 7 bottom-left
    m_zones[7] = QRect(x + w - 1, y + h - 1, m, m);  // 8 bottom-right
    // clang-format on
}

int ISpotlightWidget::handleAt(const QPoint &p) const
{
    // Zones share pixels at the hole's right and bottom edges, and the lowest number wins. The
    // hole's bottom-right pixel lies in zones 3, 4 and 8 and gives 3.
    for (int i = 0; i < 8; ++i) {
        if (m_zones[i].contains(p))
            return i + 1;
    }
    return 0;
}

void ISpotlightWidget::relayoutToolBar(MASK_TYPE shape)
{
    // A widget holds one layout, and Qt refuses a second while the first is set, so the old one
    // goes first. Deleting a layout leaves its widgets alive, and the same two buttons move into
    // the new one.
    delete m_toolBar->layout();
    QBoxLayout *box = shape == TopBottom ? static_cast<QBoxLayout *>(new QHBoxLayout(m_toolBar))
                                         : static_cast<QBoxLayout *>(new QVBoxLayout(m_toolBar));
    box->addWidget(m_shapeButton);
    box->addWidget(m_closeButton);
    // placeToolBar() reads the bar's width and height, so the size must be settled here before the
    // next refresh().
    m_toolBar->adjustSize();
}

void ISpotlightWidget::placeToolBar()
{
    const int tw = m_toolBar->width(), th = m_toolBar->height();
    const double r = IGSQUARERATE;
    switch (m_shape) {
    case Ellipse:
    case Rectangle:
        // Beside the hole the bar stands 20 scaled pixels right of the frame, centred on its
        // height: a frame ending at 714 puts it at 734 with scale 1.
        m_toolBar->move(int(m_frameRect.right() + 20 * r),
                        m_frameRect.top() + (m_frameRect.height() - th) / 2);
        break;
    case LeftRight:
        // Inside the curtain, left of its grey bar: with the edge at 130, scale 1 and a tool bar
        // 50 wide, x is 130 - 15 - 50 - 10 = 55.
        m_toolBar->move(int(m_lrEdge - 15 * r - tw - 10), (height() - th) / 2);
        break;
    case TopBottom:
        m_toolBar->move((width() - tw) / 2, int(m_tbEdge - 15 * r - th - 10));
        break;
    }
}

// Geometry comes first, since the tool bar position and the mask are both taken from the
// rectangles it computes.
void ISpotlightWidget::refresh()
{
    updateGeometryx();
    placeToolBar();
    applyMask();
    update();
}

QRect ISpotlightWidget::curtainRect() const
{
    if (m_shape == LeftRight)
        return QRect(0, 0, m_lrEdge, height());
    return QRect(0, 0, width(), m_tbEdge);
}

QRect ISpotlightWidget::curtainBar() const
{
    // The bar is the curtain's own last strip, not an addition to it: with the edge at 130 and
    // scale 1 it covers x 115 to 129.
    const int x = int(m_lrEdge - 15 * IGSQUARERATE), y = int(m_tbEdge - 15 * IGSQUARERATE);
    const int t = int(15 * IGSQUARERATE);
    if (m_shape == LeftRight)
        return QRect(x, 0, t, height());
    return QRect(0, y, width(), t);
}

void ISpotlightWidget::applyMask()
{
    // During a press the mask stays the full rectangle, so the hole is not cut out until the
    // release. Otherwise the hole is taken away, or for a curtain the mask shrinks to the curtain
    // itself.
    QRegion mask(rect());
    if (!m_pressing) {
        switch (m_shape) {
        case Ellipse:
            mask -= QRegion(m_holeRect, QRegion::Ellipse);
            break;
        case Rectangle:
            mask -= QRegion(m_holeRect);
            break;
        default:
            mask = QRegion(curtainRect());
            break;
        }
    }
    setMask(mask);
}

void ISpotlightWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    switch (m_shape) {
    case Ellipse:
    case Rectangle: {
        QPainterPath dim, ring;
        // With the odd-even rule an area inside two nested shapes stays empty. So dim fills the
        // page outside the frame, ring fills the band between frame and hole, and the hole is left
        // unpainted.
        dim.setFillRule(Qt::OddEvenFill);
        ring.setFillRule(Qt::OddEvenFill);
        dim.addRect(rect());
        if (m_shape == Ellipse) {
            dim.addEllipse(m_frameRect);
            ring.addEllipse(m_frameRect);
            ring.addEllipse(m_holeRect);
        } else {
            dim.addRect(m_frameRect);
            ring.addRect(m_frameRect);
            ring.addRect(m_holeRect);
        }
        painter.fillPath(dim, m_dim);
        painter.fillPath(ring, Qt::gray);
        break;
    }
    case LeftRight:
    case TopBottom:
        painter.fillRect(curtainRect(), m_dim);
        painter.fillRect(curtainBar(), Qt::gray);
        break;
    }
}

void ISpotlightWidget::resizeEvent(QResizeEvent *) { }

void ISpotlightWidget::onChangeShape()
{
    // Cycles through the four shapes in enum order and wraps from TopBottom to Ellipse. Position,
    // size and curtain edges are kept, so a shape comes back as it was left.
    const MASK_TYPE next = m_shape == TopBottom ? Ellipse : MASK_TYPE(m_shape + 1);
    m_shapeButton->setIcon(QIcon(QString::fromLatin1(kShapeIcons[next])));
    relayoutToolBar(next);
    // m_shape has to change before refresh(), which picks the tool bar position and mask by it,
    // and the signals go out once the new state is complete.
    m_shape = next;
    refresh();
    emit changeShape(m_shape);
    emit updated();
}

void ISpotlightWidget::onClose()
{
    // Hidden first, then announced, so a slot on closed() already finds the overlay gone.
    close();
    emit closed();
}
