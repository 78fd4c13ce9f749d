/*
 * Passes pen settings, tool switches and clears on to the board given by setBoard, writing pen and
 * eraser values to the board's state and choosing the tool through its mode. The settings service
 * gets this object in the constructor and loses it in the destructor, so changed settings arrive
 * through the modify methods. Clears first hide the frames through hideFrames, then act on the
 * current slide. Besides the board pointer, just the flash flag is kept here.
 */
#include "board/iboardservice.h"

#include "board/iboard.h"
#include "board/iboardstate.h"
#include "board/islide.h"
#include "board/item/ielementframe.h"
#include "service/iconfigureservice.h"

using namespace ZK_IBOARD_ENUM;

IBoardService *IBoardService::instance()
{
    static IBoardService service;
    return &service;
}

IBoardService::IBoardService(QObject *)
    : IService(nullptr)
{
    IConfigureService::instance()->setBoardSettings(this);
}

// The settings service was made first (in the constructor), so it is still there.
IBoardService::~IBoardService()
{
    IConfigureService::instance()->setBoardSettings(nullptr);
}

void IBoardService::applyCameraResolution(const QSizeF &size)
{
    if (board())
        board()->setCameraResolution(size);
}

void IBoardService::init() { }

// The product is cut, not rounded: 50 gives 127.
int IBoardService::opacityFromPercent(double percent)
{
    // Above 100 % the scale would pass 255 ("opacity 510" for 200).
    return int(qBound(0.0, percent, 100.0) * 2.55);
}

// Dereferences the board unchecked, so callers test board() first. The element frame is hidden
// even when there is no current slide to clear.
bool IBoardService::hideFrames()
{
    IBoard *b = board();
    IElementFrame *frame = b->elementFrame();
    frame->showFrame(false);
    frame->setItemGroupVisible(false);
    if (!b->currentSlide())
        return false;
    // The slide builds this frame on first request and returns null while no view shows it.
    if (ISceneElementFrame *text = b->currentSlide()->sceneElementFrame()) {
        text->showFrame(false);
        text->setItemGroupVisible(false);
        text->textItemEndEdit();
    }
    return true;
}

void IBoardService::clearCurrentSlideAllItems()
{
    // The order of the tests matters: hideFrames needs a board, and its true result guarantees the
    // current slide used next.
    if (board() && hideFrames())
        board()->currentSlide()->clearAllItems();
}

void IBoardService::clearCurrentSlideInkItems()
{
    if (board() && hideFrames())
        board()->currentSlide()->clearInkItems();
}

void IBoardService::clearCurrentSlidePathItems()
{
    if (board() && hideFrames())
        board()->currentSlide()->clearPathItems();
}

void IBoardService::modifyPencilColor(const QColor &color)
{
    if (board())
        board()->boardState()->setInkColor(color);
}

void IBoardService::modifyPencilThickness(const int &thickness)
{
    if (board())
        board()->boardState()->setInkThickness(thickness);
}

void IBoardService::modifyPencilOpacity(const int &percent)
{
    if (board())
        board()->boardState()->setInkOpacity(opacityFromPercent(percent));
}

void IBoardService::modifyPencilLinestyle(const int &style)
{
    // The number is cast without a range check, so it must be a valid Qt::PenStyle value, such as
    // 1 for a solid line.
    if (board())
        board()->boardState()->setInkLineStyle(Qt::PenStyle(style));
}

void IBoardService::modifyPencil(const QColor &color, const int &thickness, const int &opacity,
                                 const int &style)
{
    if (!board())
        return;
    IBoardState *state = board()->boardState();
    state->setInkColor(color);
    state->setInkThickness(thickness);
    state->setInkOpacity(qBound(0, opacity, 255));
    state->setInkLineStyle(Qt::PenStyle(style));
}

void IBoardService::modifyEraseSize(const int &size)
{
    if (board())
        board()->boardState()->setPointEraserSize(QSizeF(size, size));
}

void IBoardService::setMode(ModeType type)
{
    if (board())
        board()->setMode(type);
}

void IBoardService::switchSelect(SceneDisplayMode)
{
    // Going through setMode leaves the flash flag alone, unlike switchPencil.
    setMode(MODE_SELECT);
}

void IBoardService::switchTextEdit(SceneDisplayMode)
{
    setMode(MODE_TEXT);
}

void IBoardService::switchEraserPoint(int size, SceneDisplayMode)
{
    if (!board())
        return;
    // The size is stored before the mode changes, so it is in place when erasing begins.
    board()->boardState()->setPointEraserSize(QSizeF(size, size));
    board()->setMode(MODE_ERASER);
}

void IBoardService::switchPencil(const QColor &color, double thickness, double percent,
                                 SceneDisplayMode)
{
    if (IBoard *b = board()) {
        IBoardState *state = b->boardState();
        state->setInkColor(color);
        // Fractions are dropped: 3.7 becomes 3.
        state->setInkThickness(int(thickness));
        state->setInkOpacity(opacityFromPercent(percent));
        b->setMode(MODE_PENCIL);
    }
    m_pencilFlashMode = false;
}

void IBoardService::setPencilFlashMode(const bool &on)
{
    // A pencil already in use keeps its current pen; the configured one is loaded only when coming
    // from another tool.
    if (on && board() && board()->modeType() != MODE_PENCIL)
        switchPencil(appSettings().pencilColor, double(appSettings().pencilThickness),
                     double(appSettings().pencilTransparent), SceneDisplayMode(0));
    // Must come last, because switchPencil resets the flag to false.
    m_pencilFlashMode = on;
}

void IBoardService::switchFigureLine(SceneDisplayMode)
{
    setMode(MODE_LINE);
}

void IBoardService::switchFigureEndArrow(SceneDisplayMode)
{
    setMode(MODE_END_ARROW);
}

void IBoardService::switchFigureCircle(SceneDisplayMode)
{
    setMode(MODE_CIRCLE);
}

void IBoardService::switchFigureEllipse(SceneDisplayMode)
{
    setMode(MODE_ELLIPSE);
}

void IBoardService::switchFigureTriangle(SceneDisplayMode)
{
    setMode(MODE_ISOSCELES_TRIANGLE);
}

void IBoardService::switchFigureRegularTriangle(SceneDisplayMode)
{
    setMode(MODE_TRIANGLE);
}

void IBoardService::switchFigureRectangle(SceneDisplayMode)
{
    setMode(MODE_RECTANGLE);
}
