/*
 * Puts an editing frame around one text element of a slide and turns pointer input into moves,
 * scalings, width changes and text editing. Input comes by two paths: the handle buttons emit
 * mouse signals that the inputMouse...Event slots take in scene coordinates, while the selection
 * mode calls inputMousePress, inputMouseMove and inputMouseRelease with board view coordinates.
 * Both paths need the order press, moves, release, because the press stores the point that later
 * deltas are measured from and sets m_transformPending. Both act on the same m_delegated element
 * and share m_moving. The derived frame adds widgets that belong to the board and holds them
 * through guarded pointers.
 */
#pragma once

#include "board/iboardenum.h"
#include "board/item/iabstractframe.h"
#include "board/item/ibasewidget.h"
#include "board/item/itextelementtoolbar.h"

#include <QCursor>
#include <QFont>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QObject>
#include <QPointer>
#include <QSet>

class IBoard;
class IBaseWidget;
class IElement;
class ISlide;
class ITextElementToolBar;
class QGraphicsSceneMouseEvent;
class QMenu;
class QToolButton;

// One handle or button of the text frame: a child pixmap item that reports its mouse events.
class ITextFrameButton : public QObject, public QGraphicsPixmapItem
{
    Q_OBJECT
public:
    explicit ITextFrameButton(bool clickOnPress, QGraphicsItem *parent = nullptr);
    ITextFrameButton(const QString &path, bool clickOnPress, QGraphicsItem *parent = nullptr);

    void setFileName(const QString &path, double scale);
    QString fileName() const { return m_fileName; }
    void setIconTransparent(bool transparent);
    bool isIconTransparent() const { return m_transparent; }

signals:
    void clicked(bool checked = false);
    // The three mouse signals pass on the scene's own event, which lives only while it is being
    // delivered. Connect them directly: a queued slot would receive a dangling pointer, and the
    // frame's slots also depend on sender() to tell which handle was used.
    void mousePress(QGraphicsSceneMouseEvent *event);
    void mouseMove(QGraphicsSceneMouseEvent *event);
    void mouseRelease(QGraphicsSceneMouseEvent *event);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private:
    bool m_pressed = false;
    bool m_clickOnPress;
    bool m_transparent = false;
    QString m_fileName;
};

// The frame of one text element on a slide: a scene item above everything, with a move handle,
// three corner scale handles, two width handles and a padlock as child items. Starts and ends
// the text's editing. GUI thread only; the slide keeps it for its life.
class ITextElementFrame : public QObject, public QGraphicsRectItem, public ISceneElementFrame
{
    Q_OBJECT
    Q_PROPERTY(bool IsScaleHandleEnabled MEMBER m_scaleEnabled)
    Q_PROPERTY(bool IsRotationHandleEnabled MEMBER m_rotationEnabled)
    Q_PROPERTY(bool IsTranslationHandleEnabled MEMBER m_translationEnabled)
public:
    // The literal does not fit a signed int, so the cast wraps it to -2147418112. Compare type()
    // with this int value, not with the unsigned literal.
    enum { Type = int(0x80010000u) };
    // Smallest width and height of the frame, in pixels.
    static int minimumM();
    // Buttons by role; the rotation and top/bottom width handles are never made.
    enum Button {
        // The values are indexes into m_buttons, so a new role must go before ButtonCount, which
        // sizes that array.
        LeftWidth,
        RightWidth,
        BottomRight,
        Move,
        TopRight,
        BottomLeft,
        Lock,
        Rotation,
        TopWidth,
        BottomWidth,
        ButtonCount
    };

    explicit ITextElementFrame(bool flag = false, QGraphicsItem *parent = nullptr);

    int type() const override { return Type; }
    void setDelegated(QGraphicsItem *item) override;
    QGraphicsItem *delegated() override { return m_delegated; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void updateFrame(const QPointF &p, double w, double h) override;
    void updateFrame() override;
    QSizeF frameSize() override { return QSizeF(m_frameW, m_frameH); }
    QPointF framePosition() override { return m_framePos; }
    void setFramePosition(const QPointF &p) override;
    void setFrameSize(double w, double h) override;
    void drawFrame(QPainter *painter) override;
    void drawFrameExtension(QPainter *) override { }
    void showFrame(bool show) override;
    void setSelect(QList<QGraphicsItem *> items, bool selected) override;
    void setEventSource(QList<QGraphicsItem *> items) override;
    QList<QGraphicsItem *> eventSource() override { return m_eventSource; }
    void setItemGroupVisible(bool) override { }
    bool isItemGroup(QGraphicsItem *item) override;
    void inputMousePress(const QPointF &p, Qt::KeyboardModifiers) override;
    void inputMouseMove(const QPointF &p, Qt::KeyboardModifiers) override;
    void inputMouseRelease(const QPointF &p, Qt::KeyboardModifiers) override;
    QWidget *frameWidget() override { return nullptr; }
    int hitTest(const QPoint &) override { return 0; }
    void setControlHandlerSize(const QSize &size) override;
    // Virtual because ICommonTextElementFrame supplies its own rectangle; call this instead of
    // reading m_unlockArea, or the derived answer is missed.
    virtual QRectF getUnlockAread() { return m_unlockArea; }
    QRectF getTopLeftArea() override { return m_areas[0]; }
    QRectF getTopRightArea() override { return m_areas[1]; }
    QRectF getBottomLeftArea() override { return m_areas[2]; }
    QRectF getBottomRightArea() override { return m_areas[3]; }
    QRectF getLeftMidArea() override { return m_areas[4]; }
    QRectF getTopMidArea() override { return m_areas[5]; }
    QRectF getRightMidArea() override { return m_areas[6]; }
    QRectF getBottomMidArea() override { return m_areas[7]; }
    bool isFrameVisible() override { return isVisible(); }
    void inputGestureEvent(QGestureEvent *e) override;
    void textItemBeginEdit() override;
    void textItemEndEdit() override;
    // lock() and unlock() are virtual so that a call made in this class, such as the padlock
    // release in inputMouseReleaseEvent(), also reaches the derived frame's version.
    virtual void lock(bool notify);
    virtual void unlock(bool notify);
    // While this is set, the next inputMouseRelease() only clears it and picks a cursor. So the
    // click that selects a text does not also open it for editing; that takes a further click.
    void setFreshSelection(bool fresh) override { m_freshSelection = fresh; }
    void emitSelectionChanged(bool selected) override;
    bool isQClickIntermediateItem() override { return false; }
    bool isTextItemEditing() override;
    bool isRotationLineVisible() override { return true; }
    void setRotationLineVisible(bool, bool) override { }

    void setLocked(bool locked);
    bool isLocked() const { return m_locked; }
    void increaseTop(double size, double spacing, bool update);
    void increaseRight(double size, double spacing, bool update);
    void increaseLeft(double size, double spacing, bool update);
    void increaseBottom(double size, double spacing, bool update);
    QSizeF limitSize(double w, double h) const;
    QSizeF limitSize(const QSizeF &s) const { return limitSize(s.width(), s.height()); }
    void showHandleButtons(bool visible);
    void setHandleButtonOpaque(bool opaque);
    void setFocusForTextItem();
    void emitTransformBeforeChanged();
    void emitTransformAfterChanged();
    // Only sets the flag and emits nothing. The press handlers set the same flag, and the move
    // handlers then call emitTransformBeforeChanged() ahead of changing the element.
    void beginEmitTransformBeforeChanged() { m_transformPending = true; }
    void emitTransformChanging() { emit sgTransformChanging(); }
    ITextFrameButton *button(Button which) const { return m_buttons[which]; }
    QSize innerSize() const { return QSize(m_innerW, m_innerH); }
    QSize handleSize() const { return m_handleSize; }
    double marginTop() const { return m_marginTop; }
    double marginLeft() const { return m_marginLeft; }
    double marginRight() const { return m_marginRight; }
    double marginBottom() const { return m_marginBottom; }
    bool isMoving() const { return m_moving; }
    // Forgets an item that left the slide.
    void removeItem(QGraphicsItem *item);
    // The board that shows the frame's slide, null when none.
    virtual IBoard *board() const;

signals:
    void sgSelectionChanged(bool isSelected);
    void sgTransformBeforeChanged();
    void sgTransformChanging();
    void sgTransformAfterChanged(QSet<QGraphicsItem *> items);
    void sgEnterTextEditor();
    void sgLeaveTextEditor();
    void sgFontChanged(QFont font);
    void sgForegoundChanged(QColor color);
    void sgBackgroundChanged(QColor color);
    void sgAlignmentChanged(Qt::Alignment alignment);

public slots:
    void inputMousePressEvent(QGraphicsSceneMouseEvent *event);
    void inputMouseMoveEvent(QGraphicsSceneMouseEvent *event);
    void inputMouseReleaseEvent(QGraphicsSceneMouseEvent *event);
    void onDocumentSizeChanged();
    void onCursorPositionChanged();

protected:
    void calcAllRects();
    // Sets margin to size + spacing when size is positive.
    void growMargin(double &margin, double size, double spacing, bool update);
    ISlide *slide() const;
    // (m11 * z, m22 * z) of the slide, (1, 1) off a slide.
    QPointF slideFactors() const;
    bool isTextLike(QGraphicsItem *item) const;
    bool isTextBeingEdited() const;
    void releaseDelegated();

    // The inner size is kept in whole pixels and is the base that handle drags add their deltas
    // to; the frame size below is kept in doubles and is what frameSize() returns.
    int m_innerW = 0, m_innerH = 0;
    double m_frameW = 0, m_frameH = 0;
    QPointF m_framePos;
    QPointF m_requestedPos;
    QSize m_handleSize;
    QRectF m_unlockArea;
    // Indexed in the order of the getters: 0 top left, 1 top right, 2 bottom left, 3 bottom right,
    // then the middles 4 left, 5 top, 6 right, 7 bottom. Code that fills the array must keep this
    // order.
    QRectF m_areas[8];
    // m_moving serves both the move handle and drags from the selection mode. m_scaling is set by
    // corner handles, width handles and pinches, and m_widthResizing goes with it only for the
    // width handles. The matching release, or the end of the pinch, clears them.
    bool m_moving = false, m_rotating = false, m_scaling = false, m_widthResizing = false;
    // Two coordinate systems meet here: m_lastHandlePoint is in scene coordinates and
    // m_lastFramePoint in board view coordinates. m_pressPoint holds whichever belongs to the path
    // that took the last press, so don't compare it with points from the other path.
    QPointF m_pressPoint, m_lastFramePoint, m_lastHandlePoint;
    bool m_transformPending = false;
    // Read by the press handler at the start of a handle drag; these three can also be set by name
    // through the properties declared at the top of the class.
    bool m_scaleEnabled = true, m_rotationEnabled = true, m_translationEnabled = true;
    bool m_leftWidthEnabled = true, m_rightWidthEnabled = true;
    QList<QGraphicsItem *> m_eventSource;
    bool m_selected = false;
    // Starts as all null, and roles that are never made stay null, so test the result of button()
    // before using it for those.
    ITextFrameButton *m_buttons[ButtonCount] = {};
    bool m_flag;
    bool m_locked = false;
    double m_marginTop = 0, m_spacing = 0, m_marginRight = 0, m_marginLeft = 0, m_marginBottom = 0;
    // True from the press on a width handle until its release, and during a pinch. Every branch
    // that ends such a gesture has to reset it.
    bool m_documentSuspended = false;
    QCursor m_savedCursor = QCursor(Qt::ArrowCursor);
    bool m_transformReported = false;
};

// The text frame the slides make: icons on the handles, a Copy and Delete panel under the
// frame, and the text tool bar under the text while it is edited. The panel and the tool bar
// are children of the board view; a frame without board has neither.
class ICommonTextElementFrame : public ITextElementFrame
{
    Q_OBJECT
public:
    ICommonTextElementFrame(bool flag, IBoard *board, QGraphicsItem *parent = nullptr);
    // The panel and the tool bar are the board's children; they go with the frame.
    ~ICommonTextElementFrame() override;

    // Overriding this overload hides the base's updateFrame(p, w, h) by name; the using
    // declaration below keeps that one callable on this class.
    void updateFrame() override;
    using ITextElementFrame::updateFrame;
    void drawFrameExtension(QPainter *) override { }
    void showFrame(bool show) override;
    QRectF getUnlockAread() override;
    void textItemEndEdit() override;
    void lock(bool notify) override;
    void unlock(bool notify) override;
    IBoard *board() const override;

    void createCustomMenuWidget();
    void createTextEditorToolbar();
    void updateCustomMenuState();
    void updateCustomMenuPos();
    void updateTextEditorPos();
    bool isTextEditorShown() const { return m_textEditorShown; }
    void hideSecondLevelWidgets() { }
    IBaseWidget *menuWidget() const { return m_panel; }
    ITextElementToolBar *textToolBar() const { return m_toolBar; }
    QToolButton *copyButton() const { return m_copyButton; }
    QToolButton *deleteButton() const { return m_deleteButton; }
    QToolButton *lockButton() const { return m_lockButton; }

signals:
    void sgItemPropertyChanged(IElement *elem);
    void sgModeChanged(ZK_IBOARD_ENUM::ModeType curMode);
    void sgGotoPage(int page);

public slots:
    void onTransformBeforeChanged();
    void onTransformChanging() { }
    void onTransformAfterChanged(QSet<QGraphicsItem *> items);
    void onDelete();
    void onLock();
    void onClone();
    void onMenu();
    void onEnterTextEditor();
    void onLeaveTextEditor();
    void onSelectionChanged(bool bSelected);
    void onItemPropertyChanged(IElement *elem01, IElement *elem02);
    void onEndTextEditState();
    // Only stores the permission; the call itself neither shows nor hides a panel that already
    // exists.
    void setCustomMenuVisible(bool bVisible) { m_panelEnabled = bVisible; }
    void showCustomMenuWidget();

private:
    QPoint m_panelPos;
    // The panel is a child of the board view, so it can be destroyed before the frame. QPointer
    // then reads null, which makes a null test enough both in later calls and on destruction.
    QPointer<IBaseWidget> m_panel;
    QPoint m_toolBarPos;
    QPointer<ITextElementToolBar> m_toolBar;
    bool m_textEditorShown = false;
    // Guarded because the slide keeps the frame for its own life, while the board that shows the
    // slide may go earlier.
    QPointer<IBoard> m_board;
    // Raw pointers, unlike the guarded ones above: they don't turn null when a button is
    // destroyed, so don't take a non-null value as proof that the button still exists.
    QToolButton *m_deleteButton = nullptr;
    QToolButton *m_lockButton = nullptr;
    QToolButton *m_copyButton = nullptr;
    QMenu *m_menu = nullptr;
    bool m_panelEnabled = true;
    bool m_endingEdit = false;
};
