#pragma once

#include "board/iboardenum.h"
#include "board/iboardutils.h"
#include "board/model/imodebase.h"

#include <QGraphicsView>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QPolygonF>
#include <QSizeF>

class IBoardState;
class IElement;
class IElementFrame;
class IModeBase;
class IModeManage;
class IPictureElemnt;
class ISceneElementFrame;
class ISlide;
class ITimeMsgBox;

// Board view of a capture page: the camera picture item at the bottom of the current slide,
// the page's overlay and the user's elements over it, the element frame over the view.
// Owns its state, its mode manager (and through it every mode) and its toast box; keeps the
// slide, frame, picture item and overlays the page and modes hand it. GUI thread only: frames
// reach it from its page's preview slot; it never waits or locks.
class IBoard : public QGraphicsView
{
    Q_OBJECT
public:
    IBoard(ZK_IBOARD_ENUM::SceneDisplayMode mode, QWidget *parent = nullptr);
    ~IBoard() override;

    virtual void CreateUI();
    // A board built as a capture page builds it: style, unbounded panning, one slide, the
    // configured resolution, a camera picture item of the board's size, the page's mode.
    static IBoard *createPageBoard(ZK_IBOARD_ENUM::SceneDisplayMode kind, QWidget *page);

    // ---- slides
    void insert(ISlide *slide, bool makeCurrent);
    void insert(ISlide *slide, int index, bool makeCurrent);
    void setSlide(ISlide *slide);
    ISlide *currentSlide() const { return m_currentSlide; }
    ISlide *slide(int i) const;
    int slideCount() const { return m_slides.size(); }
    bool isSlideIndexValid(int i) const { return i >= 0 && i < m_slides.size(); }
    int indexOf(ISlide *slide) const;
    int slideIndex(ISlide *slide) const { return m_slides.indexOf(slide); }
    ISlide *slideById(const QString &id) const;
    // An invalid index is logged and refused; returns whether the slide changed.
    bool Goto(int i);
    bool Goto(ISlide *slide);
    void GotoNextSlide();
    void GoToPreviousSlide();
    void removeAt(int i);
    void remove(ISlide *slide);
    void clear();

    // ---- state, modes, cursors
    IBoardState *boardState() const { return m_state; }
    IModeManage *modeManage() const { return m_modeManage; }
    void setMode(ZK_IBOARD_ENUM::ModeType type);
    void setMode(IModeBase *mode);
    void setCurrentMode(ZK_IBOARD_ENUM::ModeType type);
    IModeBase *mode() const;
    ZK_IBOARD_ENUM::ModeType modeType() const;
    void setCursor(const QString &path);
    void setCursor(const QCursor &cursor);
    using QGraphicsView::cursor;

    // ---- frames and selection
    void setElementFrame(IElementFrame *frame);
    IElementFrame *elementFrame();
    ISceneElementFrame *sceneElementFrame();
    void hideFrame();
    void setSelected(QGraphicsItem *item, bool on);
    void setSelected(QList<QGraphicsItem *> items, bool on);
    // The frames and the picture in picture let go of an item that leaves the board.
    void forgetItem(QGraphicsItem *item);
    static bool isValidElement(QGraphicsItem *item);
    static bool isLocked(IElement *element);
    bool isBackground(QGraphicsItem *) const { return false; }
    QGraphicsItem *at(const QPointF &viewPos) const;

    // ---- camera picture
    void setVideoElement(QGraphicsItem *item);
    QGraphicsItem *videoElement() const { return m_videoElement; }
    void setVideoImage(QImage frame);
    void runCopyImage();
    void setVideoSize(const QSize &size);
    void setCenterOn();
    QSizeF videoImageSize() const { return QSizeF(m_lastFrameWidth, m_lastFrameHeight); }
    QRectF videoEleBoundingRect() const;
    QRectF videoEleGlobalBoundingRect() const;
    bool itemContains(QPoint globalPos) const;
    // The slide over the picture's rectangle, without the picture, scaled by (sx, sy).
    QImage getVideoRectRender(double sx, double sy);
    void setCameraResolution(const QSizeF &size) { m_cameraResolution = size; }
    void setCameraShowsize(const QSizeF &size) { m_showSize = size; }
    QSizeF cameraResolution() const { return m_cameraResolution; }
    QSizeF showSize() const { return m_showSize; }
    void setCameraPadingMargin(int a, int b, int c, int d, int e);
    void setSceneMode(ZK_IBOARD_ENUM::SceneDisplayMode mode);
    ZK_IBOARD_ENUM::SceneDisplayMode sceneMode() const { return m_sceneMode; }

    // ---- overlays
    void setScannerItem(QGraphicsItem *item);
    void setDoccameraItem(QGraphicsItem *item);
    QGraphicsItem *scannerItem() const { return m_scannerItem; }
    QGraphicsItem *doccameraItem() const { return m_doccameraItem; }
    void setScannerSize(const QSize &size);
    void setDoccameraSize(const QSize &size);
    void setScannerMode(int mode);
    void setCertificateType(int step);
    QPolygonF scannerArea() const;
    QList<QRect> scannerAreas() const;
    void setDoccameraMode(int mode);
    int doccameraMode() const;
    void setDoccameraArea(const QRect &area);
    QPolygonF doccameraArea() const;

    // ---- picture in picture
    void setSmallCamera(const bool &on, QImage frame);
    IPictureElemnt *smallCamera() const { return m_smallCamera; }

    // ---- coordinates
    QPointF convertToScenePoint(QPointF viewPoint) const;
    QPointF convertToGlobalPoint(QPointF viewPoint) const;
    QPointF convertToViewPointFromSlidePoint(const ISlidePoint &point) const;
    QPointF convertToScenePointFromSlidePoint(const ISlidePoint &point) const;
    static ISlide *fromScene(QGraphicsScene *scene);
    static IBoard *fromSlide(ISlide *slide);
    void *eventSource() const { return nullptr; }

    // ---- view transform
    void scalex(double factor, bool aroundCenter);
    double limitScaleRange(double factor) const;
    void resetScalex();
    double scaleValue() const;
    // Totals stay in [0, 360): -90 gives 270.
    void rotatex(double angle);
    void resetRotatex();
    int rotateValue() const { return m_viewRotation; }
    void rotateVideo(double angle);
    int rotateVideoValue() const { return m_videoRotation; }
    void translatex(double dx, double dy);
    void resetTransformx();
    void showFullScreenCamera();
    // The last zoom readout shown ("83%"). A zoom or reset while the board has no camera
    // picture shows its readout with the next picture.
    QString zoomReadout() const { return m_zoomReadout; }
    // A camera picture is shown (one came since the camera was last closed).
    bool hasPicture() const { return m_lastFrameWidth > 0; }
    // The Doccamera overlay's text (the certificate side to place, the manual area's prompt)
    // in the board's coordinates; empty without one. The readout keeps clear of it.
    QRect overlayTextRect() const;
    ITimeMsgBox *toastBox() const { return m_toast; }

    // ---- operations without effect
    void clearCurrentSlide() { }
    void clearInkElements() { }
    void zoomslideReset() { }
    void zoomSlide(double, ISlide *) { }
    void zoomSlideOnValidSizeChanged(const QRectF &, const QRectF &) { }
    void setEnableMouse(bool) { }
    void setGridItemVisable(const bool &) { }
    QRectF calcSceneRect(QList<QGraphicsItem *>) const { return QRectF(); }
    QPointF translateValue() const { return QPointF(0, 0); }
    void setOpenglRender(const bool &on);

signals:
    void sgBeforeSlideChanged();
    void sgAfterSlideChanged();
    void sgBeforeModeChanged();
    void sgAfterModeChanged();
    void sgBeforeBoardClear();
    void sgAfterBoardClear();
    void sgBeforeSlideInsert(int current, int index);
    void sgAfterSlideInsert(int current, int index);
    void sgBeforeSlideDelete(ISlide *slide);
    void sgAfterSlideDelete(ISlide *slide);
    void sgClickOnBoard();
    void sgDropEvent(QDropEvent *event);
    void sgIsFullScreen(bool full);

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void onStateChanged(int type, const QVariant &value);
    // Takes slot's item off the current slide and puts item there in its place.
    void replaceSlideItem(QGraphicsItem *&slot, QGraphicsItem *item);
    void resizeOverlays();
    void centreOnVideo();
    // Moves and scales the slide's elements from the picture's old rectangle to its new one,
    // so that they stay where they were drawn on it.
    void followVideo(const QRectF &from, const QRectF &to);
    bool isNavigationMode() const;
    bool insidePicture(const QPoint &viewPos) const;
    void showReadout();
    // Hides a readout that the overlay's new text would lie under.
    void clearOverlayText();

    IBoardState *m_state = nullptr;
    QList<ISlide *> m_slides;
    ISlide *m_currentSlide = nullptr;
    IModeManage *m_modeManage = nullptr;
    ZK_IBOARD_ENUM::SceneDisplayMode m_sceneMode;
    QPointer<IElementFrame> m_elementFrame;
    IPictureElemnt *m_smallCamera = nullptr;
    QGraphicsItem *m_videoElement = nullptr;
    QGraphicsItem *m_scannerItem = nullptr;
    QGraphicsItem *m_doccameraItem = nullptr;
    // Input state of one pointer gesture.
    bool m_noPan = false;
    bool m_panArmed = false;
    QPoint m_lastPanPoint;
    bool m_pressDispatched = false;
    ISlidePoint m_lastDevicePoint;
    int m_lastDeviceId = 0;
    bool m_pinchFinished = false;
    double m_lastFrameWidth = 0;
    double m_lastFrameHeight = 0;
    int m_viewRotation = 0; // degrees, [0, 360)
    int m_videoRotation = 0; // degrees, [0, 360)
    ITimeMsgBox *m_toast = nullptr;
    int m_margins[5] = { 0, 0, 0, 0, 0 };
    QSizeF m_showSize;
    QSizeF m_cameraResolution = QSizeF(1920, 1080);
    QString m_zoomReadout;
    bool m_readoutPending = false;
};
