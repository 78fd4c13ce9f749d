/*
 * Declares a small interface for things that can be resized and the text element that implements
 * it. The element combines Qt's text item with the board's property and copy interface, and
 * reports caret moves and the end of editing by signals. Its fields mainly hold what Qt's document
 * does not: the placeholder state, an optional fixed height and the formatting last applied.
 */
#pragma once

#include "board/item/ielement.h"

#include <QColor>
#include <QFont>
#include <QSizeF>
#include <QTextCharFormat>

// What the text frame resizes.
class IResizableItem
{
public:
    virtual ~IResizableItem() = default;
    // Forwards to the two-number overload, so implementers supply only that one.
    virtual void resize(const QSizeF &size) { resize(size.width(), size.height()); }
    virtual void resize(double width, double height) = 0;
    virtual QSizeF size() const = 0;
};

// A rich-text element on a board, edited in place with Qt's own text editing. The text frame
// starts and ends editing, the text tool bar formats the whole element. GUI thread only.
class ITextElement : public IOwnKeysElement<IAbstractGraphicsTextElement>, public IResizableItem
{
    Q_OBJECT
public:
    // Equals 65547, since UserType is 65536. ITextElementFrame::isTextLike tests for that literal
    // number, so the two must change together.
    enum { Type = UserType + 11 };

    explicit ITextElement(QGraphicsItem *parent = nullptr);
    explicit ITextElement(const QString &text, QGraphicsItem *parent = nullptr);

    int type() const override { return Type; }
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    IElement *deepCopy() const override;
    void copyItemParameters(IElement *target) const override;
    void setElementProperty(ZK_IBOARD_ENUM::ElementStype key, QVariant value) override;
    QVariant getElementProperty(ZK_IBOARD_ENUM::ElementStype key) override;

    void setEditable(bool editable);
    bool isEditable() const;
    // With false, losing the focus does not end the edit; finishEdit can still be called directly.
    void setCanFocusOut(bool can) { m_canFocusOut = can; }
    bool canFocusOut() const { return m_canFocusOut; }
    // Emits nothing itself; endEdit comes from focusOutEvent.
    virtual void finishEdit();
    bool isPlaceholderShown() const { return m_placeholderShown; }

    // Hides the non-virtual Qt method of the same name: a call through a QGraphicsTextItem pointer
    // skips the minimum width.
    void setTextWidth(double width);
    void setTextHeight(double height);
    double textHeight() const { return m_textHeight; }
    using IResizableItem::resize;
    // Declaring this would hide the QSizeF overload without the using line above.
    void resize(double width, double height) override;
    QSizeF size() const override;

    void setFontFamily(const QString &family);
    void setFontSize(double size);
    void setTextBold();
    void setTextItalic();
    void setTextUnderline();
    void setBackgroundColor(const QColor &color);
    QColor getBackgroundColor() const { return m_background; }
    QColor backgroundColor() const { return m_background; }
    // Holds what the formatting methods last set, which need not match the format at the caret.
    QFont formatFont() const { return m_formatFont; }

    void setSelectedTextFontFamily(const QString &family);
    void setSelectedTextFontSize(double size);
    void setSelectedTextBold();
    void unsetSelectedTextBold();
    void setSelectedTextItalic();
    void unsetSelectedTextItalic();
    void setSelectedTextUnderline();
    void unsetSelectedTextUnderline();
    void setSelectedTextColor(const QColor &color);
    QColor getSelectedTextColor() const { return m_selectionTextColor; }
    void alignText(Qt::Alignment alignment);
    Qt::Alignment textAlignment() const { return m_alignment; }
    void setRightToLeftLayout();
    double setInitialScale(double sx, double sy);
    QTransform getCurrentMatrix() const;
    void resizeFit(double width, double height);

signals:
    void endEdit();
    void cursorPositionChanged();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void initialize();
    // Merges format into the selection; false (nothing done) without a selection.
    bool mergeSelection(const QTextCharFormat &format, bool focus);
    void setWholeFont(const QFont &font, bool focus);

    QString m_placeholderRich;
    QString m_placeholder;
    bool m_placeholderShown = false;
    // In item units; -1 until setTextHeight is called.
    double m_textHeight = -1;
    // The user's font, kept while the placeholder is in the document.
    QFont m_savedFont;
    bool m_canFocusOut = true;
    QColor m_background = QColor(255, 255, 255, 0);
    QColor m_selectionTextColor = Qt::black;
    QFont m_formatFont;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    QTransform m_initialScale;
    double m_inverseInitialScale = 1.0;
    // True only while focusOutEvent runs finishEdit; stops the nested focus loss from finishing
    // twice.
    bool m_endingEdit = false;
};
