/*
 * Holds the state of one selection gesture between press, move and release, along with the item
 * tests that decide which frame gets it. The static helpers need neither a board nor that state,
 * while the device handlers return at once when there is no board.
 */
#pragma once

#include "board/iboardenum.h"
#include "board/model/imodebase.h"

#include <QPointF>

class QGestureEvent;
class QGraphicsItem;
class QRubberBand;

// Selection of the polygon-ink family: a press hands an element to the element frame, or a
// text or widget item to the slide's text frame; a segment of ink counts as its ink group.
// Owned by the mode manager; GUI thread.
class ISelectorMode : public IMode
{
public:
    explicit ISelectorMode(IBoard *board);

    QCursor cursor() override { return QCursor(Qt::ArrowCursor); }
    void setSelectionType(ZK_IBOARD_ENUM::SelectionType type) { m_selectionType = type; }
    ZK_IBOARD_ENUM::SelectionType selectionType() const { return m_selectionType; }
    QList<QGraphicsItem *> selectedItems() const { return m_selected; }
    QGraphicsItem *target() const { return m_target; }

    void switchOn() override;
    void switchOff() override;
    void deviceDown(IDeviceEventArgs *args) override;
    void deviceMove(IDeviceEventArgs *args) override;
    void deviceUp(IDeviceEventArgs *args) override;

    static QGraphicsItem *findInkElement(QGraphicsItem *item);
    static QGraphicsItem *deletermineItemToPress(QGraphicsItem *item);
    void determinFrameType(const QList<QGraphicsItem *> &items);
    static QGraphicsItem *findAncestorElement(QGraphicsItem *item);
    bool itemShouldMove(QGraphicsItem *item) const;
    bool itemShouldAcceptMousePressEvent(QGraphicsItem *item) const;
    bool handleItemMousePress(IDeviceEventArgs *args);
    QGraphicsItem *findEndArrowLineFigureElement(QGraphicsItem *item) { return item; }
    bool inputGestureEvent(QGestureEvent *) { return false; }
    void updateRubberBand(const QPointF &point);
    void showRubberBand(bool show);
    int frameType() const { return m_frameType; }

private:
    QPointF framePoint(const QPointF &viewPoint) const;
    Qt::KeyboardModifiers modifiersOf(IDeviceEventArgs *args) const;

    ZK_IBOARD_ENUM::SelectionType m_selectionType = ZK_IBOARD_ENUM::SELECTION_NONE;
    QPointF m_pressPoint;
    QPointF m_scenePressPoint;
    QRubberBand *m_rubberBand = nullptr;
    // Set at the press, may be swapped for an ancestor by a move, and stays set after the release
    // until the next press.
    QGraphicsItem *m_target = nullptr;
    QList<QGraphicsItem *> m_selected;
    // Lets moves through to the target; cleared at the release.
    bool m_elementPress = false;
    // Set when a press was passed on for m_target; cleared by the next press, not by the release.
    bool m_framePress = false;
    bool m_additive = false;
    bool m_textFramePress = false;
    // 1 for a single text or widget item, 0 for everything else, including no item.
    int m_frameType = 0;
};
