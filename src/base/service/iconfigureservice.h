#pragma once

#include "app/iglobals.h"
#include "service/iboardsettings.h"
#include "service/iservice.h"

#include <QColor>
#include <QFont>
#include <QSize>
#include <QStringList>
#include <QVariant>

#include <mutex>

// Keeps application.ini and the settings globals in step: read once at start, written at
// once by each setter and all together at exit. Singleton; GUI thread except
// setFileCurrentNum, which the pipeline thread calls (g_file_current_num is atomic and its
// write is ordered with writeConfigure), and the write-failure notice, which any thread may
// raise (sgNotices then reaches the window queued).
class IConfigureService : public IService
{
    Q_OBJECT
public:
    static IConfigureService *instance();

    // Allowed values of the format settings, in the order the settings dialog shows them.
    static const QStringList &photoFormats();
    static const QStringList &videoFormats();
    // True when name can be the base of a file's name in its folder: 1 to 64 characters, no
    // folder separator, no control character, not hidden (no leading dot).
    static bool isPlainFileName(const QString &name);

    // Start-up read of every key into its global; repairs missing folders.
    virtual void readConfigure();
    // Exit write of every key but common/3photo. False (and logged) when the file could not
    // be written.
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
    // Writes one key at once; false (and logged) when the file could not be written.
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

    std::mutex m_noticeMutex; // m_notices and m_toldWriteFailure: failures come from any thread
    QStringList m_notices;
    bool m_toldWriteFailure = false; // since the last start-up read
    std::mutex m_counterMutex; // orders the file number's writes with the exit write
    IBoardSettings *m_boardSettings = nullptr;
};
