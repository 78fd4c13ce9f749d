/*
 * Lays out a page with a visualizer board above a Capture button and loads the board's pen and
 * eraser from the global settings. The button, its Space shortcut and doCaptureImage(false) share
 * one click handler, which logs the capture. switchCamera drives the shared ICamera instance,
 * while openCamera, called whenever the page is shown, just logs.
 */
#include "customui/visualizer/ivisualizer.h"

#include "board/iboard.h"
#include "board/iboardstate.h"
#include "camera/icamera.h"
#include "customui/kit/iitoolbutton.h"
#include "iglobals.h"

#include <QDebug>
#include <QLabel>
#include <QShortcut>
#include <QVBoxLayout>

IVisualizer::IVisualizer(IBaseFrame::ITOKEN token, IApplication *app, QWidget *parent)
    : IBaseFrame(parent), m_board(IBoard::createPageBoard(ZK_IBOARD_ENUM::SCENE_VISUALIZER, this))
{
    m_token = token;
    m_app = app;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_board, 1);
    // The board's tools take their starting values from the globals here, once; later changes to
    // those globals do not reach the board through this code.
    IBoardState *pen = m_board->boardState();
    pen->setInkColor(g_pencil_color);
    pen->setInkThickness(g_pencil_thickness);
    // The factor 2.55 takes a percentage to the 0..255 scale, and the cast drops the fraction: 50
    // gives 127.
    pen->setInkOpacity(int(g_pencil_transparent * 2.55));
    // The stored number is cast unchecked, so it has to be a valid Qt::PenStyle value.
    pen->setInkLineStyle(Qt::PenStyle(g_pencil_linestyle));
    // One setting serves as both width and height, which makes the eraser area square.
    pen->setPointEraserSize(QSizeF(g_erase_size, g_erase_size));
    IIToolButton *capture = CreateButton(1, tr("Capture"),
                                         QSize(int(120 * IGSQUARERATE), int(36 * IGSQUARERATE)),
                                         QColor(85, 99, 119), int(4 * IGSQUARERATE), this);
    capture->setShortcut(QKeySequence(QStringLiteral("Space")));
    layout->addWidget(capture, 0, Qt::AlignHCenter);
    connect(this, &IBaseFrame::sgButtonClick, this, [](bool, QVariant id) {
        if (id.toInt() == 1)
            qDebug() << "IVisualizer::capture";
    });
}

void IVisualizer::switchCamera(ICameraInfo info)
{
    qDebug() << "IVisualizer::switchCamera" << info.deviceId;
    hideFrames(-1, -1);
    // Whatever size the caller passed is replaced by the one in g_camera_info, so a switch keeps
    // the current resolution. info is a by-value copy, so the caller's own stays as it was.
    info.resolution.size = g_camera_info.resolution.size;
    // Both calls go to the same instance, so the running camera has to be closed before the next
    // is started; the reverse order would close the new one.
    ICamera::instance()->closeCamera();
    ICamera::instance()->startVisualizer(info);
}

void IVisualizer::openCamera()
{
    qDebug() << "IVisualizer::openCamera";
}

void IVisualizer::doCaptureImage(bool flag)
{
    qDebug() << "IVisualizer::doCaptureImage" << flag;
    // Reuses the button's click path, so the capture is handled in one place and a disabled button
    // blocks it.
    if (!flag)
        button(1)->click();
}

void IVisualizer::deviceDropped(const bool &connected, const QString &name)
{
    qDebug() << "IVisualizer::deviceDropped" << connected << name;
}

void IVisualizer::closeVisualizer()
{
    qDebug() << "IVisualizer::closeVisualizer";
}

void IVisualizer::hideFrames(int type, int kind)
{
    qDebug() << "IVisualizer::hideFrames" << type << kind;
}

void IVisualizer::ResetBoard()
{
    qDebug() << "IVisualizer::ResetBoard";
}

void IVisualizer::slVisualizerError(const IImageTansformThread::ErrorCode &code)
{
    qDebug() << "IVisualizer::slVisualizerError" << code;
}

void IVisualizer::slVisualizerImage(QImage, QString path)
{
    qDebug() << "IVisualizer::slVisualizerImage" << path;
}

void IVisualizer::slScheduleValue(const int &value)
{
    Q_UNUSED(value);
}

void IVisualizer::showEvent(QShowEvent *event)
{
    // Called before the base class handles the event, and again on every later show.
    openCamera();
    IBaseFrame::showEvent(event);
}
