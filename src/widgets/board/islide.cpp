/*
 * Keeps the elements of one slide in step with the graphics scene it derives from. Adding goes
 * through place and removing through takeOff, so the element list, the scene and the top layer
 * change together, and the signals follow. Clears park the removed items in m_removedItems instead
 * of deleting them, and until the next clear they may be put back on a scene; that clear or the
 * destructor deletes those left without one.
 */
#include "board/islide.h"

#include "app/iglobals.h"
#include "board/iboard.h"
#include "board/item/ielement.h"
#include "board/item/ielementframe.h"
#include "board/item/itextelementframe.h"

#include <QGraphicsItem>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

ISlide::ISlide(QObject *parent)
    : QGraphicsScene(parent)
    , m_id(createUuidString())
{
    qRegisterMetaType<QList<IElement *>>();
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->size() : QSize(1920, 1080);
    setSceneRect(0, 0, size.width(), size.height());
}

ISlide::~ISlide()
{
    // Parked items belong to no scene, so the base destructor would not delete them.
    destroyCleared();
}

void ISlide::place(IElement *element)
{
    // Counts from the element's own layer: 3 becomes 3.01.
    const double layer = element->getLayer() + 0.01;
    m_currentMaxLayer = layer;
    element->setLayer(layer);
    auto *item = dynamic_cast<QGraphicsItem *>(element);
    if (item)
        item->setZValue(layer);
    element->setLayer(layer);
    m_elements.append(element);
    if (item)
        addItem(item);
}

bool ISlide::takeOff(IElement *element)
{
    // A locked element stays on the slide, and false tells clearMatching to leave it out.
    if (element->isLocked())
        return false;
    auto *item = dynamic_cast<QGraphicsItem *>(element);
    // The frames let go of the element before it leaves the slide.
    if (item) {
        if (auto *textFrame = dynamic_cast<ITextElementFrame *>(m_textFrame))
            textFrame->removeItem(item);
        for (QGraphicsView *view : views()) {
            if (auto *board = dynamic_cast<IBoard *>(view))
                board->forgetItem(item);
        }
    }
    m_elements.removeOne(element);
    // removeItem hands ownership to the caller, so the item is not deleted here.
    if (item && item->scene() == this)
        removeItem(item);
    m_currentMaxLayer = getCurrentMaxLayer();
    return true;
}

void ISlide::add(IElement *element, bool silent)
{
    place(element);
    if (!silent)
        emit sgElementsAddedEvent(m_id, { element });
    emit sgSlideChangedEvent();
}

void ISlide::add(QList<IElement *> elements, bool silent)
{
    for (IElement *e : elements)
        place(e);
    // silent holds back the added event alone; the slide-changed one is still sent. The whole list
    // travels in one event.
    if (!silent)
        emit sgElementsAddedEvent(m_id, elements);
    emit sgSlideChangedEvent();
}

void ISlide::remove(IElement *element, bool silent)
{
    takeOff(element);
    if (!silent)
        emit sgElementsRemovedEvent(m_id, { element });
    emit sgSlideChangedEvent();
}

void ISlide::remove(QList<IElement *> elements, bool silent)
{
    for (IElement *e : elements)
        takeOff(e);
    if (!silent)
        emit sgElementsRemovedEvent(m_id, elements);
    emit sgSlideChangedEvent();
}

void ISlide::eraserInkElements(QList<IElement *> elements)
{
    // Only announces the erasing; the element list is not touched here.
    emit sgElementsEraseredEvent(m_id, elements);
}

bool ISlide::isElementSelected() const
{
    for (IElement *e : m_selection) {
        auto *item = dynamic_cast<QGraphicsItem *>(e);
        if (item && item->isSelected())
            return true;
    }
    return false;
}

void ISlide::unselect()
{
    for (IElement *e : m_selection) {
        if (auto *item = dynamic_cast<QGraphicsItem *>(e))
            item->setSelected(false);
    }
    m_selection.clear();
}

void ISlide::destroyCleared()
{
    // Items of an earlier clear that nobody put back on a scene.
    for (QGraphicsItem *item : qAsConst(m_removedItems)) {
        // An item back on a scene or under a parent has an owner again. Parked items must not be
        // deleted elsewhere, since the set still points at them.
        if (!item->scene() && !item->parentItem())
            delete item;
    }
    m_removedItems.clear();
}

// Takes matching unlocked elements off and returns just this clear's items, as the set is emptied
// first.
template<typename Match> QSet<QGraphicsItem *> ISlide::clearMatching(Match match)
{
    destroyCleared();
    QList<IElement *> removed;
    // takeOff shrinks m_elements, so the loop walks a copy.
    const QList<IElement *> copy = m_elements;
    for (IElement *e : copy) {
        auto *item = dynamic_cast<QGraphicsItem *>(e);
        // Elements that are no graphics items count as type 0, which only clearAllItems accepts.
        if (!match(item ? item->type() : 0))
            continue;
        if (!takeOff(e))
            continue;
        if (item)
            m_removedItems.insert(item);
        removed.append(e);
    }
    if (!removed.isEmpty())
        emit sgElementsRemovedEvent(m_id, removed);
    return m_removedItems;
}

QSet<QGraphicsItem *> ISlide::clearAllItems()
{
    return clearMatching([](int) { return true; });
}

QSet<QGraphicsItem *> ISlide::clearInkItems()
{
    return clearMatching([](int t) { return t == 65538 || t == 65540 || t == 65551; });
}

QSet<QGraphicsItem *> ISlide::clearPathItems()
{
    return clearMatching([](int t) { return t == 65551 || t == 65547; });
}

double ISlide::getCurrentMaxLayer() const
{
    if (m_elements.isEmpty())
        return -9000000;
    // The first flag lets a negative layer win: -5 and -3 give -3, not 0. Truncation drops the
    // 0.01 that place adds, so 3.01 counts as 3.
    double best = 0;
    bool first = true;
    for (IElement *e : m_elements) {
        const double layer = std::trunc(e->getLayer());
        if (first || layer > best)
            best = layer;
        first = false;
    }
    return best;
}

ISceneElementFrame *ISlide::sceneElementFrame()
{
    // Built on first use; null is returned as long as no view shows the slide and no frame was
    // set.
    if (!m_textFrame && !views().isEmpty()) {
        auto *board = dynamic_cast<IBoard *>(views().first());
        setSceneElementFrame(new ICommonTextElementFrame(false, board, nullptr));
    }
    return m_textFrame;
}

void ISlide::setSceneElementFrame(ISceneElementFrame *frame)
{
    if (frame == m_textFrame)
        return;
    m_textFrame = frame;
    if (auto *item = dynamic_cast<QGraphicsItem *>(frame)) {
        if (item->scene() != this)
            addItem(item);
    }
    if (frame)
        frame->showFrame(false);
}
