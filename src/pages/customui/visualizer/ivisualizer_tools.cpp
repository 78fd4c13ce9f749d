// The Visualizer page's handlers of its tool column and of the annotation tool bar. GUI thread.

#include "customui/visualizer/ivisualizer.h"

#include "board/iboard.h"
#include "board/iboardservice.h"
#include "camera/icamera.h"
#include "customui/components/icamerasettingframe.h"
#include "customui/components/ismallcamera.h"
#include "customui/visualizer/iboardtoolbar.h"
#include "customui/visualizer/ipenframes.h"
#include "customui/visualizer/ipresentationtools.h"
#include "customui/visualizer/ivisualizerleftbar.h"
#include "kit/iitoolbutton.h"
#include "kit/itimemsgbox.h"
#include "service/iconfigureservice.h"

// Both tool bars number their buttons from 0, so the same id means different tools: 4 is
// Comparison here but the figure pop-up in slBoardToolBarClick(). That is why hideFrames() gets
// the origin along with the id. It runs before the switch, so the cases act on whatever visibility
// it leaves behind.
void IVisualizer::slLeftbarButtonClick(bool checked, QVariant id)
{
    hideFrames(id.toInt(), FromLeftbar);
    ICamera *camera = ICamera::instance();
    switch (id.toInt()) {
    case IVisualizerLeftbar::Annotations:
        leftBar->hide();
        boardToolBar->show();
        break;
    case IVisualizerLeftbar::AutoFocus:
        // The settings frame may not exist yet; then the camera is told directly.
        if (cameraSettingFrame)
            cameraSettingFrame->setAutoFocus(true);
        else
            camera->setFocusAuto();
        break;
    case IVisualizerLeftbar::Calibration:
        camera->setExposureAuto();
        break;
    case IVisualizerLeftbar::SecondaryCamera:
        // Made on the first click and kept for later ones.
        if (!smallCamera)
            smallCamera = new ISmallCamera(m_app, board, this);
        // An active camera is not started again; the toast appears only when a start was needed
        // and failed.
        if (!smallCamera->isActive() && !smallCamera->startSmallCamera())
            toast(tr("Secondary camera not recognized"));
        break;
    case IVisualizerLeftbar::Comparison:
        compareWidget->setFrameVisible(checked);
        break;
    case IVisualizerLeftbar::Freeze:
        // While the picture is frozen, Auto edging and Select preview are disabled; releasing
        // Freeze enables both again.
        camera->setPreviewFlag(!checked);
        leftBar->setButtonEnable(IVisualizerLeftbar::AutoEdging, !checked);
        leftBar->setButtonEnable(IVisualizerLeftbar::SelectPreview, !checked);
        break;
    case IVisualizerLeftbar::AutoEdging:
        camera->setAutoEdgeFlag(checked, false);
        break;
    case IVisualizerLeftbar::SelectPreview:
        if (checked) {
            // The scale is reset before the picture's rectangle is read, because the selection
            // frame is laid over that rectangle and would otherwise get the old, scaled one.
            board->resetScalex();
            const QRectF r = board->videoEleGlobalBoundingRect();
            const QRect global(QPoint(qRound(r.left()), qRound(r.top())),
                               QPoint(qRound(r.right()), qRound(r.bottom())));
            // Only the corner needs mapping: going from global to page coordinates shifts a
            // rectangle but keeps its size.
            selectPreviewWidget->setGeometry(QRect(mapFromGlobal(global.topLeft()), global.size()));
            selectPreviewWidget->setFrameVisible(true);
        } else {
            selectPreviewWidget->setFrameVisible(false);
        }
        break;
    case IVisualizerLeftbar::ReadingAid:
        // In mode 1 a click that unchecked the button is undone, so it stays checked.
        if (readAssistFrame->mode() == 1)
            leftBar->setButtonChecked(IVisualizerLeftbar::ReadingAid, true);
        readAssistFrame->setFrameVisible(true);
        // Read after setFrameVisible(), so Spotlight follows what is really on screen. Reading aid
        // and Spotlight lock each other out: the Spotlight case disables this button in turn.
        leftBar->setButtonEnable(IVisualizerLeftbar::Spotlight, !readAssistFrame->isVisible());
        break;
    case IVisualizerLeftbar::Spotlight:
        // InitData() runs only when the spotlight is about to appear; one already showing keeps
        // its state.
        if (!spotlightWidget->isVisible()) {
            spotlightWidget->InitData();
            spotlightWidget->setVisible(true);
            leftBar->setButtonEnable(IVisualizerLeftbar::ReadingAid, false);
        }
        break;
    case IVisualizerLeftbar::Magnifier:
        magnifierFrame->setFrameVisible(!magnifierFrame->isVisible());
        break;
    case IVisualizerLeftbar::Rotate:
        board->rotatex(90);
        break;
    case IVisualizerLeftbar::Flip:
        camera->flip(FlipNext);
        break;
    default:
        break;
    }
}

void IVisualizer::slBoardToolBarClick(bool checked, QVariant id)
{
    hideFrames(id.toInt(), FromToolBar);
    IBoardService *service = IBoardService::instance();
    IConfigureService *config = IConfigureService::instance();
    // Flips the visibility hideFrames() left. If that call hid the pop-up belonging to the clicked
    // id, a second click would reopen it instead of closing it.
    auto toggle = [](IBaseFrame *popup) { popup->setFrameVisible(!popup->isVisible()); };
    switch (id.toInt()) {
    case 0:
        boardToolBar->hide();
        leftBar->show();
        // Leaves annotating through button 1, whose click comes back to this handler as id 1 and
        // switches the board to selection, so no pencil or eraser stays active behind the tool
        // column.
        if (IIToolButton *move = boardToolBar->button(1))
            move->click();
        break;
    case 1:
        service->switchSelect(ZK_IBOARD_ENUM::SCENE_NONE);
        break;
    case 2:
        // The pencil is set up from the stored configuration at each switch, not from what the
        // board used last.
        service->switchPencil(config->pencilColor(), double(config->pencilThickness()),
                              double(config->pencilTransparent()), ZK_IBOARD_ENUM::SCENE_NONE);
        break;
    case 3:
        service->setPencilFlashMode(checked);
        break;
    case 4:
        toggle(figureFrame);
        break;
    case 5:
        service->switchTextEdit(ZK_IBOARD_ENUM::SCENE_NONE);
        break;
    case 6:
        // One click does two things: it selects the eraser at size 100 and opens or closes the
        // eraser pop-up.
        service->switchEraserPoint(100, ZK_IBOARD_ENUM::SCENE_NONE);
        toggle(eraseFrame);
        break;
    case 7:
        service->clearCurrentSlidePathItems();
        break;
    case 8:
        toggle(colorFrame);
        break;
    case 9:
        toggle(thicknessFrame);
        break;
    case 10:
        toggle(transparentFrame);
        break;
    default:
        break;
    }
}
