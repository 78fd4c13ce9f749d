#pragma once

// Settings and state globals shared by every subsystem, the screen scale factors and small
// file helpers. The interface helpers that fix the look of the program (fonts, colours,
// ready-styled widgets) are the kit's: kit/iglobals_ui.h.
//
// Threads: the globals are assigned and read on the GUI thread (start-up read, settings
// dialog, pages, setters of IConfigureService). Two are shared with workers and atomic:
// g_file_current_num, which the image pipeline advances through
// IConfigureService::setFileCurrentNum, and g_page_token. Workers read no other global: a job
// carries a snapshot of the settings it needs, taken on the GUI thread when it is queued.

#include "cameradata/icameradata.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPair>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>

// ---- shared value types ------------------------------------------------------------------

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

// A rescan or insertion request handed from the Document page to a capture page and on to
// the pipeline's file naming.
struct TakePhotoData
{
    bool enable = false; // a capture page was opened from the Document page
    int mode = 0; // 1 replace the current item, 2 insert after it
    bool isPair = false; // the current item is a left/right book page pair
    QString filePath; // where the next capture is saved
};

// ---- screen scale factors ---------------------------------------------------------------
// Design sizes are for a 1920x1080 screen; every size is multiplied by IGSQUARERATE.
// 0.0 until computeScreenScaleFactors() ran; set once on the GUI thread, never changed after.
extern double IGWIDTHRATE;
extern double IGHEIGHTRATE;
extern double IGSQUARERATE;

// Computes the three factors for a screen of width x height device-independent pixels.
void computeScreenScaleFactors(int width, int height);
// Computes the three factors from the whole geometry of the primary screen.
void computeScreenScaleFactors();
// A design size in pixels on this screen.
inline int scaledPx(double n)
{
    return int(n * IGSQUARERATE);
}

// ---- settings mirrored in application.ini ----------------------------------------------
extern QString g_software_langid;
extern bool g_save_3photo;
extern bool g_take_photo_sound;
extern int g_backup_photo;
extern QString g_photo_format;
extern QString g_video_format;
extern int g_dpi_value;
extern int g_mjpg_compress;
extern QString g_photo_savepath;
extern QString g_video_savepath;
extern QString g_document_savepath;
extern QColor g_pencil_color;
extern int g_pencil_transparent;
extern int g_pencil_thickness;
extern int g_pencil_linestyle;
extern int g_erase_size;
extern QString g_take_photo_hotkey;
extern QString g_file_name;
extern int g_file_num;
extern std::atomic<int> g_file_current_num; // any thread
extern int g_file_num_length;
extern int g_file_num_offset;
extern bool g_create_folder_byDate;
extern bool g_watermark_enable;
extern bool g_watermark_date_enable;
extern QString g_watermark_content;
extern int g_watermark_content_pos;
extern int g_watermark_content_transparent;
extern QString g_watermark_font_name;
extern int g_watermark_font_point;
extern QString g_watermark_font_color;
extern int g_scanner_color_mode;
extern int g_scanner_mode;
extern int g_scanner_type;
extern bool g_scanner_auto_preview;
extern bool g_scanner_fill_holes;
extern bool g_scanner_remove_black_border;
extern bool g_scanner_text_orientation_correction;
extern bool g_scanner_remove_white_page;
extern bool g_scanner_trim;
extern bool g_scanner_left_right_page;
extern bool g_scanner_iscot;
extern bool g_scanner_old_book;
extern int g_scanner_certificates_merge;
extern QSize g_scanner_capture_size;
extern int g_scanner_timer_time;
extern int g_scanner_sensitivity;
extern QString g_ocr_lang1;
extern QString g_ocr_lang2;
extern int g_screenRecording_frameRate;

// ---- run-time state ----------------------------------------------------------------------
extern std::atomic<int> g_page_token; // IBaseFrame::ITOKEN of the current page; any thread
extern int g_soft_type;
extern int g_ui_style;
extern TakePhotoData g_take_photo;
extern ICameraInfo g_camera_info;
extern QString g_system_version;
extern bool g_has_system_modal_dialog;
extern QString g_software_name;
extern QString g_software_version;
extern QList<QPair<QString, QString>> g_software_langs;
extern QString g_software_logoname;
extern QString g_company_website;
extern QString g_rtsp_url;
// Pencil flash mode: strokes vanish after a while. Set by the board service, read by the pencils.
extern bool g_pencil_flash_mode;

// ---- start-up ------------------------------------------------------------------------------

// Writable application-data location + "/" + sub; the folder is created when missing.
QString appDataPath(const QString &sub);
// Start values of the state globals and registration of the shared meta-types.
void InitGlobalVariable();
// Operating-system product version; "" on Linux.
QString systemProductVersion();
// LCID text ("2052", "1033", ...) of the system locale's language.
QString getLocaleToLangID();
// A new UUID as text without its braces: the id of every slide and board element.
QString createUuidString();

// True when the interface language is Simplified Chinese ("2052" exactly).
bool isSimplifiedChinese();

// ---- file helpers ------------------------------------------------------------------------

// A picture file, format taken from the content; size 0x0 reads at full size, otherwise the
// reader scales into size keeping the aspect ratio. Null on failure. Any thread.
QImage loadLocalImage(const QString &path, const QSize &size = QSize(0, 0));
// Removes the batch cache folder that holds path. Only folders inside the application's
// "cache/" folder are removed; anything else is refused and logged.
bool deleteParentDirectory(const QString &path);
// prefix + number zero-padded to width digits.
QString numberedName(const QString &prefix, int number, int width);
// "*.jpg", "*.jpeg", "*.bmp", "*.png", "*.tiff", "*.tif".
QStringList imageNameFilters();
