#pragma once

// The Visualizer page tests' fixture: each test starts on the slow default camera at 1080p
// and leaves the page with no dialog or timed mode left running.

#include "../../testtime.h"
#include "app/iappstate.h"
#include "service/iconfigureservice.h"
#include "visualizertest.h"

#include "board/iboardstate.h"
#include "board/item/itextelement.h"
#include "camera/synthetic/isyntheticcamera.h"
#include "customui/components/icamerasettingframe.h"
#include "customui/components/icontinuouscameraframe.h"
#include "customui/components/iedittitle.h"
#include "customui/components/iimglist.h"
#include "customui/components/ismallcamera.h"
#include "customui/components/iviewimglist.h"
#include "customui/document/idocument.h"
#include "customui/visualizer/iboardtoolbar.h"
#include "customui/visualizer/icaptureframe.h"
#include "customui/visualizer/ipenframes.h"
#include "customui/visualizer/ipresentationtools.h"
#include "customui/visualizer/itimelapseframe.h"
#include "kit/imsgbox.h"

#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>

namespace vpagetest {

inline void init()
{
    pagetest::setCameras({ { pagetest::kDefaultGroup, pagetest::kSlowCamera } });
    appState().camera.resolution.size = QSize(1920, 1080);
    appState().camera.type = 0;
    pagetest::clearToast();
}

inline void cleanup()
{
    if (QWidget *dialog = pagetest::modalDialog())
        static_cast<QDialog *>(dialog)->reject();
    // A timed mode left running ends with its dialog.
    IViewImglist *strip = vtest::page()->imgList;
    if (strip->isTimelapse() || strip->isTimerTakephoto() || strip->isVideoRecod()) {
        pagetest::answerModal([](QWidget *dialog) { static_cast<QDialog *>(dialog)->reject(); });
        vtest::page()->stopRecord();
    }
    vtest::leavePage();
}

} // namespace vpagetest
