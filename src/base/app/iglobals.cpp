#include "app/iglobals.h"
#include "app/ilogcategories.h"

#include <QDebug>
#include <QDir>
#include <QGuiApplication>
#include <QObject>
#include <QScreen>
#include <QStandardPaths>
#include <QUuid>

double IGWIDTHRATE = 0.0;
double IGHEIGHTRATE = 0.0;
double IGSQUARERATE = 0.0;

QString g_software_langid;
bool g_save_3photo = false;
bool g_take_photo_sound = false;
int g_backup_photo = 0;
QString g_photo_format;
QString g_video_format;
int g_dpi_value = 0;
int g_mjpg_compress = 0;
QString g_photo_savepath;
QString g_video_savepath;
QString g_document_savepath;
QColor g_pencil_color;
int g_pencil_transparent = 0;
int g_pencil_thickness = 0;
int g_pencil_linestyle = 0;
int g_erase_size = 0;
QString g_take_photo_hotkey;
QString g_file_name;
int g_file_num = 0;
std::atomic<int> g_file_current_num { 0 };
int g_file_num_length = 0;
int g_file_num_offset = 0;
bool g_create_folder_byDate = false;
bool g_watermark_enable = false;
bool g_watermark_date_enable = false;
QString g_watermark_content;
int g_watermark_content_pos = 0;
int g_watermark_content_transparent = 0;
QString g_watermark_font_name;
int g_watermark_font_point = 0;
QString g_watermark_font_color;
int g_scanner_color_mode = 0;
int g_scanner_mode = 0;
int g_scanner_type = 0;
bool g_scanner_auto_preview = false;
bool g_scanner_fill_holes = false;
bool g_scanner_remove_black_border = false;
bool g_scanner_text_orientation_correction = false;
bool g_scanner_remove_white_page = false;
bool g_scanner_trim = false;
bool g_scanner_left_right_page = false;
bool g_scanner_iscot = false;
bool g_scanner_old_book = false;
int g_scanner_certificates_merge = 0;
QSize g_scanner_capture_size;
int g_scanner_timer_time = 0;
int g_scanner_sensitivity = 0;
QString g_ocr_lang1;
QString g_ocr_lang2;
int g_screenRecording_frameRate = 0;

std::atomic<int> g_page_token { 0 };
int g_soft_type = 0;
int g_ui_style = 0;
TakePhotoData g_take_photo;
ICameraInfo g_camera_info;
bool g_pencil_flash_mode = false;
QString g_system_version;
bool g_has_system_modal_dialog = false;
QString g_software_name;
QString g_software_version;
QList<QPair<QString, QString>> g_software_langs;
QString g_software_logoname;
QString g_company_website;
QString g_rtsp_url;

void computeScreenScaleFactors(int width, int height)
{
    const double w = width;
    const double h = height;
    IGWIDTHRATE = w / 1920.0;
    IGHEIGHTRATE = h / 1080.0;
    // Aspect test in single precision, as laid out: only screens much wider than 16:9
    // scale by height.
    const float aspect = float(width) / float(height);
    const float diff = float(double(aspect) - 1.7777777777777777);
    IGSQUARERATE = diff < 1.0f ? 1.0 : IGHEIGHTRATE;
    if (IGWIDTHRATE < 0.625) {
        // Narrower than 1200 pixels: everything scales by width.
        IGWIDTHRATE = IGHEIGHTRATE = IGSQUARERATE = w / 1200.0;
    }
    qCDebug(lcShell) << "auto adjsize: " << IGWIDTHRATE << IGHEIGHTRATE << IGSQUARERATE << width
                     << height;
}

void computeScreenScaleFactors()
{
    const QRect geometry = QGuiApplication::primaryScreen()->geometry();
    computeScreenScaleFactors(geometry.width(), geometry.height());
}

QString appDataPath(const QString &sub)
{
    const QString path
        = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/" + sub;
    QDir dir(path);
    if (!dir.exists())
        dir.mkpath(".");
    return path;
}

QString systemProductVersion()
{
    // No system version file on Linux; the camera back end is chosen by the camera layer.
    return QString();
}

void InitGlobalVariable()
{
    const bool chinese = g_software_langid == QLatin1String("2052");
    g_software_logoname = chinese ? QStringLiteral("logo2.png") : QStringLiteral("logo1.png");
    g_company_website = chinese ? QStringLiteral("https://pallarix.org/zh/")
                                : QStringLiteral("https://pallarix.org/");
    g_ui_style = 0;
    g_page_token = 0;
    g_system_version = systemProductVersion();
    g_has_system_modal_dialog = false;
    g_soft_type = 0;
    g_software_name = QObject::tr("Pallarix");
    qCDebug(lcShell) << "app: " << g_soft_type << g_software_name;

    qRegisterMetaType<IResult>("IResult");
    qRegisterMetaType<IColorMode>("IColorMode");
    qRegisterMetaType<IScannerMode>("IScannerMode");
    qRegisterMetaType<IScannerType>("IScannerType");
    qRegisterMetaType<ICameraInfo>("ICameraInfo");

    g_software_langs.clear();
    g_software_langs.append(qMakePair(QStringLiteral("2052"), QStringLiteral("简体中文")));
    g_software_langs.append(qMakePair(QStringLiteral("1033"), QStringLiteral("English")));
}

bool isSimplifiedChinese()
{
    return g_software_langid == QLatin1String("2052");
}

QString createUuidString()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}
