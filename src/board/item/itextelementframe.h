#pragma once

#include "board/item/iabstractframe.h"

#include <QGraphicsRectItem>
#include <QObject>

class IBoard;

// Frame of a slide's text elements, a scene item. This class does the least the board
// needs (shows, hides and remembers its item); editing comes with the text frame.
class ITextElementFrame : public QObject, public QGraphicsRectItem, public ISceneElementFrame
{
    Q_OBJECT
public:
    enum { Type = int(0x80010000u) };

    explicit ITextElementFrame(IBoard *board = nullptr, QGraphicsItem *parent = nullptr);

    int type() const override { return Type; }
    void showFrame(bool show) override { setVisible(show); }
    bool isFrameVisible() override { return isVisible(); }
    void setSelect(QList<QGraphicsItem *> items, bool selected) override;
    QList<QGraphicsItem *> eventSource() override;
    bool isItemGroup(QGraphicsItem *item) override { return item == this; }
    void emitSelectionChanged(bool selected) override;
    // Forgets an item that left the slide.
    void removeItem(QGraphicsItem *item);
    IBoard *board() const { return m_board; }

signals:
    void selectionChanged(bool isSelected);

private:
    IBoard *m_board;
    bool m_selected = false;
};

class ICommonTextElementFrame : public ITextElementFrame
{
    Q_OBJECT
public:
    ICommonTextElementFrame(bool floating, IBoard *board, QGraphicsItem *parent = nullptr);
};
