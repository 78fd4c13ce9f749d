#pragma once

#include "board/item/iabstractframe.h"

#include <QWidget>

// The selection frame widget over a board; a child of the board view. This class does the
// least (shows and hides itself); the interaction comes with the element frame.
class IElementFrame : public QWidget, public IAbstractFrame
{
    Q_OBJECT
public:
    explicit IElementFrame(QWidget *parent = nullptr);

    void showFrame(bool show) override { setVisible(show); }
    void setSelect(QList<QGraphicsItem *> items, bool selected) override;
    void setEventSource(QList<QGraphicsItem *> items) override { m_items = items; }
    QList<QGraphicsItem *> eventSource() override { return m_items; }
    QWidget *frameWidget() override { return this; }
    void emitSelectionChanged(bool selected) override;
    // Forgets items that left the board.
    void removeItem(QGraphicsItem *item) { m_items.removeAll(item); }

    static void setInstance(IAbstractFrame *frame) { s_theElementFrame = frame; }
    static IAbstractFrame *instance() { return s_theElementFrame; }

signals:
    void selectionChanged(bool isSelected);

protected:
    static IAbstractFrame *s_theElementFrame;
    QList<QGraphicsItem *> m_items;
    bool m_selected = false;
};

// Frame of the Scanner page's board.
class ICommonElementFrame : public IElementFrame
{
    Q_OBJECT
public:
    explicit ICommonElementFrame(QWidget *parent = nullptr)
        : IElementFrame(parent)
    {
    }
};

// Frame of the Visualizer and Doccamera boards; its Delete closes the second camera.
class ICameraElementFrame : public IElementFrame
{
    Q_OBJECT
public:
    explicit ICameraElementFrame(QWidget *parent = nullptr)
        : IElementFrame(parent)
    {
    }

signals:
    void sgDelete();
};
