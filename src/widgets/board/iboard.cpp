// Board view: construction, slides, modes, cursors, frames and coordinates.
#include "board/iboard.h"

#include "board/iboardlog.h"
#include "board/iboardstate.h"
#include "board/islide.h"
#include "board/item/ielementframe.h"
#include "board/item/ipictureelemnt.h"
#include "board/item/itextelementframe.h"
#include "board/model/imodemanage.h"
#include "kit/itimemsgbox.h"
#include "kit/kitresources.h"

#include <QGuiApplication>
#include <QOpenGLWidget>
#include <QPixmapCache>
#include <QScreen>

IBoard::IBoard(ZK_IBOARD_ENUM::SceneDisplayMode mode, QWidget *parent)
    : QGraphicsView(parent)
    , m_sceneMode(mode)
{
    initKitResources();
    // Lets ModeType travel in queued signals and in QVariant.
    qRegisterMetaType<ZK_IBOARD_ENUM::ModeType>();
    setFrameStyle(0);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                   | QPainter::SmoothPixmapTransform);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setCacheMode(QGraphicsView::CacheBackground);
    // Qt does not shift the view when the transform changes, so the code that scales has to place
    // the picture itself.
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setOptimizationFlag(QGraphicsView::IndirectPainting, true);
    setInteractive(true);
    setAcceptDrops(true);
    // Touch events arrive at the viewport, so the attribute is set there as well as on the view.
    setAttribute(Qt::WA_AcceptTouchEvents);
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    // The overlay modes follow the pointer without a press.
    viewport()->setMouseTracking(true);
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    for (Qt::GestureType g : { Qt::PanGesture, Qt::PinchGesture, Qt::SwipeGesture, Qt::TapGesture,
                               Qt::TapAndHoldGesture })
        grabGesture(g);
    // Frames at 4K repaint from cached pixmaps; a small cache makes every repaint a redraw.
    QPixmapCache::setCacheLimit(512000);
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a screen a size of 1920 by 1080 is assumed, so m_showSize is never empty for that
    // reason.
    m_showSize = screen ? QSizeF(screen->geometry().size()) : QSizeF(1920, 1080);
    CreateUI();
}

IBoard::~IBoard()
{
    // The modes may touch the board while they go; they go first.
    delete m_modeManage;
    // onStateChanged(), mode() and modeType() test this pointer, so a call during the rest of the
    // teardown finds no mode instead of a deleted object.
    m_modeManage = nullptr;
    delete m_state;
}

// Makes no slide: the current slide stays null until a caller inserts one, which is why many
// methods test it.
void IBoard::CreateUI()
{
    m_slides.clear();
    m_currentSlide = nullptr;
    m_state = new IBoardState;
    // These defaults are set before the state is connected below, so they do not reach
    // onStateChanged().
    m_state->setInkOpacity(255);
    m_state->setInkThickness(5);
    m_state->setInkColor(Qt::red);
    m_state->setPointEraserSize(QSizeF(100, 100));
    m_state->setFigureForegroundColor(Qt::black);
    m_state->setFigureThickness(5);
    m_state->setFigureBackgroundColor(Qt::blue);
    m_modeManage = new IModeManage(this);
    m_toast = new ITimeMsgBox(this);
    // The readout sits over the middle of the picture: presses go through it to the board.
    m_toast->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_toast->hide();
    connect(m_state, &IBoardState::notifyStateChanged, this,
            [this](IBoardState::NotifyStatePropertyType type, QVariant value) {
                onStateChanged(int(type), value);
            });
}

// Acts on two changes only, and only while the mode concerned is active: the eraser's size and the
// pencil's colour.
void IBoard::onStateChanged(int type, const QVariant &value)
{
    if (!m_modeManage)
        return;
    const int modeType = m_modeManage->modeType();
    // Switching the running mode on again lets it take up the new size.
    if (type == IBoardState::STATE_POINT_ERASER_SIZE && modeType == ZK_IBOARD_ENUM::MODE_ERASER) {
        if (IModeBase *m = m_modeManage->currentMode())
            m->switchOn();
    } else if (type == IBoardState::STATE_INK_COLOR && modeType == ZK_IBOARD_ENUM::MODE_PENCIL) {
        const QColor colour = value.value<QColor>();
        // The cursor picture is drawn in red, and its hue is moved from red to the ink colour. If
        // the picture is missing, the previous cursor stays.
        const QImage pencil(QStringLiteral(":/cursors/cursors/pencil_red.png"));
        if (pencil.isNull()) {
            qCCritical(lcBoard) << "pencil cursor picture missing";
            return;
        }
        setCursor(QCursor(QPixmap::fromImage(IImageUtils::adjustHue(pencil, Qt::red, colour, 40)),
                          4, 16));
    }
}

// ---- slides -------------------------------------------------------------------------------

void IBoard::insert(ISlide *slide, bool makeCurrent)
{
    insert(slide, m_slides.size(), makeCurrent);
}

// Places the slide within the list: index 10 with three slides puts it at 3, a negative index at
// 0. Both signals carry the current index from before the insert, which is -1 when there was no
// current slide.
void IBoard::insert(ISlide *slide, int index, bool makeCurrent)
{
    const int current = m_slides.indexOf(m_currentSlide);
    emit sgBeforeSlideInsert(current, index);
    m_slides.insert(qBound(0, index, m_slides.size()), slide);
    if (makeCurrent)
        setSlide(slide);
    emit sgAfterSlideInsert(current, index);
}

// The slide must not be null. It is not added to the list here, and m_currentSlide still names the
// old slide while setScene() runs.
void IBoard::setSlide(ISlide *slide)
{
    emit sgBeforeSlideChanged();
    setScene(slide);
    centerOn(slide->sceneRect().center());
    m_currentSlide = slide;
    emit sgAfterSlideChanged();
}

ISlide *IBoard::slide(int i) const
{
    return isSlideIndexValid(i) ? m_slides.at(i) : nullptr;
}

// Compares ids, not pointers, so another object with the same id is found too. The first match
// wins.
int IBoard::indexOf(ISlide *slide) const
{
    if (!slide)
        return -1;
    for (int i = 0; i < m_slides.size(); ++i) {
        if (m_slides.at(i)->id() == slide->id())
            return i;
    }
    return -1;
}

ISlide *IBoard::slideById(const QString &id) const
{
    for (ISlide *s : m_slides) {
        if (s->id() == id)
            return s;
    }
    return nullptr;
}

// A bad index is logged and leaves the current slide and its selection as they are. Otherwise the
// old slide loses its selection before the new one is shown.
bool IBoard::Goto(int i)
{
    if (!isSlideIndexValid(i)) {
        qCCritical(lcBoard) << "slide not exist:" << i << "of" << m_slides.size();
        return false;
    }
    if (m_currentSlide)
        m_currentSlide->unselect();
    setSlide(m_slides.at(i));
    return true;
}

bool IBoard::Goto(ISlide *slide)
{
    return Goto(slideIndex(slide));
}

// Stops at the last slide and does not wrap: at index 2 of three slides, 3 < 3 fails and nothing
// happens.
void IBoard::GotoNextSlide()
{
    const int i = slideIndex(m_currentSlide);
    if (i + 1 < m_slides.size())
        Goto(i + 1);
}

void IBoard::GoToPreviousSlide()
{
    const int i = slideIndex(m_currentSlide);
    if (i > 0)
        Goto(i - 1);
}

// The current slide is left before it is taken out, so the view keeps a scene: the next slide is
// preferred, then the previous one. If it was the last one left, an empty slide is appended at
// index 1 and becomes current, and the old one at 0 is then removed.
void IBoard::removeAt(int i)
{
    if (isSlideIndexValid(i) && m_slides.at(i) == m_currentSlide) {
        if (i + 1 < m_slides.size()) {
            Goto(i + 1);
        } else if (i > 0) {
            Goto(i - 1);
        } else {
            insert(new ISlide(this), true);
        }
    }
    // The index still means the same slide, because switching does not reorder the list and the
    // new slide was appended behind it. A bad index gives null, and both signals are sent with it.
    ISlide *s = isSlideIndexValid(i) ? m_slides.at(i) : nullptr;
    emit sgBeforeSlideDelete(s);
    // Only the list entry goes; the slide object is not deleted here.
    if (s)
        m_slides.removeAt(i);
    emit sgAfterSlideDelete(s);
}

void IBoard::remove(ISlide *slide)
{
    removeAt(slideIndex(slide));
}

// A fresh slide is made current first, so the removals below never hit the current slide and
// switch no pages. Going backwards keeps the lower indexes valid while entries disappear.
void IBoard::clear()
{
    emit sgBeforeBoardClear();
    if (m_currentSlide)
        m_currentSlide->unselect();
    auto *fresh = new ISlide(this);
    insert(fresh, true);
    for (int i = m_slides.size() - 1; i >= 0; --i) {
        if (m_slides.at(i) != fresh)
            removeAt(i);
    }
    emit sgAfterBoardClear();
}

// ---- modes and cursors --------------------------------------------------------------------

void IBoard::setMode(ZK_IBOARD_ENUM::ModeType type)
{
    emit sgBeforeModeChanged();
    m_modeManage->setCurrentMode(type);
    emit sgAfterModeChanged();
}

void IBoard::setMode(IModeBase *mode)
{
    emit sgBeforeModeChanged();
    m_modeManage->setCurrentMode(mode);
    emit sgAfterModeChanged();
}

// Changes the mode as setMode() does, but without the before and after signals.
void IBoard::setCurrentMode(ZK_IBOARD_ENUM::ModeType type)
{
    m_modeManage->setCurrentMode(type);
}

IModeBase *IBoard::mode() const
{
    return m_modeManage ? m_modeManage->currentMode() : nullptr;
}

ZK_IBOARD_ENUM::ModeType IBoard::modeType() const
{
    return m_modeManage ? m_modeManage->modeType() : ZK_IBOARD_ENUM::MODE_NONE;
}

void IBoard::setCursor(const QString &path)
{
    const QPixmap pixmap(path);
    if (pixmap.isNull()) {
        qCCritical(lcBoard) << "cursor picture does not load:" << path;
        return;
    }
    // The hot spot is the middle of the picture: 32 by 32 gives (16, 16).
    setCursor(QCursor(pixmap, pixmap.width() / 2, pixmap.height() / 2));
}

// A widget that has grabbed the mouse is made to release it first. The cursor is set on the
// viewport too, because that is the widget under the pointer.
void IBoard::setCursor(const QCursor &cursor)
{
    if (QWidget *grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    QGraphicsView::setCursor(cursor);
    viewport()->setCursor(cursor);
}

// ---- frames and selection -----------------------------------------------------------------

void IBoard::setElementFrame(IElementFrame *frame)
{
    if (frame == m_elementFrame)
        return;
    // Only the pointer changes; the frame held before is not deleted here.
    m_elementFrame = frame;
}

// Made hidden on first use, so callers never get null.
IElementFrame *IBoard::elementFrame()
{
    if (!m_elementFrame) {
        m_elementFrame = new IElementFrame(this);
        m_elementFrame->showFrame(false);
    }
    return m_elementFrame;
}

// The text frame is kept by the slide, so each slide has its own. Null comes back only when there
// is no current slide.
ISceneElementFrame *IBoard::sceneElementFrame()
{
    if (!m_currentSlide)
        return nullptr;
    ISceneElementFrame *frame = m_currentSlide->sceneElementFrame();
    if (!frame) {
        frame = new ICommonTextElementFrame(false, nullptr, nullptr);
        m_currentSlide->setSceneElementFrame(frame);
    }
    return frame;
}

// Hides both kinds of frame, making them first if they do not exist yet. Editing of a text item is
// ended as well.
void IBoard::hideFrame()
{
    IElementFrame *frame = elementFrame();
    frame->showFrame(false);
    frame->setItemGroupVisible(false);
    if (ISceneElementFrame *text = sceneElementFrame()) {
        text->showFrame(false);
        text->setItemGroupVisible(false);
        text->textItemEndEdit();
        text->emitSelectionChanged(false);
    }
}

void IBoard::setSelected(QGraphicsItem *item, bool on)
{
    if (!item)
        return;
    const int t = item->type();
    // Types 65546 to 65548 are QGraphicsItem::UserType (65536) plus 10 to 12, and 8 is Qt's own
    // text item. These go to the slide's text frame, other items to the element frame.
    if (t == 65546 || t == 65547 || t == 65548 || t == 8) {
        if (ISceneElementFrame *text = sceneElementFrame())
            text->setSelect({ item }, on);
    } else {
        elementFrame()->setSelect({ item }, on);
    }
}

// The whole list goes to the element frame, whatever the item types. An empty list changes
// nothing.
void IBoard::setSelected(QList<QGraphicsItem *> items, bool on)
{
    if (!items.isEmpty())
        elementFrame()->setSelect(items, on);
}

// Drops the board's pointers to an item, so that none is left dangling when it is deleted. It uses
// m_elementFrame directly, as elementFrame() would create a frame just for this.
void IBoard::forgetItem(QGraphicsItem *item)
{
    if (m_elementFrame)
        m_elementFrame->removeItem(item);
    if (item == m_smallCamera)
        m_smallCamera = nullptr;
}

bool IBoard::isValidElement(QGraphicsItem *item)
{
    if (!item)
        return false;
    // Counts from UserType: 65538 gives 2 and is accepted, 65539 gives 3 and is not. Qt's built-in
    // items come out negative and are refused.
    const int t = item->type() - QGraphicsItem::UserType;
    return t == 2 || (t >= 4 && t <= 12) || (t >= 14 && t <= 16);
}

bool IBoard::isLocked(IElement *element)
{
    return element && element->isLocked();
}

QGraphicsItem *IBoard::at(const QPointF &viewPos) const
{
    if (!m_currentSlide)
        return nullptr;
    // The view's transform is passed along because Qt needs it to hit items that ignore
    // transformations.
    return m_currentSlide->itemAt(mapToScene(viewPos.toPoint()), transform());
}

// ---- coordinates --------------------------------------------------------------------------

QPointF IBoard::convertToScenePoint(QPointF viewPoint) const
{
    return mapToScene(viewPoint.toPoint());
}

QPointF IBoard::convertToGlobalPoint(QPointF viewPoint) const
{
    return QPointF(mapToGlobal(viewPoint.toPoint()));
}

// Slide points already use view coordinates, so the numbers are copied unchanged.
QPointF IBoard::convertToViewPointFromSlidePoint(const ISlidePoint &point) const
{
    return QPointF(point.x(), point.y());
}

QPointF IBoard::convertToScenePointFromSlidePoint(const ISlidePoint &point) const
{
    // The cast cuts the fraction off, so 10.9 becomes 10, whereas convertToScenePoint() rounds it
    // to 11.
    return mapToScene(QPoint(int(point.x()), int(point.y())));
}

ISlide *IBoard::fromScene(QGraphicsScene *scene)
{
    return dynamic_cast<ISlide *>(scene);
}

// Takes the first view of the slide. Null comes back if the slide has no view or that view is not
// an IBoard.
IBoard *IBoard::fromSlide(ISlide *slide)
{
    if (!slide || slide->views().isEmpty())
        return nullptr;
    return dynamic_cast<IBoard *>(slide->views().first());
}

void IBoard::setCameraPadingMargin(int a, int b, int c, int d, int e)
{
    const int values[5] = { a, b, c, d, e };
    std::copy(values, values + 5, m_margins);
}

// The mode is remembered, but only the slide shown now is told of it.
void IBoard::setSceneMode(ZK_IBOARD_ENUM::SceneDisplayMode mode)
{
    m_sceneMode = mode;
    if (m_currentSlide)
        m_currentSlide->setSceneDisplayMode(mode);
}

// QGraphicsView owns its viewport and deletes the old one when it is replaced, so pointers to the
// earlier viewport must not be kept. The format is set before the OpenGL widget is used, since it
// has no effect later.
void IBoard::setOpenglRender(const bool &on)
{
    if (on) {
        auto *gl = new QOpenGLWidget;
        QSurfaceFormat format;
        format.setSamples(4);
        gl->setFormat(format);
        setViewport(gl);
    } else {
        setViewport(new QWidget);
    }
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
}
