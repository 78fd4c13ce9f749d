#pragma once

#include "cameradata/icameradata.h"
#include "service/iboardsettings.h"
#include "service/iservice.h"
#include "service/isettings.h"

#include <QColor>
#include <QFont>
#include <QSize>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <mutex>
#include <type_traits>

// Owns the user's settings (ISettings) and keeps application.ini in step with them: read once
// at start; every setter changes the value and writes its keys at once, so a change is in the
// file even when the program ends abruptly (the exit write only repeats them). Code reads the
// settings through settings() and changes them only through the setters. Singleton; GUI
// thread except the file counter (fileCurrentNum, setFileCurrentNum: atomic, its write
// ordered with writeConfigure), which the pipeline thread advances, and the write-failure
// notice, which any thread may raise (sgNotices then reaches the window queued).
class IConfigureService : public IService
{
    Q_OBJECT
public:
    static IConfigureService *instance();

    // The settings now. GUI thread; a worker gets a copy made when its job is queued.
    const ISettings &settings() const { return m_settings; }
    // Sets one setting and writes its keys at once, changed or not, e.g.
    // set(&ISettings::photoPath, folder); a pen or eraser setting also reaches the board.
    // False (and said once) when the file could not be written; the value is used for this run
    // all the same.
    template<typename T>
    bool set(T ISettings::*field, const typename std::common_type<T>::type &value)
    {
        ISettings next = m_settings;
        next.*field = value;
        return store(next, &(m_settings.*field));
    }
    // Changes every setting to next: the keys whose value changed are written at once, and
    // changed pen and eraser settings reach the board. False as for set().
    bool setSettings(const ISettings &next);
    // file/current_num: the next number of the file naming. Any thread.
    int fileCurrentNum() const { return m_fileCurrentNum.load(); }

    // Allowed values of the format settings, in the order the settings dialog shows them.
    static const QStringList &photoFormats();
    static const QStringList &videoFormats();
    // True when name can be the base of a file's name in its folder: 1 to 64 characters, no
    // folder separator, no control character, not hidden (no leading dot).
    static bool isPlainFileName(const QString &name);

    // Start-up read of every key into the settings; repairs missing folders. Also sets the
    // run-time state's start values (initAppState) for the language read.
    virtual void readConfigure();
    // Writes every key but common/3photo again (at exit). False (and logged) when the file
    // could not be written.
    virtual bool writeConfigure();

    virtual QString lang();
    virtual void setLang(const QString &lang);
    virtual QString photoPath();
    virtual void setPhotoPath(const QString &path);
    virtual QString photoFormat();
    virtual void setPhotoFormat(const QString &format);
    virtual QString videoPath();
    virtual void setVideoPath(const QString &path);
    virtual QString videoFormat();
    virtual void setVideoFormat(const QString &format);
    virtual QString documentPath();
    virtual void setDocumentPath(const QString &path);
    virtual QColor pencilColor();
    virtual void setPencilColor(const QColor &color);
    virtual int pencilThickness();
    virtual void setPenciThickness(const int &thickness);
    virtual int pencilTransparent();
    virtual void setPencilTransparent(const int &transparent);
    virtual int pencilLinestyle();
    virtual void setPencilLinestyle(const int &style);
    virtual int eraseSize();
    virtual void setEraseSize(const int &size);
    virtual CameraResolution cameraResolution();
    virtual void setCameraResolution(const CameraResolution &resolution);
    virtual QSize scannerCaptureResolution();
    virtual void setScannerCaptureResolution(const QSize &size);
    virtual IColorMode scannerColorMode();
    virtual void setScannerColorMode(const IColorMode &mode);
    virtual IScannerMode scannerMode();
    virtual void setScannerMode(const IScannerMode &mode);
    virtual IScannerType scannerType();
    virtual void setScannerType(const IScannerType &type);
    virtual bool scannerAutoPreview();
    virtual void setScannerAutoPreview(const bool &on);
    virtual bool scannerFillHoles();
    virtual void setScannerFillHoles(const bool &on);
    virtual bool scannerRemoveBlackBorder();
    virtual void setScannerRemoveBlackBorder(const bool &on);
    virtual bool scannerTextOrientationCorrection();
    virtual void setScannerTextOrientationCorrection(const bool &on);
    virtual bool scannerRemoveWhitePage();
    virtual void setScannerRemoveWhitePage(const bool &on);
    virtual bool scannerTrim();
    virtual void setScannerTrim(const bool &on);
    virtual bool scannerOldBook();
    virtual void setScannerOldBook(const bool &on);
    virtual bool scannerLeftRightPage();
    virtual void setScannerLeftRightPage(const bool &on);
    virtual bool scannerIsCot();
    virtual void setScannerIsCot(const bool &on);
    virtual bool scannerCertificatesMerge();
    virtual void setScannerCertificatesMerge(const int &merge);
    virtual int scannerTimerTime();
    virtual void setScannerTimerTime(const int &seconds);
    virtual int scannerSensitivity();
    virtual void setScannerSensitivity(const int &sensitivity);
    virtual void setFileCurrentNum(const int &number);
    virtual void setTakephotoHotkey(const QString &hotkey);

    // Watermark of a capture made now; empty when off (out-parameters then untouched).
    virtual QString watermarkContent(QFont &font, QColor &color, int &position);
    // Writes one key at once, outside the settings (keys that are not settings); false (and
    // logged) when the file could not be written.
    virtual bool writeValue(const QString &key, const QVariant &value);
    // Stored value of a key, the text "null" when absent.
    virtual QVariant readValue(const QString &key);
    // Appends a line to the daily free-text log appDataPath("other/").
    virtual void writeLog(const QString &text);

    // Notices for the user: folders that could not be used, a garbled settings file kept
    // aside, settings that cannot be saved (said once per run); the list is emptied.
    QStringList takeNotices();

    // Where the pen, eraser and camera setters send their values on to the board; null for
    // none. The board service hands itself over.
    void setBoardSettings(IBoardSettings *board) { m_boardSettings = board; }

signals:
    // New notices wait in takeNotices(); emitted when the settings file fails to be written
    // for the first time this run.
    void sgNotices();

private:
    void reportWriteFailure();

    IConfigureService(QObject *parent = nullptr);
    QString checkedFolder(const QString &key, const QString &stored, const QString &fallback,
                          bool *changed);

    void addNotice(const QString &notice);
    // readConfigure's reading of the file, each value checked.
    void readSettingsFile();
    // Writes these keys from the settings in one go; false when the file could not be written.
    bool writeKeys(const QStringList &keys);
    // Makes next the settings; writes the keys that change and those of field (a member of
    // m_settings, or null).
    bool store(const ISettings &next, const void *field);

    ISettings m_settings;
    std::atomic<int> m_fileCurrentNum { 1 };

    std::mutex m_noticeMutex; // m_notices and m_toldWriteFailure: failures come from any thread
    QStringList m_notices;
    bool m_toldWriteFailure = false; // since the last start-up read
    std::mutex m_counterMutex; // orders the file number's writes with the exit write
    IBoardSettings *m_boardSettings = nullptr;
};

// The settings now, read through the service: IConfigureService::instance()->settings().
// GUI thread.
inline const ISettings &appSettings()
{
    return IConfigureService::instance()->settings();
}
