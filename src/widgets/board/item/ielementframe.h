#pragma once

#include "board/item/iabstractframe.h"
#include "board/item/itransformdelta.h"

#include <QCursor>
#include <QGraphicsItem>
#include <QMap>
#include <QPixmap>
#include <QSet>
#include <QTransform>
#include <QVector2D>
#include <QWidget>

#include <memory>

class QGraphicsScene;
class QTouchEvent;

// The group the frame gathers the selected items into while it moves, rotates or resizes
// them; it sits above everything else in its scene and paints nothing.
class FrameInternalItemGroup : public QGraphicsItem
{
public:
    enum { Type = int(0x80010003u) };
    FrameInternalItemGroup() = default;
    QRectF boundingRect() const override { return m_bounds; }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override { }
    int type() const override { return Type; }
    // Keep the item's place on screen while it changes parent.
    void addToGroup(QGraphicsItem *item);
    void removeFromGroup(QGraphicsItem *item);

private:
    QRectF m_bounds;
};

// Scene rectangle of the item's shape under its scene transform.
QRectF getRealBoundingRect(QGraphicsItem *item);

// The selection frame widget over a board; a child of the board view, so positions are in
// the board's viewport coordinates. Moves, rotates and resizes the selected items through
// its internal group.
class IElementFrame : public QWidget, public IAbstractFrame
{
    Q_OBJECT
    Q_PROPERTY(bool IsScaleHandleEnabled READ IsScaleHandleEnabled WRITE setIsScaleHandleEnabled)
    Q_PROPERTY(
        bool IsRotationHandleEnabled READ IsRotationHandleEnabled WRITE setIsRotationHandleEnabled)
    Q_PROPERTY(bool IsTranslationHandleEnabled READ IsTranslationHandleEnabled WRITE
                   setIsTranslationHandleEnabled)
public:
    // Hit codes of hitTest().
    enum HitCode {
        HitNone = 0,
        HitUnlock,
        HitRotation,
        HitTopLeft,
        HitTopMid,
        HitTopRight,
        HitRightMid,
        HitBottomRight,
        HitBottomMid,
        HitBottomLeft,
        HitLeftMid
    };

    explicit IElementFrame(QWidget *parent = nullptr);

    virtual void setEventSource(QList<QGraphicsItem *> items) override;
    virtual QList<QGraphicsItem *> eventSource() override { return m_items; }
    virtual void updateFrame(const QPointF &p, double w, double h) override;
    virtual QSizeF frameSize() override { return QSizeF(m_frameW, m_frameH); }
    virtual QPointF framePosition() override { return m_framePos; }
    virtual void setFramePosition(const QPointF &p) override;
    virtual void setFrameSize(double w, double h) override;
    virtual void drawFrame(QPainter *painter) override;
    virtual void drawFrameExtension(QPainter *) override { }
    virtual void showFrame(bool show) override { setVisible(show); }
    virtual void updateFrame() override { }
    virtual void setItemGroupVisible(bool visible) override;
    virtual bool isItemGroup(QGraphicsItem *item) override;
    virtual void inputMousePress(const QPointF &p, Qt::KeyboardModifiers) override;
    virtual void inputMouseMove(const QPointF &p, Qt::KeyboardModifiers) override;
    virtual void inputMouseRelease(const QPointF &p, Qt::KeyboardModifiers) override;
    virtual QWidget *frameWidget() override { return this; }
    virtual void setControlHandlerSize(const QSize &size) override;
    virtual void setSelect(QList<QGraphicsItem *> items, bool selected) override;
    virtual void inputGestureEvent(QGestureEvent *e) override;
    virtual bool rotationLineVisible() { return isRotationLineVisible(); }
    virtual void setRotationLine(bool visible, bool update)
    {
        setRotationLineVisible(visible, update);
    }
    virtual void emitSelectionChanged(bool selected) override;
    virtual QRectF rotationCorrection(const QRectF &r);
    virtual void lock(bool notify);
    virtual void unlock(bool notify);
    virtual int hitTest(const QPoint &p) override;
    virtual QRectF getUnlockAread() { return m_unlockArea; }
    virtual QRectF getRotationArea() { return m_rotationArea; }
    virtual QRectF getTopLeftArea() override { return m_handles[0]; }
    virtual QRectF getTopRightArea() override { return m_handles[1]; }
    virtual QRectF getBottomLeftArea() override { return m_handles[2]; }
    virtual QRectF getBottomRightArea() override { return m_handles[3]; }
    virtual QRectF getLeftMidArea() override { return m_handles[4]; }
    virtual QRectF getTopMidArea() override { return m_handles[5]; }
    virtual QRectF getRightMidArea() override { return m_handles[6]; }
    virtual QRectF getBottomMidArea() override { return m_handles[7]; }
    virtual QCursor getCursor(const QPoint &p);

    bool IsScaleHandleEnabled() const { return m_scaleEnabled; }
    bool IsRotationHandleEnabled() const { return m_rotationEnabled; }
    bool IsTranslationHandleEnabled() const { return m_translationEnabled; }
    void setIsScaleHandleEnabled(bool on) { m_scaleEnabled = on; }
    void setIsRotationHandleEnabled(bool on) { m_rotationEnabled = on; }
    void setIsTranslationHandleEnabled(bool on) { m_translationEnabled = on; }

    bool isLocked() const { return m_locked; }
    void setLocked(bool locked);
    void increaseTop(double size, double spacing, bool update);
    void increaseLeft(double size, double spacing, bool update);
    void increaseBottom(double size, double spacing, bool update);
    void increaseRight(double size, double spacing, bool update);
    QSizeF limitSize(double w, double h) const;
    QSizeF limitSize(const QSizeF &s) const { return limitSize(s.width(), s.height()); }
    bool isFrameMinimumWidthReached() const;
    bool isFrameMinimumHeightReached() const;
    FrameInternalItemGroup *getItemGroup();
    QSizeF innerSize() const { return QSizeF(m_innerW, m_innerH); }
    bool isRotating() const { return m_rotating; }
    bool isScaling() const { return m_scaling; }
    bool isTranslating() const { return m_translating; }
    bool isMultiTouch() const { return m_multiTouch; }
    // Forgets items that left the board.
    void removeItem(QGraphicsItem *item);

    // Transform notification records (no caller in the program).
    void onTranslationStarted(QMouseEvent *e);
    void onScaleStarted(QMouseEvent *e);
    void onRotationStarted(QMouseEvent *e);
    void raiseTransformStarted(TransformStartedParamter *started);
    void onRotationDelta(QMouseEvent *e);
    void onTranslationDelta(QMouseEvent *e);
    void onScaleDelta(QMouseEvent *e);
    void scale(double dLeft, double dTop, double dRight, double dBottom,
               TransformDelta::TransformOperation operation);
    void updateBpundsIncrementally(TransformDelta::TransformType type,
                                   TransformDelta::TransformOperation operation,
                                   TransformDelta *step, QRectF before, QRectF after);
    void onTranslationCompleted(QMouseEvent *e);
    void onScaleCompleted(QMouseEvent *e);
    void onRotationCompleted(QMouseEvent *e);
    void raiseTransformCompleted(TransformCompletedParamter *completed);
    QPointF convertToBoardPointFromCur(const QPointF &) { return QPointF(); }
    QRectF calcElementsBound() { return QRectF(); }
    void setTransformVectors(const QRectF &bounds, const QVector2D &translation,
                             const QVector2D &scale, const QVector2D &rotation)
    {
        m_bounds = bounds;
        m_translationVector = translation;
        m_scaleVector = scale;
        m_rotationVector = rotation;
    }

signals:
    void selectionChanged(bool isSelected);
    void transformStarted(TransformStartedParamter *param);
    void transformDelta(TransformDeltaParamter *param);
    void transformCompleted(TransformCompletedParamter *param);
    void transformBeforeChanged();
    void transformChanging();
    void transformAfterChanged(QSet<QGraphicsItem *> items);

private:
    // Sets margin to size + spacing; false (nothing changed) when that isn't positive.
    bool setMargin(double &margin, double size, double spacing);
    void startTransform(TransformDelta::TransformType type);
    void finishTransform(TransformDelta::TransformType type);

    std::unique_ptr<TransformDelta> m_accumulated;
    QRectF m_bounds;
    QVector2D m_translationVector, m_scaleVector, m_rotationVector;

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

    bool gestureEvent(QGestureEvent *e);
    bool prepareForRotation();
    void endForRotation();
    void updateFrameOnItemCollectionChanged();
    void updateFrameOnMouseRelease();
    void emitTransformBeforeChanged();
    void emitTransformAfterChanged();
    void calcAllRects();
    // The on-screen box of the group (rotation and zoom of the board taken into account).
    QRectF boxFromGroup(FrameInternalItemGroup *group);
    // Handle permissions of the selection: rotation, then the corners, then the middles.
    void handlePermissions(bool allowed[9]);
    double minInner() const { return int(20 * IGSQUARERATE); }
    void trackTouch(QTouchEvent *e);

    QPointF m_requestedPos;
    double m_innerW = 0, m_innerH = 0;
    QSize m_handleSize;
    QRectF m_rotationArea, m_unlockArea;
    QRectF m_handles[8];
    bool m_rotating = false, m_scaling = false, m_translating = false;
    QMap<QGraphicsScene *, FrameInternalItemGroup *> m_groups;
    QPoint m_pressPoint, m_lastPoint;
    bool m_selected = false;
    bool m_mousePressed = false;
    double m_frameW = 0, m_frameH = 0;
    double m_marginTop = 0, m_marginRight = 0, m_marginLeft = 0, m_marginBottom = 0;
    double m_spacing = 0;
    QPointF m_framePos;
    QList<QGraphicsItem *> m_items;
    bool m_scaleEnabled = true, m_rotationEnabled = true, m_translationEnabled = true;
    bool m_locked = false;
    int m_hitCode = 0;
    bool m_gestureActive = false, m_beforePending = false, m_beforeEmitted = false;
    QList<int> m_touchPoints;
    int m_touchCount = 0;
    bool m_multiTouch = false;
};

class IElement;
class IBoard;

// Frame of the Scanner page's board: icons on the rotation and corner handles, a padlock
// below the frame while it is locked.
class ICommonElementFrame : public IElementFrame
{
    Q_OBJECT
public:
    enum E_EnlargeRectFlag { Center = 0, BottomCenter, BottomRight, TopLeft, TopCenter };

    explicit ICommonElementFrame(QWidget *parent = nullptr);

    void setFrameSize(double w, double h) override { IElementFrame::setFrameSize(w, h); }
    void drawFrameExtension(QPainter *painter) override;
    void showFrame(bool show) override;
    void lock(bool notify) override;
    void unlock(bool notify) override;
    int hitTest(const QPoint &p) override { return IElementFrame::hitTest(p); }
    QRectF getUnlockAread() override;
    // A rectangle of the given size placed inside r by flag; flags above 4 return r.
    QRectF enlargeRect(const QRectF &r, const QSizeF &size, E_EnlargeRectFlag flag) const;

signals:
    void sgItemPropertyChanged(IElement *elem);
    void sgSetBackgroundImage(IElement *elem);
    void sgAttachSoundFile(IElement *elem, QString sourceFile, bool *bOk);
    void sgCancelSoundFile(IElement *elem);
    void sggotoPage(int page);
    void sgResourceChange();
    void sgUnGroupItem(QString strSlideID, QString strGroupID, QList<QGraphicsItem *> lsElemets);
    void deleteQClickQuestionOption(int option);
    void deleteQClickQuestionOptions(QList<int> options);
    void deleteQClickQuestion();

protected:
    void notifyItems();

    QPixmap m_lockedIcon;
    QPixmap m_unlockAreaIcon;
    QPixmap m_rotateIcon;
    // Top-left, top-right, bottom-right, bottom-left; then four spare copies never drawn.
    QPixmap m_cornerIcons[4];
    QPixmap m_spareIcons[4];
    bool m_menuHidden = false;
    QPoint m_menuPos;
};

// Frame of the Visualizer and Doccamera boards: a Lock and a Delete button at the top right of
// the elements' box, and a drag that keeps the elements on the camera picture. Delete only
// hides the frame and asks the page to close the second camera.
class ICameraElementFrame : public ICommonElementFrame
{
    Q_OBJECT
public:
    explicit ICameraElementFrame(QWidget *parent = nullptr);

    void showFrame(bool show) override;
    void unlock(bool notify) override;
    void updateCustomMenuPos() { placeMenu(); }
    QWidget *menuWidget() const { return m_menu; }

signals:
    void sgDelete();

public slots:
    void onLock();
    void onDelete();
    void onTransformBeforeChanged();
    void onTransformAfterChanged(QSet<QGraphicsItem *> items);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override { ICommonElementFrame::mouseReleaseEvent(e); }

private:
    void placeMenu();

    bool m_drag = false;
    double m_pressX = 0, m_pressY = 0;
    IBoard *m_board = nullptr;
    QWidget *m_menu = nullptr;
};
