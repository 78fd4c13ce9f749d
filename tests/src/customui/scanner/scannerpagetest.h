/*
 * Resets the state that Scanner page tests share through the one application: init drops any photo
 * request and toast, and cleanup leaves the capture page and drops the request again.
 */
#pragma once

// Fixture of the Scanner page tests: the page on the synthetic scanner, no dialog left open.

#include "../../testtime.h"
#include "app/iappstate.h"
#include "scannertest.h"

#include <QLabel>
#include <QScopeGuard>
#include <QSignalSpy>

#include "app/iinifile.h"
#include "board/iboard.h"
#include "camera/iabstractcamera.h"
#include "customui/components/iautopreviewframe.h"
#include "customui/components/iimglist.h"
#include "customui/components/iviewimglist.h"
#include "customui/document/idocument.h"
#include "customui/scanner/iscannerbars.h"
#include "customui/scanner/iscannersettingframe.h"
#include "kit/iitoolbutton.h"
#include "service/iconfigureservice.h"

#include <QComboBox>
#include <QSettings>

namespace scannerpagetest {

using namespace scannertest;

inline void init()
{
    // The whole struct is replaced, so no field of an earlier request, such as its file path,
    // survives.
    appState().takePhoto = TakePhotoData();
    pagetest::clearToast();
}

inline void cleanup()
{
    pagetest::switchPage(IBaseFrame::DOCUMENT);
    // Comes after the page switch, so nothing the switch does to the request is carried over.
    appState().takePhoto = TakePhotoData();
}

} // namespace scannerpagetest
