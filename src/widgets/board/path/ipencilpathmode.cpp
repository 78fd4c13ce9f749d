/*
 * Records freehand strokes, one point list per device id, and turns each into a pencil element at
 * release. Every accepted point takes two ways: as a scene point into the list, and through the
 * event into the live layer that shows the ink meanwhile. At release the layer is hidden, and a
 * new element on the current slide receives the drawn region and the list. Moves and releases
 * without a recorded press go no further than the base class.
 */
#include "board/path/ipencilpathmode.h"

#include "board/iboard.h"
#include "board/iboardservice.h"
#include "board/iboardstate.h"
#include "board/islide.h"
#include "board/path/ipathrenderwidget.h"
#include "board/path/ipencilpathelement.h"

namespace {
// Shared by all pencil modes and read when a stroke is created, so a change leaves timers already
// running as they are.
int s_flashDelayMs = 3000;
}

int IPencilPathMode::flashDelay()
{
    return s_flashDelayMs;
}

void IPencilPathMode::setFlashDelay(int ms)
{
    s_flashDelayMs = ms;
}

QCursor pencilCursor(const QColor &colour)
{
    const QImage image(QStringLiteral(":/cursors/cursors/pencil_red.png"));
    const QImage tinted = IImageUtils::adjustHue(image, Qt::red, colour, 40);
    return QCursor(QPixmap::fromImage(tinted), 4, 16);
}

// Returns the element still without points; the caller adds them. The thickness is set here
// because a tap's disc takes its size from it at that moment. A flash delay counts from this call.
IPencilPathElement *createPencilElement(IBoard *board)
{
    auto *element = new IPencilPathElement;
    element->setVisible(true);
    const IBoardState *state = board->boardState();
    element->setAlpha(state->inkOpacity());
    element->setColor(state->inkColor());
    element->setThickness(int(state->inkThickness()));
    if (ISlide *slide = board->currentSlide())
        slide->add(element, false);
    if (IBoardService::instance()->pencilFlashMode())
        element->startFlashTimer(board, IPencilPathMode::flashDelay());
    return element;
}

IPencilPathMode::IPencilPathMode(IBoard *board)
    : IInkBaseMode(board)
{
    ensureLayer();
}

IPencilPathMode::~IPencilPathMode()
{
    // The layer belongs to the slide's scene once shown; a slide that went first took it along.
    if (m_layer) {
        // The slot points into this object, so it is withdrawn before the layer is deleted.
        m_layer->setOwnerSlot(nullptr);
        delete m_layer;
    }
}

IPathRenderWidget *IPencilPathMode::ensureLayer()
{
    if (!m_layer) {
        m_layer = new IPathRenderWidget(m_board, nullptr);
        // If the scene destroys the layer, the slot sets m_layer to null and the next call here
        // makes a new one.
        m_layer->setOwnerSlot(&m_layer);
        m_layer->setFrameVisible(false);
    }
    return m_layer;
}

QPointF IPencilPathMode::scenePoint(IDeviceEventArgs *args) const
{
    return m_board->convertToScenePointFromSlidePoint(args->point());
}

void IPencilPathMode::deviceDown(IDeviceEventArgs *args)
{
    IMode::deviceDown(args);
    const QPointF p = scenePoint(args);
    // A repeated press of a device already drawing is ignored, so its points are kept.
    if (m_devicePoints.contains(args->deviceId()))
        return;
    m_devicePoints.insert(args->deviceId(), { p });
    // Shown before the press is passed on, because showing sizes the layer and empties its drawn
    // region.
    ensureLayer()->setFrameVisible(true);
    m_layer->addMousePressed(args);
}

void IPencilPathMode::deviceMove(IDeviceEventArgs *args)
{
    IMode::deviceMove(args);
    auto it = m_devicePoints.find(args->deviceId());
    if (it == m_devicePoints.end())
        return;
    it->append(scenePoint(args));
    ensureLayer()->addMouseMove(args);
}

void IPencilPathMode::deviceUp(IDeviceEventArgs *args)
{
    IMode::deviceUp(args);
    auto it = m_devicePoints.find(args->deviceId());
    if (it == m_devicePoints.end())
        return;
    // Added even when nothing moved, so a tap holds two points, press and release, and becomes a
    // disc.
    it->append(scenePoint(args));
    ensureLayer()->addMouseRelease(args);
    // Hiding empties the image but not the drawn region, which is still read below.
    m_layer->setFrameVisible(false);
    IPencilPathElement *element = createElement();
    element->setSourceRegion(m_layer->drawnRegion());
    element->addDrawPoints(*it);
    m_devicePoints.erase(it);
}

IPencilPathElement *IPencilPathMode::createElement()
{
    return createPencilElement(m_board);
}

void IPencilPathMode::switchOn()
{
    IInkBaseMode::switchOn();
    m_cursor = pencilCursor(m_board->boardState()->inkColor());
    m_board->setCursor(m_cursor);
}

void IPencilPathMode::switchOff()
{
    IInkBaseMode::switchOff();
}
