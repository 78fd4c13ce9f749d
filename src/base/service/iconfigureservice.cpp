#include "service/iconfigureservice.h"
#include "app/ilogcategories.h"

#include "app/iapplog.h"
#include "app/iinifile.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QSettings>

namespace {

const char kVersionDate[] = "2025/12/19 17:02:46";
// The widest or tallest camera picture a stored resolution may ask for.
constexpr int kMaxSide = 16384;

// Folder settings always end with "/".
QString withSlash(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

} // namespace

IConfigureService *IConfigureService::instance()
{
    static IConfigureService service;
    return &service;
}

const QStringList &IConfigureService::photoFormats()
{
    static const QStringList formats = { QStringLiteral("png"), QStringLiteral("jpg"),
                                         QStringLiteral("tiff"), QStringLiteral("bmp") };
    return formats;
}

const QStringList &IConfigureService::videoFormats()
{
    static const QStringList formats = { QStringLiteral("mp4"), QStringLiteral("flv"),
                                         QStringLiteral("avi"), QStringLiteral("mov") };
    return formats;
}

bool IConfigureService::isPlainFileName(const QString &name)
{
    if (name.isEmpty() || name.size() > 64 || name.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

IConfigureService::IConfigureService(QObject *parent)
    : IService(nullptr)
{
    Q_UNUSED(parent);
}

QStringList IConfigureService::takeNotices()
{
    std::lock_guard<std::mutex> lock(m_noticeMutex);
    QStringList notices;
    notices.swap(m_notices);
    return notices;
}

void IConfigureService::addNotice(const QString &notice)
{
    std::lock_guard<std::mutex> lock(m_noticeMutex);
    m_notices << notice;
}

// A folder from the file: cleaned, absolute and creatable, else the default (the user is
// told). *changed is set when the key must be written again.
QString IConfigureService::checkedFolder(const QString &key, const QString &stored,
                                         const QString &fallback, bool *changed)
{
    *changed = false;
    QString folder = QDir::cleanPath(stored);
    if (folder.isEmpty() || QDir::isRelativePath(folder)) {
        qCCritical(lcShell) << "folder setting is not an absolute path:" << key << stored;
        addNotice(tr("The folder \"%1\" is not a valid folder; \"%2\" is used instead.")
                      .arg(stored, fallback));
        folder = QDir::cleanPath(fallback);
        *changed = true;
    }
    if (!QDir(folder).exists()) {
        *changed = true;
        if (!QDir().mkpath(folder)) {
            qCCritical(lcShell) << "cannot create folder" << folder << "for" << key;
            addNotice(tr("The folder \"%1\" cannot be created; \"%2\" is used instead.")
                          .arg(folder, fallback));
            folder = QDir::cleanPath(fallback);
            QDir().mkpath(folder);
        }
    }
    if (folder != QDir::cleanPath(fallback) && !folderWritable(folder)) {
        qCCritical(lcShell) << "cannot write in folder" << folder << "for" << key;
        addNotice(tr("The folder \"%1\" cannot be written; \"%2\" is used instead.")
                      .arg(folder, fallback));
        folder = QDir::cleanPath(fallback);
        QDir().mkpath(folder);
        *changed = true;
    }
    return withSlash(folder);
}

void IConfigureService::readConfigure()
{
    int noticesBefore = 0;
    {
        std::lock_guard<std::mutex> lock(m_noticeMutex);
        noticesBefore = m_notices.size();
    }
    readSettingsFile();
    const QStringList replaced = takeReplacedSettings();
    if (!replaced.isEmpty())
        addNotice(tr("These settings could not be used and were replaced:\n%1")
                      .arg(replaced.join(QLatin1Char('\n'))));
    // Everything this read found is said together, in one message.
    std::lock_guard<std::mutex> lock(m_noticeMutex);
    if (m_notices.size() - noticesBefore > 1) {
        const QString together = m_notices.mid(noticesBefore).join(QStringLiteral("\n\n"));
        m_notices.erase(m_notices.begin() + noticesBefore, m_notices.end());
        m_notices << together;
    }
}

void IConfigureService::readSettingsFile()
{
    InitGlobalVariable();
    const QString date = QString::fromLatin1(kVersionDate).section(QLatin1Char(' '), 0, 0);
    g_software_version = QStringLiteral("V%1.%2.%3_%4")
                             .arg(2)
                             .arg(0)
                             .arg(78471)
                             .arg(QString(date).replace(QLatin1Char('/'), QLatin1Char('.')));
    qCDebug(lcShell) << "current software version: " << g_software_version;

    // Unknown and oversized entries leave the file before it is parsed.
    tidyIniFile();
    QSettings s(iniFilePath(), QSettings::IniFormat);
    if (s.status() != QSettings::NoError)
        qCCritical(lcShell) << "settings file unreadable, defaults used:" << s.fileName()
                            << s.status();
    // A garbled file is kept before anything rewrites it; an unwritable one is said at start.
    keepUnparsableIni(s);
    for (const QString &copy : takeKeptIniCopies()) {
        addNotice(tr("The settings file could not be read completely; the old settings are "
                     "kept in \"%1\".")
                      .arg(copy));
    }
    {
        std::lock_guard<std::mutex> lock(m_noticeMutex);
        m_toldWriteFailure = false;
    }
    if (!iniWritable(s.fileName())) {
        qCCritical(lcShell) << "settings file cannot be written:" << s.fileName();
        reportWriteFailure();
    }

    // Numbers take the ranges their controls allow (the settings dialog, the pen pop-ups,
    // the Scanner page); one out of range gives the default.
    g_save_3photo = s.value("common/3photo", false).toBool();
    g_take_photo_sound = s.value("common/take_photo_sound", false).toBool();
    g_backup_photo = readBoundedInt(s, "common/backup_photo", 0, 0, 2);
    g_photo_format = readChoice(s, "format/photo", "jpg", photoFormats());
    g_video_format = readChoice(s, "format/video", "mp4", videoFormats());
    g_dpi_value = readBoundedInt(s, "format/dpi_value", 275, 1, 999);
    g_mjpg_compress = readBoundedInt(s, "format/mjpg_compres", 100, 1, 100);
    // The defaults create their folders at every start.
    const QString photoDefault = appDataPath(QStringLiteral("photo/"));
    const QString videoDefault = appDataPath(QStringLiteral("video/"));
    const QString documentDefault = appDataPath(QStringLiteral("document/"));
    const QString photoStored = s.value("path/photo", photoDefault).toString();
    const QString videoStored = s.value("path/video", videoDefault).toString();
    const QString documentStored = s.value("path/document", documentDefault).toString();
    g_pencil_color = QColor(s.value("pencil/color", QColor(Qt::red).name()).toString());
    // The stored default 200 is above what the slider offers: it reads as 100.
    g_pencil_transparent = readBoundedInt(s, "pencil/transparent", 200, 0, 100);
    g_pencil_thickness = readBoundedInt(s, "pencil/thickness", 5, 1, 30);
    g_pencil_linestyle = readBoundedInt(s, "pencil/linestyle", 1, 1, 2);
    g_erase_size = readBoundedInt(s, "erase/size", 100, 20, 200);
    g_camera_info.resolution.size
        = QSize(readBoundedInt(s, "cameraresolution/width", 1920, 1, kMaxSide),
                readBoundedInt(s, "cameraresolution/height", 1080, 1, kMaxSide));
    g_take_photo_hotkey = s.value("hotkey/take_photo", "Space").toString();

    bool changed = false;
    g_photo_savepath = checkedFolder("path/photo", photoStored, photoDefault, &changed);
    if (changed)
        setPhotoPath(g_photo_savepath);
    g_video_savepath = checkedFolder("path/video", videoStored, videoDefault, &changed);
    if (changed)
        setVideoPath(g_video_savepath);
    g_document_savepath = checkedFolder("path/document", documentStored, documentDefault, &changed);
    if (changed)
        setDocumentPath(g_document_savepath);

    // A name, never a path: captures stay in their folder.
    g_file_name = s.value("file/file_name", "img").toString();
    if (!isPlainFileName(g_file_name)) {
        qCCritical(lcShell).noquote() << "setting file/file_name =" << g_file_name.left(80)
                                      << "is not a plain file name; \"img\" is used";
        noteReplaced(QStringLiteral("file/file_name"), g_file_name, QStringLiteral("img"));
        g_file_name = QStringLiteral("img");
    }
    g_file_num = readBoundedInt(s, "file/num", 1, 1, 99999);
    g_file_current_num = readBoundedInt(s, "file/current_num", 1, 1, kMaxFileNumber);
    g_file_num_length = readBoundedInt(s, "file/num_length", 4, 1, 6);
    g_file_num_offset = readBoundedInt(s, "file/num_offset", 1, -99, 99);
    g_create_folder_byDate = s.value("file/createfolder_bydate", true).toBool();
    g_watermark_enable = s.value("watermark/enable", false).toBool();
    g_watermark_date_enable = s.value("watermark/date_enable", false).toBool();
    g_watermark_content = s.value("watermark/content", QString()).toString();
    g_watermark_content_pos = readBoundedInt(s, "watermark/content_pos", 0, 0, 4);
    g_watermark_content_transparent
        = readBoundedInt(s, "watermark/content_transparent", 100, 0, 100);
    g_watermark_font_name = s.value("watermark/font_name", "Arial").toString();
    g_watermark_font_point = readBoundedInt(s, "watermark/font_point", 10, 10, 60);
    g_watermark_font_color = s.value("watermark/font_color", "#000000").toString();
    g_scanner_color_mode
        = readBoundedInt(s, "scanner/color_mode", 0, COLOR_MODE_COLOR, COLOR_MODE_GREY);
    g_scanner_mode
        = readBoundedInt(s, "scanner/mode", 5, SCANNER_MODE_DOCUMENT, SCANNER_MODE_ORIGINAL);
    g_scanner_type
        = readBoundedInt(s, "scanner/type", 9, SCANNER_TYPE_MANUAL, SCANNER_TYPE_CONTINUOUS);
    g_scanner_auto_preview = s.value("scanner/auto_preview", false).toBool();
    g_scanner_fill_holes = s.value("scanner/fill_holes", false).toBool();
    g_scanner_remove_black_border = s.value("scanner/remove_black_border", false).toBool();
    g_scanner_text_orientation_correction
        = s.value("scanner/text_orientation_correction", false).toBool();
    g_scanner_remove_white_page = s.value("scanner/remove_white_page", false).toBool();
    g_scanner_trim = s.value("scanner/trim", false).toBool();
    g_scanner_left_right_page = s.value("scanner/left_right_page", true).toBool();
    g_scanner_iscot = s.value("scanner/iscot", false).toBool();
    g_scanner_old_book = s.value("scanner/old_book", false).toBool();
    g_scanner_certificates_merge = readBoundedInt(s, "scanner/certificates_merge", 1, 0, 2);
    g_scanner_capture_size = QSize(readBoundedInt(s, "scanner/capture_width", 0, 0, kMaxSide),
                                   readBoundedInt(s, "scanner/capture_height", 0, 0, kMaxSide));
    g_scanner_timer_time = readBoundedInt(s, "scanner/timer_time", 5, 1, 3600);
    g_scanner_sensitivity = readBoundedInt(s, "scanner/sensitivity", 9, 1, 100);
    g_ocr_lang1 = s.value("ocr/lang1", "ChinesePRC").toString();
    g_ocr_lang2 = s.value("ocr/lang2", "English").toString();
    g_screenRecording_frameRate = readBoundedInt(s, "screenRecording/frameRate", 20, 1, 60);
}

bool IConfigureService::writeConfigure()
{
    qCDebug(lcShell) << "IConfigureService::writeConfigure";
    // The pipeline may advance the file number meanwhile: its write comes wholly before or
    // after this one.
    std::lock_guard<std::mutex> counterLock(m_counterMutex);
    QSettings s(iniFilePath(), QSettings::IniFormat);
    s.setValue("lang/langid", g_software_langid);
    s.setValue("common/take_photo_sound", g_take_photo_sound);
    s.setValue("common/backup_photo", g_backup_photo);
    s.setValue("path/photo", g_photo_savepath);
    s.setValue("path/video", g_video_savepath);
    s.setValue("path/document", g_document_savepath);
    s.setValue("format/photo", g_photo_format);
    s.setValue("format/video", g_video_format);
    s.setValue("format/dpi_value", g_dpi_value);
    s.setValue("format/mjpg_compres", g_mjpg_compress);
    s.setValue("pencil/color", g_pencil_color.name());
    s.setValue("pencil/thickness", g_pencil_thickness);
    s.setValue("pencil/transparent", g_pencil_transparent);
    s.setValue("pencil/linestyle", g_pencil_linestyle);
    s.setValue("erase/size", g_erase_size);
    s.setValue("cameraresolution/width", g_camera_info.resolution.size.width());
    s.setValue("cameraresolution/height", g_camera_info.resolution.size.height());
    s.setValue("hotkey/take_photo", g_take_photo_hotkey);
    s.setValue("file/file_name", g_file_name);
    s.setValue("file/num", g_file_num);
    s.setValue("file/current_num", g_file_current_num.load());
    s.setValue("file/num_length", g_file_num_length);
    s.setValue("file/num_offset", g_file_num_offset);
    s.setValue("file/createfolder_bydate", g_create_folder_byDate);
    s.setValue("watermark/enable", g_watermark_enable);
    s.setValue("watermark/date_enable", g_watermark_date_enable);
    s.setValue("watermark/content", g_watermark_content);
    s.setValue("watermark/content_pos", g_watermark_content_pos);
    s.setValue("watermark/content_transparent", g_watermark_content_transparent);
    s.setValue("watermark/font_name", g_watermark_font_name);
    s.setValue("watermark/font_point", g_watermark_font_point);
    s.setValue("watermark/font_color", g_watermark_font_color);
    s.setValue("scanner/color_mode", g_scanner_color_mode);
    s.setValue("scanner/mode", g_scanner_mode);
    s.setValue("scanner/type", g_scanner_type);
    s.setValue("scanner/auto_preview", g_scanner_auto_preview);
    s.setValue("scanner/fill_holes", g_scanner_fill_holes);
    s.setValue("scanner/remove_black_border", g_scanner_remove_black_border);
    s.setValue("scanner/text_orientation_correction", g_scanner_text_orientation_correction);
    s.setValue("scanner/remove_white_page", g_scanner_remove_white_page);
    s.setValue("scanner/trim", g_scanner_trim);
    s.setValue("scanner/left_right_page", g_scanner_left_right_page);
    s.setValue("scanner/iscot", g_scanner_iscot);
    s.setValue("scanner/old_book", g_scanner_old_book);
    s.setValue("scanner/certificates_merge", g_scanner_certificates_merge);
    s.setValue("scanner/capture_width", g_scanner_capture_size.width());
    s.setValue("scanner/capture_height", g_scanner_capture_size.height());
    s.setValue("scanner/timer_time", g_scanner_timer_time);
    s.setValue("scanner/sensitivity", g_scanner_sensitivity);
    s.setValue("ocr/lang1", g_ocr_lang1);
    s.setValue("ocr/lang2", g_ocr_lang2);
    s.setValue("screenRecording/frameRate", g_screenRecording_frameRate);
    if (syncAndCheck(s))
        return true;
    reportWriteFailure();
    return false;
}

void IConfigureService::reportWriteFailure()
{
    {
        std::lock_guard<std::mutex> lock(m_noticeMutex);
        if (m_toldWriteFailure)
            return;
        m_toldWriteFailure = true;
    }
    addNotice(tr("Settings cannot be saved to \"%1\"; changes are lost when Pallarix closes.")
                  .arg(iniFilePath()));
    emit sgNotices();
}

QString IConfigureService::lang()
{
    return g_software_langid;
}
void IConfigureService::setLang(const QString &lang)
{
    g_software_langid = lang;
    writeValue("lang/langid", g_software_langid);
}

QString IConfigureService::photoPath()
{
    return g_photo_savepath;
}
void IConfigureService::setPhotoPath(const QString &path)
{
    g_photo_savepath = path;
    writeValue("path/photo", g_photo_savepath);
}

QString IConfigureService::photoFormat()
{
    return g_photo_format;
}
void IConfigureService::setPhotoFormat(const QString &format)
{
    g_photo_format = format;
    writeValue("format/photo", g_photo_format);
}

QString IConfigureService::videoPath()
{
    return g_video_savepath;
}
void IConfigureService::setVideoPath(const QString &path)
{
    g_video_savepath = path;
    writeValue("path/video", g_video_savepath);
}

QString IConfigureService::videoFormat()
{
    return g_video_format;
}
void IConfigureService::setVideoFormat(const QString &format)
{
    g_video_format = format;
    writeValue("format/video", g_video_format);
}

QString IConfigureService::documentPath()
{
    return g_document_savepath;
}
void IConfigureService::setDocumentPath(const QString &path)
{
    g_document_savepath = path;
    writeValue("path/document", g_document_savepath);
}

QColor IConfigureService::pencilColor()
{
    return g_pencil_color;
}
void IConfigureService::setPencilColor(const QColor &color)
{
    g_pencil_color = color;
    if (m_boardSettings)
        m_boardSettings->modifyPencilColor(color);
    writeValue("pencil/color", g_pencil_color);
}

int IConfigureService::pencilThickness()
{
    return g_pencil_thickness;
}
void IConfigureService::setPenciThickness(const int &thickness)
{
    g_pencil_thickness = thickness;
    if (m_boardSettings)
        m_boardSettings->modifyPencilThickness(thickness);
    writeValue("pencil/thickness", g_pencil_thickness);
}

int IConfigureService::pencilTransparent()
{
    return g_pencil_transparent;
}
void IConfigureService::setPencilTransparent(const int &transparent)
{
    g_pencil_transparent = transparent;
    if (m_boardSettings)
        m_boardSettings->modifyPencilOpacity(transparent);
    writeValue("pencil/transparent", g_pencil_transparent);
}

int IConfigureService::pencilLinestyle()
{
    return g_pencil_linestyle;
}
void IConfigureService::setPencilLinestyle(const int &style)
{
    g_pencil_linestyle = style;
    if (m_boardSettings)
        m_boardSettings->modifyPencilLinestyle(style);
    writeValue("pencil/linestyle", g_pencil_linestyle);
}

int IConfigureService::eraseSize()
{
    return g_erase_size;
}
void IConfigureService::setEraseSize(const int &size)
{
    g_erase_size = size;
    if (m_boardSettings)
        m_boardSettings->modifyEraseSize(size);
    writeValue("erase/size", g_erase_size);
}

CameraResolution IConfigureService::cameraResolution()
{
    return g_camera_info.resolution;
}
void IConfigureService::setCameraResolution(const CameraResolution &resolution)
{
    g_camera_info.resolution = resolution;
    if (m_boardSettings)
        m_boardSettings->applyCameraResolution(QSizeF(resolution.size));
    writeValue("cameraresolution/width", g_camera_info.resolution.size.width());
    writeValue("cameraresolution/height", g_camera_info.resolution.size.height());
}

QSize IConfigureService::scannerCaptureResolution()
{
    return g_scanner_capture_size;
}
void IConfigureService::setScannerCaptureResolution(const QSize &size)
{
    g_scanner_capture_size = size;
    writeValue("scanner/capture_width", g_scanner_capture_size.width());
    writeValue("scanner/capture_height", g_scanner_capture_size.height());
}

IColorMode IConfigureService::scannerColorMode()
{
    return IColorMode(g_scanner_color_mode);
}
void IConfigureService::setScannerColorMode(const IColorMode &mode)
{
    g_scanner_color_mode = mode;
    writeValue("scanner/color_mode", g_scanner_color_mode);
}

IScannerMode IConfigureService::scannerMode()
{
    return IScannerMode(g_scanner_mode);
}
void IConfigureService::setScannerMode(const IScannerMode &mode)
{
    g_scanner_mode = mode;
    writeValue("scanner/mode", g_scanner_mode);
}

IScannerType IConfigureService::scannerType()
{
    return IScannerType(g_scanner_type);
}
void IConfigureService::setScannerType(const IScannerType &type)
{
    g_scanner_type = type;
    writeValue("scanner/type", g_scanner_type);
}

#define PALLARIX_FLAG_SETTING(getter, setter, global, key)                                         \
    bool IConfigureService::getter()                                                               \
    {                                                                                              \
        return global;                                                                             \
    }                                                                                              \
    void IConfigureService::setter(const bool &on)                                                 \
    {                                                                                              \
        global = on;                                                                               \
        writeValue(QStringLiteral(key), global);                                                   \
    }

PALLARIX_FLAG_SETTING(scannerAutoPreview, setScannerAutoPreview, g_scanner_auto_preview,
                      "scanner/auto_preview")
PALLARIX_FLAG_SETTING(scannerFillHoles, setScannerFillHoles, g_scanner_fill_holes,
                      "scanner/fill_holes")
PALLARIX_FLAG_SETTING(scannerRemoveBlackBorder, setScannerRemoveBlackBorder,
                      g_scanner_remove_black_border, "scanner/remove_black_border")
PALLARIX_FLAG_SETTING(scannerTextOrientationCorrection, setScannerTextOrientationCorrection,
                      g_scanner_text_orientation_correction, "scanner/text_orientation_correction")
PALLARIX_FLAG_SETTING(scannerRemoveWhitePage, setScannerRemoveWhitePage,
                      g_scanner_remove_white_page, "scanner/remove_white_page")
PALLARIX_FLAG_SETTING(scannerTrim, setScannerTrim, g_scanner_trim, "scanner/trim")
PALLARIX_FLAG_SETTING(scannerOldBook, setScannerOldBook, g_scanner_old_book, "scanner/old_book")
PALLARIX_FLAG_SETTING(scannerLeftRightPage, setScannerLeftRightPage, g_scanner_left_right_page,
                      "scanner/left_right_page")
PALLARIX_FLAG_SETTING(scannerIsCot, setScannerIsCot, g_scanner_iscot, "scanner/iscot")
#undef PALLARIX_FLAG_SETTING

bool IConfigureService::scannerCertificatesMerge()
{
    return g_scanner_certificates_merge != 0;
}
void IConfigureService::setScannerCertificatesMerge(const int &merge)
{
    g_scanner_certificates_merge = merge;
    writeValue("scanner/certificates_merge", g_scanner_certificates_merge);
}

int IConfigureService::scannerTimerTime()
{
    return g_scanner_timer_time;
}
void IConfigureService::setScannerTimerTime(const int &seconds)
{
    g_scanner_timer_time = seconds;
    writeValue("scanner/timer_time", g_scanner_timer_time);
}

int IConfigureService::scannerSensitivity()
{
    return g_scanner_sensitivity;
}
void IConfigureService::setScannerSensitivity(const int &sensitivity)
{
    g_scanner_sensitivity = sensitivity;
    writeValue("scanner/sensitivity", g_scanner_sensitivity);
}

void IConfigureService::setFileCurrentNum(const int &number)
{
    std::lock_guard<std::mutex> lock(m_counterMutex);
    g_file_current_num = number;
    writeValue("file/current_num", number);
}

void IConfigureService::setTakephotoHotkey(const QString &hotkey)
{
    g_take_photo_hotkey = hotkey;
    writeValue("hotkey/take_photo", g_take_photo_hotkey);
}

QString IConfigureService::watermarkContent(QFont &font, QColor &color, int &position)
{
    if (!g_watermark_enable)
        return QString();
    QString text = g_watermark_content;
    if (g_watermark_date_enable) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    font = QFont(g_watermark_font_name, g_watermark_font_point);
    color = QColor(g_watermark_font_color);
    color.setAlphaF(g_watermark_content_transparent / 100.0);
    position = g_watermark_content_pos;
    return text;
}

bool IConfigureService::writeValue(const QString &key, const QVariant &value)
{
    QSettings settings(iniFilePath(), QSettings::IniFormat);
    settings.setValue(key, value);
    if (syncAndCheck(settings))
        return true;
    reportWriteFailure();
    return false;
}

QVariant IConfigureService::readValue(const QString &key)
{
    QSettings settings(iniFilePath(), QSettings::IniFormat);
    return settings.value(key, QStringLiteral("null"));
}

void IConfigureService::writeLog(const QString &text)
{
    qCDebug(lcShell) << "custom log info: " << text;
    appendDailyLine(QStringLiteral("other/"), [&](const QDateTime &now) {
        return QStringLiteral("%1 %2").arg(now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss zzz")),
                                           text);
    });
}
