/*
 * Gives callers one set of calls for selection frames of different kinds: geometry, painting,
 * selection, input and handle areas. Most defaults are inert or return an empty value, so a frame
 * overrides just what it supports; the border and padding defaults scale with IGSQUARERATE
 * instead. The second class adds the one scene item a frame works on, held as a bare pointer, and
 * the calls around editing its text.
 */
#pragma once

#include "app/iglobals.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>

class QGestureEvent;
class QGraphicsItem;
class QPainter;
class QWidget;

// Interface of every selection frame. The defaults do the least; the frames override them.
class IAbstractFrame
{
public:
    virtual ~IAbstractFrame() = default;

    // A subclass that overrides one updateFrame() overload hides the other from calls made through
    // the subclass type.
    virtual void updateFrame(const QPointF &, double, double) { }
    virtual QSizeF frameSize() { return QSizeF(); }
    virtual QPointF framePosition() { return QPointF(); }
    virtual void setFramePosition(const QPointF &) { }
    virtual void setFrameSize(double, double) { }
    virtual void drawFrame(QPainter *) { }
    virtual void drawFrameExtension(QPainter *) { }
    virtual void showFrame(bool) { }
    virtual void setSelect(QList<QGraphicsItem *>, bool) { }
    virtual void setEventSource(QList<QGraphicsItem *>) { }
    virtual QList<QGraphicsItem *> eventSource() { return {}; }
    virtual void setItemGroupVisible(bool) { }
    virtual bool isItemGroup(QGraphicsItem *) { return false; }
    virtual void inputMousePress(const QPointF &, Qt::KeyboardModifiers) { }
    virtual void inputMouseMove(const QPointF &, Qt::KeyboardModifiers) { }
    virtual void inputMouseRelease(const QPointF &, Qt::KeyboardModifiers) { }
    virtual QWidget *frameWidget() { return nullptr; }
    virtual int hitTest(const QPoint &) { return 0; }
    virtual void setControlHandlerSize(const QSize &) { }
    // The handle areas are in the frame's own coordinates, so a caller adds the frame's position
    // before mapping them to the view. The empty default contains no point.
    virtual QRectF getTopLeftArea() { return QRectF(); }
    virtual QRectF getTopRightArea() { return QRectF(); }
    virtual QRectF getBottomLeftArea() { return QRectF(); }
    virtual QRectF getBottomRightArea() { return QRectF(); }
    virtual QRectF getLeftMidArea() { return QRectF(); }
    virtual QRectF getTopMidArea() { return QRectF(); }
    virtual QRectF getRightMidArea() { return QRectF(); }
    virtual QRectF getBottomMidArea() { return QRectF(); }
    virtual void emitSelectionChanged(bool) { }
    virtual void updateFrame() { }
    virtual void inputGestureEvent(QGestureEvent *) { }
    // int() cuts the fraction: a rate of 1.25 gives a border of 12, not 12.5.
    virtual double borderWidth() { return int(10 * IGSQUARERATE); }
    virtual double framePadding() { return int(5 * IGSQUARERATE); }
    virtual QSize borderSize() { return QSize(int(10 * IGSQUARERATE), int(10 * IGSQUARERATE)); }
    virtual bool isRotationLineVisible() { return m_rotationLineVisible; }
    virtual void setRotationLineVisible(bool visible, bool update)
    {
        m_rotationLineVisible = visible;
        // frameWidget() is null by default; such a frame stores the flag and skips the repaint.
        if (update && frameWidget())
            repaintFrameWidget();
    }

protected:
    // QWidget is only declared in this header, so a call on the frame widget cannot be written
    // inline here.
    void repaintFrameWidget();
    bool m_rotationLineVisible = true;
};

// A frame that works on one scene item (the slide's text frame).
class ISceneElementFrame : public IAbstractFrame
{
public:
    // Takes no ownership: the item must outlive its use through delegated().
    virtual void setDelegated(QGraphicsItem *item) { m_delegated = item; }
    virtual QGraphicsItem *delegated() { return m_delegated; }
    virtual bool isFrameVisible() { return false; }
    virtual void textItemBeginEdit() { }
    virtual void textItemEndEdit() { }
    virtual bool isTextItemEditing() { return false; }
    virtual bool isQClickIntermediateItem() { return false; }
    virtual void setFreshSelection(bool fresh) { m_freshSelection = fresh; }

protected:
    QGraphicsItem *m_delegated = nullptr;
    bool m_freshSelection = false;
};
