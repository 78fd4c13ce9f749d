#pragma once

// The user's settings: one plain value holding every key of application.ini. The
// configuration service owns the one working copy (IConfigureService::settings()); it is
// read on the GUI thread and changed only through the service's setters, each of which
// writes its keys to the file at once. Workers get a copy made on the GUI thread.
//
// Each field names its key and the values it may take. A stored value outside its range
// reads as the default, given after "=". The file counter file/current_num is not here: the
// pipeline advances it from its own thread, so the service keeps it as an atomic
// (IConfigureService::fileCurrentNum()).

#include <QColor>
#include <QMetaType>
#include <QSize>
#include <QString>

enum IColorMode : int {
    COLOR_MODE_COLOR = 0,
    COLOR_MODE_STAMP = 1,
    COLOR_MODE_BLACKWHITE = 2,
    COLOR_MODE_GREY = 3,
};

enum IScannerMode : int {
    SCANNER_MODE_DOCUMENT = 4,
    SCANNER_MODE_BOOK = 5,
    SCANNER_MODE_MANUAL = 6,
    SCANNER_MODE_CERTIFICATE = 7,
    SCANNER_MODE_ORIGINAL = 8,
};

enum IScannerType : int {
    SCANNER_TYPE_MANUAL = 9,
    SCANNER_TYPE_AUTOMATIC = 10,
    SCANNER_TYPE_CONTINUOUS = 11,
};

Q_DECLARE_METATYPE(IColorMode)
Q_DECLARE_METATYPE(IScannerMode)
Q_DECLARE_METATYPE(IScannerType)

struct ISettings
{
    // lang/langid: language id (LCID) text, "2052" Simplified Chinese, "1033" English, ...
    QString langId;

    // common/3photo: the pipeline also saves its intermediate pictures. Never written.
    bool save3Photo = false;
    // common/take_photo_sound: shutter sound after a capture.
    bool takePhotoSound = false;
    // common/backup_photo: backup before batch edits, 0 ask, 1 always, 2 never; = 0.
    int backupPhoto = 0;

    // format/photo: "png", "jpg", "tiff" or "bmp"; = "jpg".
    QString photoFormat = QStringLiteral("jpg");
    // format/video: "mp4", "flv", "avi" or "mov"; = "mp4".
    QString videoFormat = QStringLiteral("mp4");
    // format/dpi_value: density written into pictures, 1..999; = 275.
    int dpi = 275;
    // format/mjpg_compres: JPEG quality 1..100; = 100.
    int jpegQuality = 100;

    // path/photo, path/video, path/document: absolute, writable folders ending with "/";
    // = "photo/", "video/", "document/" under the application-data location.
    QString photoPath;
    QString videoPath;
    QString documentPath;

    // pencil/color: pen colour, stored as #rrggbb; = #ff0000.
    QColor pencilColor = QColor(Qt::red);
    // pencil/transparent: pen opacity in percent 0..100; = 100 (the stored default 200).
    int pencilTransparent = 100;
    // pencil/thickness: pen width 1..30; = 5.
    int pencilThickness = 5;
    // pencil/linestyle: Qt::PenStyle, 1 solid or 2 dashed; = 1.
    int pencilLineStyle = 1;
    // erase/size: eraser size 20..200; = 100.
    int eraseSize = 100;

    // cameraresolution/width and /height: camera picture size asked for, each side
    // 1..16384; = 1920 x 1080.
    QSize cameraResolution = QSize(1920, 1080);

    // hotkey/take_photo: capture shortcut as QKeySequence text; = "Space".
    QString takePhotoHotkey = QStringLiteral("Space");

    // file/file_name: base of numbered file names, a plain name (see
    // IConfigureService::isPlainFileName); = "img".
    QString fileName = QStringLiteral("img");
    // file/num: first number in a new folder, 1..99999; = 1.
    int fileNum = 1;
    // file/num_length: digits of the zero-padded number, 1..6; = 4.
    int fileNumLength = 4;
    // file/num_offset: step between two numbers, -99..99; = 1.
    int fileNumOffset = 1;
    // file/createfolder_bydate: save into a "yyyy-MM-dd" sub-folder; = true.
    bool createFolderByDate = true;

    // watermark/enable and watermark/date_enable (append date and time).
    bool watermarkEnable = false;
    bool watermarkDateEnable = false;
    // watermark/content: the text.
    QString watermarkContent;
    // watermark/content_pos: 0 centre, 1 bottom left, 2 bottom right, 3 top left, 4 top
    // right; = 0.
    int watermarkPosition = 0;
    // watermark/content_transparent: opacity in percent 0..100; = 100.
    int watermarkTransparent = 100;
    // watermark/font_name; = "Arial".
    QString watermarkFontName = QStringLiteral("Arial");
    // watermark/font_point: 10..60; = 10.
    int watermarkFontPoint = 10;
    // watermark/font_color: colour name; = "#000000".
    QString watermarkFontColor = QStringLiteral("#000000");

    // scanner/color_mode: IColorMode 0..3; = 0.
    int scannerColorMode = COLOR_MODE_COLOR;
    // scanner/mode: IScannerMode 4..8; = 5.
    int scannerMode = SCANNER_MODE_BOOK;
    // scanner/type: IScannerType 9..11; = 9.
    int scannerType = SCANNER_TYPE_MANUAL;
    // scanner/auto_preview, fill_holes, remove_black_border, text_orientation_correction,
    // remove_white_page, trim, left_right_page (= true), iscot, old_book: Scanner page options.
    bool scannerAutoPreview = false;
    bool scannerFillHoles = false;
    bool scannerRemoveBlackBorder = false;
    bool scannerTextOrientationCorrection = false;
    bool scannerRemoveWhitePage = false;
    bool scannerTrim = false;
    bool scannerLeftRightPage = true;
    bool scannerIsCot = false;
    bool scannerOldBook = false;
    // scanner/certificates_merge: 0 sides apart, 1 one above the other, 2 side by side; = 1.
    int scannerCertificatesMerge = 1;
    // scanner/capture_width and /capture_height: still size, each side 0..16384; 0 x 0 none
    // chosen yet.
    QSize scannerCaptureSize = QSize(0, 0);
    // scanner/timer_time: seconds 1..3600; = 5.
    int scannerTimerTime = 5;
    // scanner/sensitivity: page-turn trigger 1..100; = 9.
    int scannerSensitivity = 9;

    // ocr/lang1 and ocr/lang2: the text recognition's two languages.
    QString ocrLang1 = QStringLiteral("ChinesePRC");
    QString ocrLang2 = QStringLiteral("English");

    // screenRecording/frameRate: frames per second 1..60; = 20.
    int screenFrameRate = 20;
};
