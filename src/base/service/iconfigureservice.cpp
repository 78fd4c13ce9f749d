/*
 * Keeps the application's settings in one ISettings value, loaded from the ini file and written
 * back key by key. readConfigure checks each stored value, replaces the ones it cannot use and
 * fills m_settings, from which the getters answer; it has to run before they can give stored
 * values. A changed ISettings goes through store, which finds the differing keys in the keyEntries
 * table, tells the board and writes just those keys. The running file number lives outside
 * ISettings under m_counterMutex, and messages for the user gather under m_noticeMutex until
 * takeNotices collects them.
 */
#include "service/iconfigureservice.h"
#include "app/ilogcategories.h"

#include "app/iapplog.h"
#include "app/iappstate.h"
#include "app/iglobals.h"
#include "app/iinifile.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QSettings>

namespace {

// The widest or tallest camera picture a stored resolution may ask for.
constexpr int kMaxSide = 16384;

// Folder settings always end with "/".
QString withSlash(const QString &path)
{
    // An empty path would become "/", the root folder, so callers must pass a folder that is
    // already checked.
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

// One key of the file (all but file/current_num): the field that holds it and its value as
// written.
struct KeyEntry
{
    const char *key;
    // Gives the address of the member inside the given object. It is only compared, not read
    // through, and tells store which keys belong to the field being set; two keys may share one
    // field, as the width and height of a size do.
    const void *(*field)(const ISettings &);
    QVariant (*value)(const ISettings &);
};

// The expression is pasted into a lambda whose parameter is named s, so it has to reach the member
// through s. The lambdas capture nothing, which is what lets them turn into the plain function
// pointers of KeyEntry.
#define KEY(key, member, expr)                                                                     \
    KeyEntry                                                                                       \
    {                                                                                              \
        key, [](const ISettings &s) -> const void * { return &s.member; },                         \
            [](const ISettings &s) { return QVariant(expr); }                                      \
    }

// A new setting needs a row here and a line in readSettingsFile with the same key text. Without
// the row, store would not notice a change to it and nothing would write it; without the line, the
// stored value would not come back at the next start.
const QList<KeyEntry> &keyEntries()
{
    static const QList<KeyEntry> entries = {
        KEY("lang/langid", langId, s.langId),
        KEY("common/3photo", save3Photo, s.save3Photo),
        KEY("common/take_photo_sound", takePhotoSound, s.takePhotoSound),
        KEY("common/backup_photo", backupPhoto, s.backupPhoto),
        KEY("path/photo", photoPath, s.photoPath),
        KEY("path/video", videoPath, s.videoPath),
        KEY("path/document", documentPath, s.documentPath),
        KEY("format/photo", photoFormat, s.photoFormat),
        KEY("format/video", videoFormat, s.videoFormat),
        KEY("format/dpi_value", dpi, s.dpi),
        KEY("format/mjpg_compres", jpegQuality, s.jpegQuality),
        KEY("pencil/color", pencilColor, s.pencilColor.name()),
        KEY("pencil/thickness", pencilThickness, s.pencilThickness),
        KEY("pencil/transparent", pencilTransparent, s.pencilTransparent),
        KEY("pencil/linestyle", pencilLineStyle, s.pencilLineStyle),
        KEY("erase/size", eraseSize, s.eraseSize),
        KEY("cameraresolution/width", cameraResolution, s.cameraResolution.width()),
        KEY("cameraresolution/height", cameraResolution, s.cameraResolution.height()),
        KEY("hotkey/take_photo", takePhotoHotkey, s.takePhotoHotkey),
        KEY("file/file_name", fileName, s.fileName),
        KEY("file/num", fileNum, s.fileNum),
        KEY("file/num_length", fileNumLength, s.fileNumLength),
        KEY("file/num_offset", fileNumOffset, s.fileNumOffset),
        KEY("file/createfolder_bydate", createFolderByDate, s.createFolderByDate),
        KEY("watermark/enable", watermarkEnable, s.watermarkEnable),
        KEY("watermark/date_enable", watermarkDateEnable, s.watermarkDateEnable),
        KEY("watermark/content", watermarkContent, s.watermarkContent),
        KEY("watermark/content_pos", watermarkPosition, s.watermarkPosition),
        KEY("watermark/content_transparent", watermarkTransparent, s.watermarkTransparent),
        KEY("watermark/font_name", watermarkFontName, s.watermarkFontName),
        KEY("watermark/font_point", watermarkFontPoint, s.watermarkFontPoint),
        KEY("watermark/font_color", watermarkFontColor, s.watermarkFontColor),
        KEY("scanner/color_mode", scannerColorMode, s.scannerColorMode),
        KEY("scanner/mode", scannerMode, s.scannerMode),
        KEY("scanner/type", scannerType, s.scannerType),
        KEY("scanner/auto_preview", scannerAutoPreview, s.scannerAutoPreview),
        KEY("scanner/fill_holes", scannerFillHoles, s.scannerFillHoles),
        KEY("scanner/remove_black_border", scannerRemoveBlackBorder, s.scannerRemoveBlackBorder),
        KEY("scanner/text_orientation_correction", scannerTextOrientationCorrection,
            s.scannerTextOrientationCorrection),
        KEY("scanner/remove_white_page", scannerRemoveWhitePage, s.scannerRemoveWhitePage),
        KEY("scanner/trim", scannerTrim, s.scannerTrim),
        KEY("scanner/left_right_page", scannerLeftRightPage, s.scannerLeftRightPage),
        KEY("scanner/iscot", scannerIsCot, s.scannerIsCot),
        KEY("scanner/old_book", scannerOldBook, s.scannerOldBook),
        KEY("scanner/certificates_merge", scannerCertificatesMerge, s.scannerCertificatesMerge),
        KEY("scanner/capture_width", scannerCaptureSize, s.scannerCaptureSize.width()),
        KEY("scanner/capture_height", scannerCaptureSize, s.scannerCaptureSize.height()),
        KEY("scanner/timer_time", scannerTimerTime, s.scannerTimerTime),
        KEY("scanner/sensitivity", scannerSensitivity, s.scannerSensitivity),
        KEY("ocr/lang1", ocrLang1, s.ocrLang1),
        KEY("ocr/lang2", ocrLang2, s.ocrLang2),
        KEY("screenRecording/frameRate", screenFrameRate, s.screenFrameRate),
    };
    return entries;
}

#undef KEY

} // namespace

IConfigureService *IConfigureService::instance()
{
    // Made on the first call, and the language makes that initialisation thread-safe. Callers
    // share the one object and must not delete it.
    static IConfigureService service;
    return &service;
}

// readSettingsFile passes this list to readChoice as the values allowed for format/photo, so a
// format added to the program has to be added here too. The same goes for videoFormats and
// format/video.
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

// Keeps a stored name from leading out of the capture folder: "img" passes, while "a/b", ".." and
// an empty name do not. Refusing a leading dot covers "." and ".." as well as hidden files. The
// limit of 64 counts UTF-16 units, not visible characters.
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

// The object made by instance() has static storage, so the base gets nullptr and the argument is
// ignored; a QObject parent would try to delete it.
IConfigureService::IConfigureService(QObject *parent)
    : IService(nullptr)
{
    Q_UNUSED(parent);
}

// The swap empties the list under the lock, so a notice is handed out once, even when two threads
// ask together.
QStringList IConfigureService::takeNotices()
{
    std::lock_guard<std::mutex> lock(m_noticeMutex);
    QStringList notices;
    notices.swap(m_notices);
    return notices;
}

void IConfigureService::addNotice(const QString &notice)
{
    // The mutex is not recursive: a caller that already holds m_noticeMutex would block here,
    // which is why the other methods close their locked scope before adding a notice.
    std::lock_guard<std::mutex> lock(m_noticeMutex);
    m_notices << notice;
}

// A folder from the file: cleaned, absolute and creatable, else the default (the user is
// told). *changed is set when the key must be written again.
QString IConfigureService::checkedFolder(const QString &key, const QString &stored,
                                         const QString &fallback, bool *changed)
{
    *changed = false;
    // Removes doubled and trailing slashes and resolves "..": "/a/b/../c/" becomes "/a/c". The
    // later comparison with the default depends on both sides being in this form.
    QString folder = QDir::cleanPath(stored);
    // A relative path would depend on the directory the program was started from, so it is refused
    // just as an empty one is.
    if (folder.isEmpty() || QDir::isRelativePath(folder)) {
        qCCritical(lcShell) << "folder setting is not an absolute path:" << key << stored;
        // The two-argument form of arg fills both places in one pass, so a "%2" inside the stored
        // path stays as it is.
        addNotice(tr("The folder \"%1\" is not a valid folder; \"%2\" is used instead.")
                      .arg(stored, fallback));
        folder = QDir::cleanPath(fallback);
        *changed = true;
    }
    // A missing folder marks the key as changed even when creating it works. A first start
    // therefore creates the default folders and also writes their paths to the file.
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
    // The default is exempt from this test, as there is no further folder to fall back to. Since a
    // failed creation above already switched to the default, at most one of those two notices is
    // added.
    if (folder != QDir::cleanPath(fallback) && !folderWritable(folder)) {
        qCCritical(lcShell) << "cannot write in folder" << folder << "for" << key;
        addNotice(tr("The folder \"%1\" cannot be written; \"%2\" is used instead.")
                      .arg(folder, fallback));
        folder = QDir::cleanPath(fallback);
        QDir().mkpath(folder);
        *changed = true;
    }
    // cleanPath dropped the closing slash, so it is put back last.
    return withSlash(folder);
}

void IConfigureService::readConfigure()
{
    // Marks where this read's notices begin, so that earlier ones nobody has taken yet stay
    // separate messages.
    int noticesBefore = 0;
    {
        std::lock_guard<std::mutex> lock(m_noticeMutex);
        noticesBefore = m_notices.size();
    }
    readSettingsFile();
    // Asked for after the read, because noteReplaced is called while the keys are being checked.
    const QStringList replaced = takeReplacedSettings();
    if (!replaced.isEmpty())
        addNotice(tr("These settings could not be used and were replaced:\n%1")
                      .arg(replaced.join(QLatin1Char('\n'))));
    // Everything this read found is said together, in one message.
    std::lock_guard<std::mutex> lock(m_noticeMutex);
    // With 2 notices before and 5 now, the last 3 are joined and 3 remain; a single new notice is
    // left alone. The lock is taken only after the last addNotice call, which needs the same
    // mutex.
    if (m_notices.size() - noticesBefore > 1) {
        const QString together = m_notices.mid(noticesBefore).join(QStringLiteral("\n\n"));
        m_notices.erase(m_notices.begin() + noticesBefore, m_notices.end());
        m_notices << together;
    }
}

void IConfigureService::readSettingsFile()
{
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
        // Each read allows one new message about a failed write. The flag has to be cleared before
        // the writability test below, or reportWriteFailure would return without saying anything.
        std::lock_guard<std::mutex> lock(m_noticeMutex);
        m_toldWriteFailure = false;
    }
    if (!iniWritable(s.fileName())) {
        qCCritical(lcShell) << "settings file cannot be written:" << s.fileName();
        reportWriteFailure();
    }

    // Numbers take the ranges their controls allow (the settings dialog, the pen pop-ups,
    // the Scanner page); one out of range gives the default.
    ISettings v;
    // The fallback is the language in use rather than a fixed one, so reading again without the
    // key keeps the current language.
    v.langId = s.value("lang/langid", m_settings.langId).toString();
    v.save3Photo = s.value("common/3photo", false).toBool();
    v.takePhotoSound = s.value("common/take_photo_sound", false).toBool();
    v.backupPhoto = readBoundedInt(s, "common/backup_photo", 0, 0, 2);
    v.photoFormat = readChoice(s, "format/photo", "jpg", photoFormats());
    v.videoFormat = readChoice(s, "format/video", "mp4", videoFormats());
    v.dpi = readBoundedInt(s, "format/dpi_value", 275, 1, 999);
    v.jpegQuality = readBoundedInt(s, "format/mjpg_compres", 100, 1, 100);
    // The defaults create their folders at every start.
    const QString photoDefault = appDataPath(QStringLiteral("photo/"));
    const QString videoDefault = appDataPath(QStringLiteral("video/"));
    const QString documentDefault = appDataPath(QStringLiteral("document/"));
    // A missing key gives the default path here; checkedFolder then treats it like a stored one
    // and creates it when needed.
    const QString photoStored = s.value("path/photo", photoDefault).toString();
    const QString videoStored = s.value("path/video", videoDefault).toString();
    const QString documentStored = s.value("path/document", documentDefault).toString();
    // The file holds the colour as text such as "#ff0000", which carries no alpha; the opacity is
    // the separate key pencil/transparent.
    v.pencilColor = QColor(s.value("pencil/color", QColor(Qt::red).name()).toString());
    // The stored default 200 is above what the slider offers: it reads as 100.
    v.pencilTransparent = readBoundedInt(s, "pencil/transparent", 200, 0, 100);
    v.pencilThickness = readBoundedInt(s, "pencil/thickness", 5, 1, 30);
    v.pencilLineStyle = readBoundedInt(s, "pencil/linestyle", 1, 1, 2);
    v.eraseSize = readBoundedInt(s, "erase/size", 100, 20, 200);
    // Each side is checked by itself: a width of 0 gives 1920 while a valid stored height is kept.
    v.cameraResolution = QSize(readBoundedInt(s, "cameraresolution/width", 1920, 1, kMaxSide),
                               readBoundedInt(s, "cameraresolution/height", 1080, 1, kMaxSide));
    v.takePhotoHotkey = s.value("hotkey/take_photo", "Space").toString();

    // Collects the folder keys to write back. They are written only at the end, because writeKeys
    // takes its values from m_settings, which still holds the old ones here.
    QStringList repaired;
    bool changed = false;
    // One flag serves all three calls, since checkedFolder sets it to false on entry; it has to be
    // looked at before the next call.
    v.photoPath = checkedFolder("path/photo", photoStored, photoDefault, &changed);
    if (changed)
        repaired << QStringLiteral("path/photo");
    v.videoPath = checkedFolder("path/video", videoStored, videoDefault, &changed);
    if (changed)
        repaired << QStringLiteral("path/video");
    v.documentPath = checkedFolder("path/document", documentStored, documentDefault, &changed);
    if (changed)
        repaired << QStringLiteral("path/document");

    // A name, never a path: captures stay in their folder.
    v.fileName = s.value("file/file_name", "img").toString();
    if (!isPlainFileName(v.fileName)) {
        // The logged name is cut to 80 characters, as a refused name may be of any length.
        qCCritical(lcShell).noquote() << "setting file/file_name =" << v.fileName.left(80)
                                      << "is not a plain file name; \"img\" is used";
        // Must come before the assignment below, which overwrites the refused value being
        // reported.
        noteReplaced(QStringLiteral("file/file_name"), v.fileName, QStringLiteral("img"));
        v.fileName = QStringLiteral("img");
    }
    v.fileNum = readBoundedInt(s, "file/num", 1, 1, 99999);
    // Held in a local until the end: the number is not part of ISettings, and its member may be
    // changed only under m_counterMutex.
    const int currentNum = readBoundedInt(s, "file/current_num", 1, 1, kMaxFileNumber);
    v.fileNumLength = readBoundedInt(s, "file/num_length", 4, 1, 6);
    // Zero and negative offsets pass the check too.
    v.fileNumOffset = readBoundedInt(s, "file/num_offset", 1, -99, 99);
    v.createFolderByDate = s.value("file/createfolder_bydate", true).toBool();
    v.watermarkEnable = s.value("watermark/enable", false).toBool();
    v.watermarkDateEnable = s.value("watermark/date_enable", false).toBool();
    v.watermarkContent = s.value("watermark/content", QString()).toString();
    v.watermarkPosition = readBoundedInt(s, "watermark/content_pos", 0, 0, 4);
    v.watermarkTransparent = readBoundedInt(s, "watermark/content_transparent", 100, 0, 100);
    v.watermarkFontName = s.value("watermark/font_name", "Arial").toString();
    v.watermarkFontPoint = readBoundedInt(s, "watermark/font_point", 10, 10, 60);
    v.watermarkFontColor = s.value("watermark/font_color", "#000000").toString();
    // The limits are the first and last enum values, which makes the cast in the getter valid for
    // a value read here. An enumerator added past the upper one needs this limit moved, or the new
    // mode would be replaced by the default at the next start. The scanner mode and type below
    // work the same way.
    v.scannerColorMode
        = readBoundedInt(s, "scanner/color_mode", 0, COLOR_MODE_COLOR, COLOR_MODE_GREY);
    v.scannerMode
        = readBoundedInt(s, "scanner/mode", 5, SCANNER_MODE_DOCUMENT, SCANNER_MODE_ORIGINAL);
    v.scannerType
        = readBoundedInt(s, "scanner/type", 9, SCANNER_TYPE_MANUAL, SCANNER_TYPE_CONTINUOUS);
    v.scannerAutoPreview = s.value("scanner/auto_preview", false).toBool();
    v.scannerFillHoles = s.value("scanner/fill_holes", false).toBool();
    v.scannerRemoveBlackBorder = s.value("scanner/remove_black_border", false).toBool();
    v.scannerTextOrientationCorrection
        = s.value("scanner/text_orientation_correction", false).toBool();
    v.scannerRemoveWhitePage = s.value("scanner/remove_white_page", false).toBool();
    v.scannerTrim = s.value("scanner/trim", false).toBool();
    v.scannerLeftRightPage = s.value("scanner/left_right_page", true).toBool();
    v.scannerIsCot = s.value("scanner/iscot", false).toBool();
    v.scannerOldBook = s.value("scanner/old_book", false).toBool();
    v.scannerCertificatesMerge = readBoundedInt(s, "scanner/certificates_merge", 1, 0, 2);
    // Unlike the camera resolution, 0 is allowed here and is the default, so
    // scannerCaptureResolution can return an empty size.
    v.scannerCaptureSize = QSize(readBoundedInt(s, "scanner/capture_width", 0, 0, kMaxSide),
                                 readBoundedInt(s, "scanner/capture_height", 0, 0, kMaxSide));
    v.scannerTimerTime = readBoundedInt(s, "scanner/timer_time", 5, 1, 3600);
    v.scannerSensitivity = readBoundedInt(s, "scanner/sensitivity", 9, 1, 100);
    v.ocrLang1 = s.value("ocr/lang1", "ChinesePRC").toString();
    v.ocrLang2 = s.value("ocr/lang2", "English").toString();
    v.screenFrameRate = readBoundedInt(s, "screenRecording/frameRate", 20, 1, 60);

    // Everything was read into v, so m_settings goes from the old values to the new ones in one
    // assignment, after all checks. This does not pass through store: the board is not told and no
    // key is written, apart from the repaired folders below.
    m_settings = v;
    {
        std::lock_guard<std::mutex> lock(m_counterMutex);
        m_fileCurrentNum = currentNum;
    }
    initAppState(v.langId);
    // The camera record asks for the stored resolution until a camera streams another.
    appState().camera.resolution.size = v.cameraResolution;
    // Has to follow the assignment to m_settings, or the refused folders would be written back
    // instead of the ones that replaced them.
    if (!repaired.isEmpty())
        writeKeys(repaired);
}

bool IConfigureService::writeConfigure()
{
    qCDebug(lcShell) << "IConfigureService::writeConfigure";
    // The pipeline may advance the file number meanwhile: its write comes wholly before or
    // after this one.
    std::lock_guard<std::mutex> counterLock(m_counterMutex);
    QSettings s(iniFilePath(), QSettings::IniFormat);
    for (const KeyEntry &entry : keyEntries()) {
        // This key is read at start but left as it stands in the file by a full write. store can
        // still write it, through writeKeys, when its value changes.
        if (qstrcmp(entry.key, "common/3photo") != 0)
            s.setValue(QLatin1String(entry.key), entry.value(m_settings));
    }
    // Loaded with m_counterMutex held. Otherwise this could pick up 7, setFileCurrentNum could
    // store 8, and the sync here would put 7 back into the file.
    s.setValue("file/current_num", m_fileCurrentNum.load());
    if (syncAndCheck(s))
        return true;
    reportWriteFailure();
    return false;
}

// Writes the current values from m_settings, so callers must update it first. A key without a row
// in keyEntries, such as file/current_num, is passed over silently. An empty list succeeds without
// opening the file.
bool IConfigureService::writeKeys(const QStringList &keys)
{
    if (keys.isEmpty())
        return true;
    QSettings s(iniFilePath(), QSettings::IniFormat);
    for (const KeyEntry &entry : keyEntries()) {
        if (keys.contains(QLatin1String(entry.key)))
            s.setValue(QLatin1String(entry.key), entry.value(m_settings));
    }
    if (syncAndCheck(s))
        return true;
    reportWriteFailure();
    return false;
}

bool IConfigureService::setSettings(const ISettings &next)
{
    // A null field matches no member's address, so only keys whose value differs are written, and
    // the board hears only about real changes.
    return store(next, nullptr);
}

// Takes the complete new settings and the address, inside m_settings, of the member being set, or
// null when none is singled out. An address inside next would match nothing, as both comparisons
// below are made against m_settings.
bool IConfigureService::store(const ISettings &next, const void *field)
{
    // The keys whose value changes, and those of the field set, changed or not.
    QStringList keys;
    for (const KeyEntry &entry : keyEntries()) {
        // Must run before m_settings is overwritten. Setting the camera resolution from 1920x1080
        // to 1280x1080 writes both the width and the height key, because they share a field; the
        // same change through setSettings writes the width alone.
        if (entry.field(m_settings) == field || entry.value(m_settings) != entry.value(next))
            keys << QLatin1String(entry.key);
    }
    // The copy is needed for the comparisons below. The new values are in place before the board
    // is called, so a getter used from inside those calls already returns them.
    const ISettings old = m_settings;
    m_settings = next;
    // Null until a board has been handed over; the settings are then stored and written without
    // it. The camera resolution is not passed on in this block, as setCameraResolution does that
    // itself.
    if (m_boardSettings) {
        // True for the member being set even when its value is the same, so setting a thickness of
        // 5 over 5 still reaches the board. The address stays valid across the assignment, since
        // m_settings is the same object.
        const auto touched
            = [&](const auto &member) { return static_cast<const void *>(&member) == field; };
        if (next.pencilColor != old.pencilColor || touched(m_settings.pencilColor))
            m_boardSettings->modifyPencilColor(next.pencilColor);
        if (next.pencilThickness != old.pencilThickness || touched(m_settings.pencilThickness))
            m_boardSettings->modifyPencilThickness(next.pencilThickness);
        if (next.pencilTransparent != old.pencilTransparent
            || touched(m_settings.pencilTransparent))
            m_boardSettings->modifyPencilOpacity(next.pencilTransparent);
        if (next.pencilLineStyle != old.pencilLineStyle || touched(m_settings.pencilLineStyle))
            m_boardSettings->modifyPencilLinestyle(next.pencilLineStyle);
        if (next.eraseSize != old.eraseSize || touched(m_settings.eraseSize))
            m_boardSettings->modifyEraseSize(next.eraseSize);
    }
    // When the write fails, m_settings is not rolled back: the new value holds for this session
    // and only the return value and the notice tell of the failure.
    return writeKeys(keys);
}

// Called after every failed sync, but adds a single notice until the next read clears the flag, so
// a read-only file does not produce a message for each changed setting.
void IConfigureService::reportWriteFailure()
{
    {
        // The scope ends before addNotice, which locks the same mutex.
        std::lock_guard<std::mutex> lock(m_noticeMutex);
        if (m_toldWriteFailure)
            return;
        m_toldWriteFailure = true;
    }
    addNotice(tr("Settings cannot be saved to \"%1\"; changes are lost when Pallarix closes.")
                  .arg(iniFilePath()));
    // Emitted after m_noticeMutex is released, so a directly connected slot can call takeNotices.
    // writeConfigure and setFileCurrentNum get here while holding m_counterMutex, so such a slot
    // must not call either of them.
    emit sgNotices();
}

QString IConfigureService::lang()
{
    return m_settings.langId;
}
// No key is named here, nor in the setters like it: the member pointer picks the field, and
// keyEntries ties fields to keys.
void IConfigureService::setLang(const QString &lang)
{
    set(&ISettings::langId, lang);
}

QString IConfigureService::photoPath()
{
    return m_settings.photoPath;
}
// The path is passed on as given. checkedFolder, which adds the closing "/", is called only while
// the file is read.
void IConfigureService::setPhotoPath(const QString &path)
{
    set(&ISettings::photoPath, path);
}

QString IConfigureService::photoFormat()
{
    return m_settings.photoFormat;
}
void IConfigureService::setPhotoFormat(const QString &format)
{
    set(&ISettings::photoFormat, format);
}

QString IConfigureService::videoPath()
{
    return m_settings.videoPath;
}
void IConfigureService::setVideoPath(const QString &path)
{
    set(&ISettings::videoPath, path);
}

QString IConfigureService::videoFormat()
{
    return m_settings.videoFormat;
}
void IConfigureService::setVideoFormat(const QString &format)
{
    set(&ISettings::videoFormat, format);
}

QString IConfigureService::documentPath()
{
    return m_settings.documentPath;
}
void IConfigureService::setDocumentPath(const QString &path)
{
    set(&ISettings::documentPath, path);
}

QColor IConfigureService::pencilColor()
{
    return m_settings.pencilColor;
}
void IConfigureService::setPencilColor(const QColor &color)
{
    set(&ISettings::pencilColor, color);
}

int IConfigureService::pencilThickness()
{
    return m_settings.pencilThickness;
}
void IConfigureService::setPenciThickness(const int &thickness)
{
    set(&ISettings::pencilThickness, thickness);
}

// Despite the name, this is a percentage of opacity, the value store hands to modifyPencilOpacity:
// 100 is opaque and 0 is invisible.
int IConfigureService::pencilTransparent()
{
    return m_settings.pencilTransparent;
}
void IConfigureService::setPencilTransparent(const int &transparent)
{
    set(&ISettings::pencilTransparent, transparent);
}

int IConfigureService::pencilLinestyle()
{
    return m_settings.pencilLineStyle;
}
void IConfigureService::setPencilLinestyle(const int &style)
{
    set(&ISettings::pencilLineStyle, style);
}

int IConfigureService::eraseSize()
{
    return m_settings.eraseSize;
}
void IConfigureService::setEraseSize(const int &size)
{
    set(&ISettings::eraseSize, size);
}

CameraResolution IConfigureService::cameraResolution()
{
    // The record in the application state supplies the other fields. Only the size is replaced by
    // the stored one, because a streaming camera may have put a different size there.
    CameraResolution resolution = appState().camera.resolution;
    resolution.size = m_settings.cameraResolution;
    return resolution;
}
void IConfigureService::setCameraResolution(const CameraResolution &resolution)
{
    // Updates the state and the board before the setting is stored, so both have the new size even
    // if the file cannot be written. The board is called on every use, also when the size is
    // unchanged.
    appState().camera.resolution = resolution;
    if (m_boardSettings)
        m_boardSettings->applyCameraResolution(QSizeF(resolution.size));
    set(&ISettings::cameraResolution, resolution.size);
}

QSize IConfigureService::scannerCaptureResolution()
{
    return m_settings.scannerCaptureSize;
}
void IConfigureService::setScannerCaptureResolution(const QSize &size)
{
    set(&ISettings::scannerCaptureSize, size);
}

IColorMode IConfigureService::scannerColorMode()
{
    return IColorMode(m_settings.scannerColorMode);
}
// Stored as an int, the form in which the value is written to the file and range-checked when
// read.
void IConfigureService::setScannerColorMode(const IColorMode &mode)
{
    set(&ISettings::scannerColorMode, int(mode));
}

IScannerMode IConfigureService::scannerMode()
{
    return IScannerMode(m_settings.scannerMode);
}
void IConfigureService::setScannerMode(const IScannerMode &mode)
{
    set(&ISettings::scannerMode, int(mode));
}

IScannerType IConfigureService::scannerType()
{
    return IScannerType(m_settings.scannerType);
}
void IConfigureService::setScannerType(const IScannerType &type)
{
    set(&ISettings::scannerType, int(type));
}

// Defines a getter and its setter for one bool member. The expansion ends with a function body, so
// the uses below take no semicolon. A new flag also needs its row in keyEntries and its line in
// readSettingsFile.
#define PALLARIX_FLAG_SETTING(getter, setter, field)                                               \
    bool IConfigureService::getter()                                                               \
    {                                                                                              \
        return m_settings.field;                                                                   \
    }                                                                                              \
    void IConfigureService::setter(const bool &on)                                                 \
    {                                                                                              \
        set(&ISettings::field, on);                                                                \
    }

PALLARIX_FLAG_SETTING(scannerAutoPreview, setScannerAutoPreview, scannerAutoPreview)
PALLARIX_FLAG_SETTING(scannerFillHoles, setScannerFillHoles, scannerFillHoles)
PALLARIX_FLAG_SETTING(scannerRemoveBlackBorder, setScannerRemoveBlackBorder,
                      scannerRemoveBlackBorder)
PALLARIX_FLAG_SETTING(scannerTextOrientationCorrection, setScannerTextOrientationCorrection,
                      scannerTextOrientationCorrection)
PALLARIX_FLAG_SETTING(scannerRemoveWhitePage, setScannerRemoveWhitePage, scannerRemoveWhitePage)
PALLARIX_FLAG_SETTING(scannerTrim, setScannerTrim, scannerTrim)
PALLARIX_FLAG_SETTING(scannerOldBook, setScannerOldBook, scannerOldBook)
PALLARIX_FLAG_SETTING(scannerLeftRightPage, setScannerLeftRightPage, scannerLeftRightPage)
PALLARIX_FLAG_SETTING(scannerIsCot, setScannerIsCot, scannerIsCot)
#undef PALLARIX_FLAG_SETTING

bool IConfigureService::scannerCertificatesMerge()
{
    // The stored number runs from 0 to 2, and both 1 and 2 read as true here. The setter takes the
    // number itself, so the difference is kept in the settings though this getter does not show
    // it.
    return m_settings.scannerCertificatesMerge != 0;
}
void IConfigureService::setScannerCertificatesMerge(const int &merge)
{
    set(&ISettings::scannerCertificatesMerge, merge);
}

int IConfigureService::scannerTimerTime()
{
    return m_settings.scannerTimerTime;
}
void IConfigureService::setScannerTimerTime(const int &seconds)
{
    set(&ISettings::scannerTimerTime, seconds);
}

int IConfigureService::scannerSensitivity()
{
    return m_settings.scannerSensitivity;
}
void IConfigureService::setScannerSensitivity(const int &sensitivity)
{
    set(&ISettings::scannerSensitivity, sensitivity);
}

// The lock covers both the member and the file, so two calls cannot leave the older number on
// disk. If the write fails, m_noticeMutex is taken inside m_counterMutex; code that needs both
// must keep that order.
void IConfigureService::setFileCurrentNum(const int &number)
{
    std::lock_guard<std::mutex> lock(m_counterMutex);
    m_fileCurrentNum = number;
    writeValue("file/current_num", number);
}

void IConfigureService::setTakephotoHotkey(const QString &hotkey)
{
    set(&ISettings::takePhotoHotkey, hotkey);
}

QString IConfigureService::watermarkContent(QFont &font, QColor &color, int &position)
{
    // Switched off, this returns an empty text and leaves font, color and position as the caller
    // had them, so the caller must test the text before using them.
    if (!m_settings.watermarkEnable)
        return QString();
    QString text = m_settings.watermarkContent;
    if (m_settings.watermarkDateEnable) {
        // The space is added only between two parts: with the content "Draft" the result is
        // "Draft", a space and the time, and with no content it is the time alone.
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    font = QFont(m_settings.watermarkFontName, m_settings.watermarkFontPoint);
    color = QColor(m_settings.watermarkFontColor);
    // Percent to the 0..1 range of alpha: 50 gives 0.5. Dividing by 100.0 matters, as an integer
    // division would turn each value below 100 into 0.
    color.setAlphaF(m_settings.watermarkTransparent / 100.0);
    position = m_settings.watermarkPosition;
    return text;
}

// Goes straight to the file and leaves m_settings alone. Used on a key from keyEntries, the value
// would not show in the getters and the next writeConfigure would overwrite it, except for
// common/3photo, which that method skips.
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
    // A missing key gives the text "null", not an invalid QVariant, so callers have to compare
    // with that word.
    return settings.value(key, QStringLiteral("null"));
}

void IConfigureService::writeLog(const QString &text)
{
    qCDebug(lcShell) << "custom log info: " << text;
    appendDailyLine(QStringLiteral("other/"), [&](const QDateTime &now) {
        // Both values are filled in one pass, so a "%1" inside the logged text is not replaced.
        return QStringLiteral("%1 %2").arg(now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss zzz")),
                                           text);
    });
}
