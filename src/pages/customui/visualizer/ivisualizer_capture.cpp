// Visualizer captures: Take Pictures in its five modes, the capture record for the pipeline,
// the timed modes driven by the strip, screen recording, and the results of the pipeline and
// of the strip. GUI thread.

#include "customui/visualizer/ivisualizer.h"

#include "app/iappstate.h"
#include "board/iboard.h"
#include "camera/icamera.h"
#include "customui/capturepage.h"
#include "customui/components/icamerasettingframe.h"
#include "customui/components/icontinuouscameraframe.h"
#include "customui/components/iedittitle.h"
#include "customui/components/ipagehost.h"
#include "customui/components/irecordvideoframe.h"
#include "customui/components/itimerwidget.h"
#include "customui/components/iviewimglist.h"
#include "customui/visualizer/iboardtoolbar.h"
#include "customui/visualizer/icaptureframe.h"
#include "customui/visualizer/itimelapseframe.h"
#include "customui/visualizer/ivisualizerleftbar.h"
#include "ffmpeg/iffmpegapi.h"
#include "kit/iitoolbutton.h"
#include "kit/imsgbox.h"
#include "kit/itimemsgbox.h"
#include "service/iconfigureservice.h"

#include <QApplication>
#include <QClipboard>
#include <QPixmap>
#include <QTimer>

namespace {
// A null window gives a null title, so code that uses the result itself tests it first, as
// startTimelapse and slResultInfo do.
IEditTitle *titleOf(IPageHost *window)
{
    return window ? window->title() : nullptr;
}

// Capture buttons (popup, Take Pictures, recording, time-lapse); Stop, Pause, Resume.
const CapturePage::SeriesButtons kSeries { { 2, 1, 4, 3 }, 7, 5, 6 };
} // namespace

// While appState().takePhoto.enable is set, just button 1 follows this call and buttons 2, 3 and 4
// keep the state they have. Turning buttons on still passes through setButtonEnable, so a camera
// that cannot take pictures keeps them off.
void IVisualizer::setCaptureEnable(const bool &on)
{
    setButtonEnable(1, on);
    if (appState().takePhoto.enable)
        return;
    for (int id : { 2, 3, 4 })
        setButtonEnable(id, on);
}

void IVisualizer::setButtonEnable(QVariant id, bool enable)
{
    // A request to disable goes through unchanged, while a request to enable also needs the
    // consent of m_camera. Before m_camera is created nothing holds a button back.
    IBaseFrame::setButtonEnable(id, enable && (!m_camera || m_camera->allows(id)));
}

void IVisualizer::setCaptureVisible(const bool &on)
{
    for (int id : kSeries.capture)
        button(id)->setVisible(on);
}

void IVisualizer::playShutter()
{
    CapturePage::playShutter();
}

void IVisualizer::doCaptureImage(bool direct)
{
    if (CapturePage::refuseCapture(*m_camera, nullptr, false)) {
        // A refused direct request must still be answered: the selection frame is taken down and a
        // waiting timed step is reported as failed, or the strip would ask for nothing more. A
        // refused hotkey has started nothing, so there is nothing to undo.
        if (direct) {
            hideCaptureFrame();
            reportNoPicture();
        }
        return;
    }
    if (direct)
        convertCaptureImage();
    else
        slButtonClick(true, 1);
}

// Builds the record from the state of the board, the strip and the tools at the moment of the
// call. It is not a pure read: a visible selection frame is hidden on the way, so a second call
// need not give the same record.
VisualizerData IVisualizer::captureData(const QImage &frame)
{
    VisualizerData data;
    if (frame.isNull() || !board)
        return data;
    const QSize view(qRound(double(board->width())), qRound(double(board->height())));
    // The frame is fitted into the board view with its proportions kept. A 1920x1080 frame in a
    // 960x600 view becomes 960x540, with the remaining height left empty.
    const QSize fitted = frame.size().scaled(view, Qt::KeepAspectRatio);
    // A board that has no size yet gives no scale: no record, as with a missing frame.
    if (fitted.width() <= 0 || fitted.height() <= 0)
        return data;
    data.image = frame;
    // The scales turn board scene units into frame pixels. With 1920x1080 fitted to 960x540 both
    // are 2.0. They are computed per axis because the fitted size is rounded to whole pixels and
    // the two can differ slightly.
    data.scaleX = 1.0 / (double(fitted.width()) / frame.width());
    data.scaleY = 1.0 / (double(fitted.height()) / frame.height());
    data.rotation = board->rotateValue();
    data.colorMode = cameraSettingFrame ? cameraSettingFrame->colorMode() : 0;
    data.photoFormat = IConfigureService::instance()->photoFormat();
    // Time-lapse pictures are not saved one by one; slVisualizerImage hands them to the video
    // encoder instead.
    data.saveFile = !imgList->isTimelapse();
    data.overlay = board->getVideoRectRender(data.scaleX, data.scaleY);

    // The visible selection frame is what marks a partial capture here. Without it previewRect
    // keeps its default value.
    if (captureFrame && captureFrame->isVisible()) {
        captureFrame->setFrameVisible(false);
        const QRect sel = captureFrame->getSelectRect();
        // The selection is in the coordinates of captureFrame, so it goes through global
        // coordinates to the board and from there to the scene. Just the corner is mapped; the
        // size carries over unchanged.
        const QRect onBoard(board->mapFromGlobal(captureFrame->mapToGlobal(sel.topLeft())),
                            sel.size());
        const QRectF scene = board->mapToScene(onBoard).boundingRect();
        const int x1 = qRound(scene.left());
        const int y1 = qRound(scene.top());
        // Right and bottom edges are inclusive, as in QRect, hence the -1 here and the +1 when the
        // width is taken again. A scene left of 100 and width of 200 give x1 = 100 and x2 = 299;
        // at scale 2.0 the rectangle runs from 200 to 599, which is 400 pixels.
        const int x2 = qRound(scene.left() + scene.width()) - 1;
        const int y2 = qRound(scene.top() + scene.height()) - 1;
        const int left = int(x1 * data.scaleX);
        const int top = int(y1 * data.scaleY);
        data.previewRect = QRect(QPoint(left, top),
                                 QPoint(left + int((x2 - x1 + 1) * data.scaleX) - 1,
                                        top + int((y2 - y1 + 1) * data.scaleY) - 1));
    }

    const int mode = popupBar ? popupBar->captureMode() : 0;
    // Edge detection is left out of time-lapse pictures and of partial captures, where the user's
    // own selection sets the area. If several borders were found the first is used; if none,
    // autoEdge stays at its default.
    if (leftBar->isChecked(IVisualizerLeftbar::AutoEdging) && !imgList->isTimelapse()
        && mode != IVisualizerPopupbar::PartialCapture) {
        const QList<AutoEdgeData> borders = ICamera::instance()->autoEdgeData();
        if (!borders.isEmpty())
            data.autoEdge = borders.first();
    }

    data.watermark = CapturePage::watermark();
    return data;
}

void IVisualizer::reportNoPicture()
{
    // The strip's timer asks for nothing more until the step is reported.
    if (imgList->isTimerTakephoto() || imgList->isTimelapse())
        imgList->takephotoFinished(false);
}

void IVisualizer::convertCaptureImage()
{
    // The frame may arrive later, and captureData runs in the callback. Board size, selection and
    // mode are therefore those at the arrival of the frame, not at the click.
    CapturePage::requestFrame(this, m_token, [this](const QImage &frame) { captureWith(frame); });
}

void IVisualizer::captureWith(const QImage &frame)
{
    const VisualizerData data = captureData(frame);
    // Two cases end here: no frame came, which the user is told, or the board has no size yet,
    // which passes without a message.
    if (data.image.isNull()) {
        if (frame.isNull())
            CapturePage::toastNoFrame();
        // A partial capture with no frame still frees the window it blocks.
        hideCaptureFrame();
        reportNoPicture();
        return;
    }
    // The capture buttons stay off while the pipeline works on the picture. slVisualizerImage or
    // slVisualizerError turns them on again, so a new way of ending a capture has to do the same.
    setCaptureEnable(false);
    if (mainFrame())
        mainFrame()->imageThread()->pushVisualizerData(data);
}

// ---- page buttons ---------------------------------------------------------------------------

void IVisualizer::slButtonClick(bool checked, QVariant id)
{
    // Runs before the switch, so that a frame opened by one of the cases below is not closed again
    // by this call.
    hideFrames(id.toInt(), FromPage);
    switch (id.toInt()) {
    case 0:
        // The frame is created at first use and then kept. The connection belongs inside this
        // branch: made at each click, it would deliver one button press several times.
        if (!cameraSettingFrame) {
            cameraSettingFrame = new ICameraSettingFrame(m_app, IBaseFrame::VISUALIZER, this);
            connect(cameraSettingFrame, &ICameraSettingFrame::sgButtonClick, this,
                    &IVisualizer::slCameraSettingsButtonClick);
        }
        cameraSettingFrame->setFrameVisible(true);
        break;
    case 1:
        takePicture();
        break;
    case 2:
        if (!popupBar)
            popupBar = new IVisualizerPopupbar(m_app, this);
        popupBar->setFrameVisible(checked);
        break;
    case 3:
        if (!timelapseFrame) {
            timelapseFrame = new ITimelapseFrame(m_app, this);
            connect(timelapseFrame, &ITimelapseFrame::sgTimes, this, &IVisualizer::startTimelapse);
        }
        timelapseFrame->setFrameVisible(true);
        break;
    case 4:
        startRecording();
        break;
    case 5:
    case 6:
        // Button 5 pauses and button 6 resumes, matching the order in kSeries.
        CapturePage::pauseSeries(this, kSeries, imgList, id.toInt() == 5);
        break;
    case 7:
        stopTimedMode();
        break;
    default:
        break;
    }
}

// Just the default mode asks for a camera frame at once. Screen and clipboard captures are
// finished here without the pipeline, partial capture merely opens the selection, and continuous
// capture hands over to the strip.
void IVisualizer::takePicture()
{
    const int mode = popupBar ? popupBar->captureMode() : 0;
    switch (mode) {
    case IVisualizerPopupbar::Default:
        convertCaptureImage();
        break;
    case IVisualizerPopupbar::ScreenCapture:
        setCaptureEnable(false);
        // No pipeline result follows a screen capture, so a timer gives the buttons back after
        // 1000 ms. With the page as context object, the call is dropped if the page is destroyed
        // first.
        QTimer::singleShot(1000, this, [this] { setCaptureEnable(true); });
        playShutter();
        if (parentWidget())
            imgList->insertItemx(parentWidget()->grab().toImage());
        break;
    case IVisualizerPopupbar::PartialCapture: {
        // The scale is reset before the picture's rectangle is read, so that the selection frame
        // is laid over the picture as it stands after the reset.
        board->resetScalex();
        const QRectF r = board->videoEleGlobalBoundingRect();
        const QRect global(QPoint(qRound(r.left()), qRound(r.top())),
                           QPoint(qRound(r.left() + r.width()), qRound(r.top() + r.height())));
        if (!captureFrame) {
            captureFrame = new ICaptureFrame(m_app, this);
            captureFrame->stackUnder(leftBar);
            captureFrame->stackUnder(boardToolBar);
        }
        // The QRect was built from two corner points, so its width() counts one pixel too many for
        // this use. With left 100 and width 800 the corners are 100 and 900: width() would give
        // 801, while right() - left() gives the wanted 800.
        captureFrame->setGeometryx(
            QRect(mapFromGlobal(global.topLeft()),
                  QSize(global.right() - global.left(), global.bottom() - global.top())));
        // No picture is taken yet. That happens on Select, which comes in through
        // doCaptureImage(true), and captureData then reads the selection.
        captureFrame->setFrameVisible(true);
        break;
    }
    case IVisualizerPopupbar::ContinuousCapture:
        startContinuous();
        break;
    case IVisualizerPopupbar::ClipboardCapture: {
        // The page image goes to the clipboard and not to the strip or the pipeline. No result
        // slot will run for it, so this case turns the buttons on again itself.
        setCaptureEnable(false);
        playShutter();
        QPixmap page(size());
        render(&page, QPoint(0, 0), QRegion(),
               QWidget::DrawWindowBackground | QWidget::DrawChildren);
        QGuiApplication::clipboard()->setPixmap(page, QClipboard::Clipboard);
        IMsgBox::showMsg(tr("Successfully!"), this);
        setCaptureEnable(true);
        break;
    }
    default:
        break;
    }
}

void IVisualizer::startContinuous()
{
    const QList<int> values = CapturePage::askContinuous(continuousSettingFrame, m_app, this);
    // An empty list means there is nothing to start. Returning before the buttons are switched
    // leaves the page as it was.
    if (values.isEmpty())
        return;
    CapturePage::showSeriesButtons(this, kSeries, true,
                                   { tr("Stop continuous shooting"),
                                     tr("Pause continuous shooting"),
                                     tr("Resume continuous shooting") });
    // If the strip did not start, the Stop path is run to bring back the capture buttons switched
    // away above. The same pattern serves time-lapse and recording.
    if (!CapturePage::seriesStarted(imgList->startContinuousPhoto(values.first(), values.last()),
                                    titleOf(mainFrame()), IEditTitle::ContinuousMode,
                                    tr("You are in continuous shooting mode")))
        slButtonClick(false, 7);
}

void IVisualizer::startTimelapse(int seconds)
{
    // Emitted while the chooser is still open; an unplug closes it with accept() too.
    if (!ICamera::instance()->isRuning())
        return;
    CapturePage::showSeriesButtons(
        this, kSeries, true,
        { tr("Stop timelapse"), tr("Pause timelapse"), tr("Resume timelapse") });
    IEditTitle *title = titleOf(mainFrame());
    // Time-lapse runs at a width of at most 1920 where the camera permits it. A camera at
    // 3840x2160 is switched to 1920x1080 first; one at 1280x720 is left alone.
    if (appState().camera.resolution.size.width() > 1920) {
        CameraResolution hd;
        hd.size = QSize(1920, 1080);
        hd.realSize = QSize(1920, 1080);
        hd.fps = 0;
        // Without a title the first test fails and the second sets the camera directly. With one,
        // the width is read afresh after setResolution, so the direct way is taken when the camera
        // still runs wider than 1920.
        if (title && !title->setResolution(hd)) {
            // A camera without 1920x1080 takes the box's size nearest below it.
            title->setResolutionBelow(hd.size);
        } else if (appState().camera.resolution.size.width() > 1920) {
            // The title's box may already show 1920x1080 while a 4:3 size chosen in the camera
            // settings runs: then choosing it there changes nothing.
            ICamera::instance()->setResolution(hd);
            IConfigureService::instance()->setCameraResolution(hd);
        }
        // Read again after the switch, so the message names the size now in force rather than the
        // one asked for.
        const QSize size = appState().camera.resolution.size;
        ITimeMsgBox::instanceTop()->showMessageBoxForTop(
            tr("Current resolution: %1*%2").arg(size.width()).arg(size.height()));
    }
    if (imgList->startTimelapse(seconds)) {
        // Camera settings, resolution choice and rotation are locked so the pictures of one video
        // keep the same format. The TimelapseFinished case of slResultInfo unlocks the same three;
        // a lock added here needs its counterpart there.
        setButtonEnable(0, false);
        if (title) {
            title->setEnableResolutions(false);
            title->switchMode(IEditTitle::TimelapseMode);
        }
        leftBar->setButtonEnable(IVisualizerLeftbar::Rotate, false);
        toast(tr("You have entered delayed photography mode"));
    } else {
        slButtonClick(false, 7);
    }
}

void IVisualizer::startRecording()
{
    CapturePage::showSeriesButtons(this, kSeries, true,
                                   { tr("Stop screen recording"), tr("Pause screen recording"),
                                     tr("Resume screen recording") });
    // The page takes no input while the strip starts recording, so the Stop and Pause buttons just
    // shown cannot be clicked too early. It is enabled again before the result is examined, on
    // failure as well.
    setEnabled(false);
    const bool started = imgList->startRecordVideo();
    setEnabled(true);
    if (!CapturePage::seriesStarted(started, titleOf(mainFrame()), IEditTitle::RecordMode,
                                    tr("You have entered screen recording mode")))
        slButtonClick(false, 7);
}

// Reached from the Stop button, from a start that failed, and from slResultInfo when a series
// finished or a recording failed. So endSeries can be called when no series is running.
void IVisualizer::stopTimedMode()
{
    CapturePage::showSeriesButtons(this, kSeries, false);
    CapturePage::endSeries(imgList, titleOf(mainFrame()));
}

// ---- results --------------------------------------------------------------------------------

void IVisualizer::slResultInfo(int type, QString text)
{
    // Results that come in while another page is current are dropped, so no dialog of this page
    // opens over that one.
    if (appState().pageToken != m_token)
        return;
    switch (type) {
    case IViewImglist::RecordFinished:
    case IViewImglist::TimelapseFinished:
        if (!recordVideoFrame)
            recordVideoFrame = new IRecordVideoFrame(m_app, this);
        if (type == IViewImglist::TimelapseFinished) {
            setButtonEnable(0, true);
            if (IEditTitle *title = titleOf(mainFrame()))
                title->setEnableResolutions(true);
            leftBar->setButtonEnable(IVisualizerLeftbar::Rotate, true);
        }
        if (type == IViewImglist::TimelapseFinished)
            recordVideoFrame->setTimelapseVisible(text, imgList->timerWidget()->shots());
        else
            recordVideoFrame->setFrameVisible(text, imgList->timerWidget()->soundNote());
        break;
    case IViewImglist::ContinuousStopped:
        // The dialog may leave a path in m_pendingPdf; slScheduleValue looks at it later, when the
        // pipeline reports progress.
        CapturePage::showSeriesEnd(continuousCameraFrame, m_app, this, text, m_pendingPdf);
        break;
    case IViewImglist::ContinuousFinished:
        // A series that ended by itself takes the same way out as a click on Stop, including the
        // hiding of open frames.
        slButtonClick(true, 7);
        break;
    case IViewImglist::RecordFailed:
        slButtonClick(true, 7); // the page leaves recording mode
        if (!recordVideoFrame)
            recordVideoFrame = new IRecordVideoFrame(m_app, this);
        recordVideoFrame->setFailedVisible(text, imgList->timerWidget()->failureText());
        break;
    default:
        break;
    }
}

void IVisualizer::slVisualizerImage(QImage image, QString path)
{
    if (imgList->isTimelapse()) {
        // The strip is told that the step is done before the picture goes to the encoder. The path
        // is not used here, since captureData asked for no file.
        imgList->takephotoFinished(true);
        IFFmpegApi::instance()->addPicture(image);
    } else {
        CapturePage::pictureSaved(imgList, image, path);
    }
    setCaptureEnable(true);
}

void IVisualizer::slVisualizerError(const IImageTansformThread::ErrorCode &code)
{
    if (appState().pageToken != m_token)
        return;
    // These three codes mean that no picture came of the capture, so a timed series must be
    // released to go on. Other codes just give the buttons back below.
    if (code == IImageTansformThread::NoImage || code == IImageTansformThread::NotSaved
        || code == IImageTansformThread::NoPage) {
        // A picture that could not be written has its own message box.
        if (code == IImageTansformThread::NoImage)
            toast(tr("No image is generated after processing..."));
        else if (code == IImageTansformThread::NoPage)
            CapturePage::toastNoPage();
        reportNoPicture();
    }
    setCaptureEnable(true);
}

void IVisualizer::slScheduleValue(const int &value)
{
    if (appState().pageToken != m_token)
        return;
    // An empty path means this value completes no requested PDF, and nothing is announced.
    const QString pdf = CapturePage::finishedPdf(m_pendingPdf, value);
    if (!pdf.isEmpty())
        CapturePage::announcePdf(imgList, mainFrame(), pdf);
}
