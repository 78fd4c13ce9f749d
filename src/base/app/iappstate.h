#pragma once

// Run-time state of the program that is not a setting: which page is shown, the Document
// page's rescan request, the open camera's record, and what the program says about itself.
// One value, appState(), made at first use and kept until the process ends. Nothing of it is
// stored in application.ini (the user's settings are ISettings, owned by IConfigureService).
//
// Threads: pageToken is atomic and may be read anywhere; everything else is read and written
// on the GUI thread only. A worker gets what it needs copied into its job.

#include "cameradata/icameradata.h"

#include <QList>
#include <QPair>
#include <QString>

#include <atomic>

// A rescan or insertion request handed from the Document page to a capture page and on to
// the pipeline's file naming.
struct TakePhotoData
{
    bool enable = false; // a capture page was opened from the Document page
    int mode = 0; // 1 replace the current item, 2 insert after it
    bool isPair = false; // the current item is a left/right book page pair
    QString filePath; // where the next capture is saved
};

struct IAppState
{
    // IBaseFrame::ITOKEN of the page shown; set by the main window's page switch. Any thread.
    std::atomic<int> pageToken { 0 };
    // Set by the Document page when it opens a capture page to rescan or insert; the capture
    // pages clear it when they close, the pipeline's naming serves it once.
    TakePhotoData takePhoto;
    // The open camera's record (device, resolutions, controls); its resolution is the one
    // asked for (the setting) until a camera streams another. Written by the camera layer and
    // by the pages that choose a resolution.
    ICameraInfo camera;
    // A system file or print dialog is open.
    bool systemModalDialog = false;
    // 0: all four pages exist (the only kind).
    int softType = 0;
    // 1 for the one scanner model with its own Scanner page look, else 0.
    int uiStyle = 0;

    // What the program says about itself, fixed by initAppState().
    QString softwareName; // window and message titles
    QString softwareVersion; // "V2.0.78471_2025.12.19"
    QString systemVersion; // operating-system product version, "" on Linux
    QList<QPair<QString, QString>> languages; // (language id, name shown), as offered
    QString logoName; // "logo2.png" for Simplified Chinese, else "logo1.png"
    QString website; // the maker's site in the interface's language
};

// The program's one state value.
IAppState &appState();

// Start values of the state for the interface language langId ("2052", "1033", ...): page,
// request and dialog flag cleared, the program's texts set; also registers the shared
// meta-types that queued signals carry. The camera record is left alone.
void initAppState(const QString &langId);
