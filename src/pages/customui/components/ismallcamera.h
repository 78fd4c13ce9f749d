#pragma once

#include "cameradata/icameradata.h"
#include "kit/ibaseframe.h"

#include <QImage>

class IKitApplication;
class IBoard;
class IMacSmallCameraThread;
class QComboBox;
class QLabel;

// The live picture of a second camera in a small floating window over a capture page; "Merge
// photos" moves the picture into the page's board instead (picture in picture). The capture
// thread is its own, independent of the main camera; its frames arrive queued. GUI thread.
class ISmallCamera : public IBaseFrame
{
    Q_OBJECT
public:
    enum ButtonId : int { MergePhotos = 0, SwitchCamera = 1, CloseWindow = 2 };

    ISmallCamera(IKitApplication *app, IBoard *board, QWidget *parent = nullptr);
    ~ISmallCamera() override;

    // Toggle: a visible window is closed (true); otherwise the first camera that is not the
    // main camera is opened and shown (true), false when there is none.
    bool startSmallCamera();
    void stopSmallCamera();
    void openCamera(ICameraInfo info);
    void closeCamera();
    void stopMergephoto();
    bool isMergephoto();
    bool isActive();

    QComboBox *cameraCombo() const { return m_combo; }
    QLabel *picture() const { return m_picture; }

    // The open secondary camera; empty when closed.
    ICameraInfo cameraInfo;

    // Cameras of the system that are not the main camera (compared by product and vendor id).
    static QList<ICameraInfo> secondaryCameras();

public slots:
    void changeCameraIndex(int index);
    void slResult(int code);
    void slPreviewImage(QImage image);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void slMergeClicked(bool checked);
    void slSwitchCamera();
    void slClose();

    IBoard *m_board = nullptr;
    QComboBox *m_combo = nullptr;
    QLabel *m_picture = nullptr;
    bool m_dragging = false;
    bool m_comboActive = true;
    QPoint m_dragOffset;
    IMacSmallCameraThread *m_thread = nullptr;
};
